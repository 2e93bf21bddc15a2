#pragma once

#include <QString>

namespace tamso {

class TrustedKeys;

enum class ProgramUpdateResult {
    NotNeeded, // no update file, an empty one, no target, or the same content as the target
    Installed, // target now holds the update; the old file waits under the ".tmp" name
    Refused,   // the update file has no valid signature by a trusted key: left for inspection
    Failed,    // verified, but could not be put in place; target is as it was
};

// Replaces the program file target by a newer copy left by the updater. updateFile empty means
// defaultUpdateFileFor(target) ("Setting/Download.upd" for "Download").
//
// Nothing happens when the update file or the target is missing or empty, or when both hold the
// same bytes. Otherwise the update is installed only when signatureFileFor(updateFile) holds a
// program signature (programsignature.h) of its exact bytes, as the update file's own name and
// this build's platform, by one of keys (the release keys, installedReleaseKeys). Installing moves
// target aside to its ".tmp" name (a leftover of that name is deleted first) and writes the
// verified bytes, with target's permissions, under target's name; when that fails the ".tmp" file
// is moved back. The update file stays where it is.
ProgramUpdateResult installProgramUpdate(const QString& target, const QString& updateFile,
                                         const TrustedKeys& keys);

} // namespace tamso
