/*
 * Sorts a new-window request: non-web addresses go nowhere, the service host's pages stay, and any
 * other web address, or any at all when the host is empty, goes to the system browser.
 */
#include "shell/newwindowtarget.h"

#include "platform/webaddress.h"

namespace tamso {

NewWindowTarget newWindowTarget(const QUrl& requested, const QString& serviceHost) {
    if (!isWebAddress(requested))
        return NewWindowTarget::Nowhere;
    if (!serviceHost.isEmpty() && requested.host().compare(serviceHost, Qt::CaseInsensitive) == 0)
        return NewWindowTarget::SamePage;
    return NewWindowTarget::SystemBrowser;
}

} // namespace tamso
