#pragma once

#include "data/fileerror.h"

#include <QByteArray>
#include <QString>

#include <filesystem>

namespace tamso {

// How the update reads and writes its own files in the program directory (the journal, the
// version record, staged files): never through a symbolic link, so whoever can put a link into
// Data/ or Setting/ cannot make the update read, write or delete anything elsewhere; and durably,
// so what the update counts on having written survives a power cut.

// True when fileName itself is a symbolic link (lstat, not stat), wherever it points, even to
// nothing.
bool isSymbolicLink(const QString& fileName);

// Reads at most limit bytes of the regular file fileName, refusing a link at its name
// (O_NOFOLLOW). Opening never waits (a FIFO planted at the name would block it for good) and
// anything but a regular file is refused. Throws FileError naming the file (FileTooLargeError
// beyond limit).
QByteArray readFileNoFollow(const QString& fileName, qsizetype limit);

// The same for a file that may be reached through a link (the kept keys, Setting/update.pub):
// what is read must still be a regular file, opened without waiting.
QByteArray readRegularFile(const QString& fileName, qsizetype limit);

// True when something other than a regular file (a folder, a FIFO, a device, a link of any kind)
// is at fileName itself; false when nothing or a regular file is there.
bool isOtherThanRegularFile(const QString& fileName);

// Replaces fileName by bytes all at once and durably: a new temporary file beside it is written,
// flushed to disk and renamed over the name (a rename replaces a link instead of writing through
// it), then the folder is flushed. A link already at the name is refused. Throws FileWriteError
// naming the file; the old file is then as it was.
void writeFileDurably(const QString& fileName, const QByteArray& bytes);

// The file name as the operating system spells it (wide on Windows, the local encoding elsewhere).
std::filesystem::path fsPath(const QString& fileName);

// Renames from to to, replacing a file already at to (a link there is replaced, not followed).
// False, logged with the reason, when it fails.
bool renameReplacing(const QString& from, const QString& to);

// Flush a file's content, or a folder's entries (the names created, renamed or deleted in it), to
// the disk. False, logged, when it fails.
bool syncFile(const QString& fileName);
bool syncFolder(const QString& folder);

} // namespace tamso
