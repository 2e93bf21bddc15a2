#pragma once

#include <QString>
#include <QStringList>

namespace tamso {

// What a path named by the update channel may be. Paths are relative to the program directory
// and use "/".
enum class UpdatePathKind {
    Refused,     // anything else: absolute, "..", backslashes, other folders, hidden names
    DataFile,    // "Data/" and a plain file name
    ProgramFile, // one of programUpdatePaths()
};

// "Setting/tamso.upd", "Setting/tamso.upd.sig", "Setting/Download.upd",
// "Setting/Download.upd.sig".
const QStringList& programUpdatePaths();

// A data file name: 1 to 100 characters from A-Z, a-z, 0-9, ".", "_" and "-", not starting with
// "." (names starting with "." are the updater's own working files).
bool isDataFileName(const QString& name);

UpdatePathKind classifyUpdatePath(const QString& path);

// The folder of an accepted path: "Data" or "Setting".
QString topFolderOf(const QString& path);

} // namespace tamso
