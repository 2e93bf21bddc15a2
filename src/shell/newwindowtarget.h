#pragma once

#include <QString>
#include <QUrl>

namespace tamso {

// Where a page's request for a new window (a link with target=_blank, window.open) goes. The
// program has one passport view and makes no second browser window.
enum class NewWindowTarget {
    SamePage,      // the service's own pages: shown in the passport view itself
    SystemBrowser, // web pages of other hosts: handed to the user's own browser
    Nowhere,       // no address, or not a web address: nothing is opened
};

// The target for requested, given the host of the service the passport view belongs to. Hosts
// compare without regard to letter case; the scheme and port may differ. Only http and https
// addresses are opened: a page must not make the system open files or hand addresses to other
// programs.
NewWindowTarget newWindowTarget(const QUrl& requested, const QString& serviceHost);

} // namespace tamso
