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

// Deletes what replacing program files left behind: programFile with the extension ".tmp", and in
// the same folder the updater's ".tmp" file, whose name compares without regard to case
// ("download.tmp"). A file that cannot be deleted is logged and left.
void removeReplacementLeftovers(const QString& programFile);

} // namespace tamso
