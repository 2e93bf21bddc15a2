#pragma once

#include <QString>

namespace tamso {

class TrustedKeys;

enum class ProgramUpdateResult {
    NotNeeded, // no update file, an empty one, no target, or the same content as the target
    Installed, // target now holds the update; the old file waits under an aside name
    Refused,   // the update file has no valid signature by a trusted key: left for inspection
    Failed,    // verified, but could not be put in place; target is as it was
};

// How the new file takes the program's name.
enum class ProgramSwap {
    // Renamed over the program (POSIX: the running program's file may be replaced, so the name
    // never goes missing); the old file is kept under the ".tmp" name by a hard link.
    RenameOver,
    // The program moved aside first, then the new file renamed in (Windows: a running program
    // cannot be replaced or deleted, only renamed). The aside name is ".tmp", or a unique one
    // when a ".tmp" from an earlier update of this run is still the running program.
    MoveAside,
};

// RenameOver, or MoveAside on Windows.
ProgramSwap nativeProgramSwap();

// Replaces the program file target by a newer copy left by the updater. updateFile empty means
// defaultUpdateFileFor(target) ("Setting/Download.upd" for "Download").
//
// Nothing happens when the update file or the target is missing or empty, or when both hold the
// same bytes. Otherwise the update is installed only when signatureFileFor(updateFile) holds a
// program signature (programsignature.h) of its exact bytes, as the update file's own name and
// this build's platform, by one of keys (the release keys, installedReleaseKeys). Installing
// first writes the verified bytes, with target's permissions, beside target (incomingFileFor,
// flushed to disk), and only then swaps it in; any failure before the swap leaves target as it
// was, and one in the middle of a MoveAside swap is undone at once or, failing that, settled at
// the next start (removeReplacementLeftovers). The update file stays where it is.
ProgramUpdateResult installProgramUpdate(const QString& target, const QString& updateFile,
                                         const TrustedKeys& keys,
                                         ProgramSwap swap = nativeProgramSwap());

} // namespace tamso
