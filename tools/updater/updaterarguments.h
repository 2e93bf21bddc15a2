#pragma once

#include "platform/transferpace.h"
#include "updater/httpupdatefetcher.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace tamso {

// The updater's command line:
//   Download [--headless] [--quit-when-done] [--program-dir DIR] [--min-speed BYTES]
//            [--min-speed-after SECONDS] UPDATE_ADDRESS
struct UpdaterArguments {
    bool headless = false;
    bool quitWhenDone = false;
    QString programDir;
    QUrl updateAddress;
    TransferPace pace = kDefaultUpdatePace;
};

struct ParsedUpdaterArguments {
    bool ok = false;
    bool helpRequested = false;
    QString error; // for !ok without help: what is wrong with the command line
    UpdaterArguments arguments;
};

// The usage text, for stderr.
QString updaterUsage(const QString& programName);

// Reads arguments (without the program name). The program directory is defaultProgramDir unless
// --program-dir gives one; the update address must be an absolute http or https address.
ParsedUpdaterArguments parseUpdaterArguments(const QStringList& arguments,
                                             const QString& defaultProgramDir);

} // namespace tamso
