#pragma once

#include <QString>

namespace tamso {

// File names of the client and its updater on this platform: "tamsolet" and "Download" on
// Linux, "tamsolet.exe" and "Download.exe" on Windows.
QString clientFileName();
QString updaterFileName();

// The title of the updater's window: the client knows the updater still works while a window
// of exactly this title exists.
QString updaterWindowTitle();

// Where the update channel delivers a new client, relative to the program folder. The name is
// the same whatever the client's file is called.
QString clientUpdatePath();

// fileName with its extension replaced by extension (given without the dot), or extended by it
// when the name has none: "Download.exe" -> "Download.tmp", "Download" -> "Download.tmp",
// "/opt/t/tamsolet" -> "/opt/t/tamsolet.tmp". Only the last extension of the file name
// counts; dots in folder names are left alone.
QString withExtension(const QString& fileName, const QString& extension);

// Where the updater leaves a new copy of a program file: the folder "Setting" beside target and,
// in it, target's file name with the extension ".upd".
QString defaultUpdateFileFor(const QString& target);

// The detached signature that must accompany an update file: its name followed by ".sig".
QString signatureFileFor(const QString& updateFile);

// Where a verified new program file is written before it replaces target: target's name with
// the extension ".new", beside it, so the replacement itself is a single rename.
QString incomingFileFor(const QString& target);

// Whether name (a file name without folder) is one of the names target's old copy is moved aside
// to: target's name with the extension ".tmp", or with a unique part before it
// ("tamsolet.k3Xz9Q.tmp") when the plain one cannot be deleted (it is the running program).
bool isAsideNameOf(const QString& name, const QString& target,
                   Qt::CaseSensitivity sensitivity = Qt::CaseSensitive);

// Run at the client's start: settles what replacing program files left behind, for programFile
// and the updater beside it. A replacement cut short is finished when its new file is complete
// and the program file is gone (the new file is renamed in), undone when the program file is
// still there (the new file is deleted), and a program file missing without a new one is put
// back from its newest aside copy. Then the aside copies are deleted; the updater's compare
// without regard to case ("download.tmp"). A file that cannot be deleted (the running program
// on Windows) is logged and left for the next start.
void removeReplacementLeftovers(const QString& programFile);

} // namespace tamso
