#pragma once

#include "platform/transferpace.h"
#include "update/updateplan.h"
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
    UpdateScope scope = UpdateScope::Everything;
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

// The name of the marker file a system package installs beside the updater.
inline constexpr char kPackageManagedMarker[] = "package-managed";

// Where the updater works when the command line names no program directory: its own folder; or,
// when a package manager installed it (kPackageManagedMarker beside it, in updaterDir), the
// user's folder it was started in (currentDir), data files only, since the program files belong
// to the package manager there.
UpdaterArguments withInstallLayout(UpdaterArguments arguments, const QString& updaterDir,
                                   const QString& currentDir);

} // namespace tamso
