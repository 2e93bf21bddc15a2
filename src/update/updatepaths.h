#pragma once

#include <QByteArray>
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
// "." (names starting with "." are the updater's own working files), not ending with "." and
// not a Windows device name (CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, in any letter case, with
// or without an extension), so every name is one ordinary file on every client.
bool isDataFileName(const QString& name);

UpdatePathKind classifyUpdatePath(const QString& path);

// The updater's own records in Setting, which an update replaces in the same commit as the files
// it brings, so that they always describe the files in place: "Setting/update.version",
// "Setting/roots", "Setting/keys.json", "Setting/keys.sig" and "Setting/update.pub". A manifest
// never names them.
bool isUpdateRecordPath(const QString& path);

// A record and the bytes it is to hold.
struct RecordFile {
    QString path; // one of the update record paths
    QByteArray bytes;
};

// The folder of an accepted path: "Data" or "Setting".
QString topFolderOf(const QString& path);

} // namespace tamso
