#pragma once

#include "update/updatemanifest.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace tamso {

// The highest version a publication may carry: 2^53 - 1, which every JSON reader keeps exact and
// which counting one up per publication never reaches. A higher one would leave the channel no
// room for a later publication, since clients refuse to go back.
inline constexpr qint64 kHighestPublishableVersion = (qint64(1) << 53) - 1;

// Publishes a folder as the update channel. DIR/source holds the files as they are to be in the
// program directory: Data/<name> (data files, no subfolders) and, optionally,
// Setting/tamso.upd and Setting/Download.upd, each with its program signature (.sig, tamso-pack
// sign) by a release key. DIR/update must hold the channel's keys.json (tamso-pack rotate)
// naming releaseSecret's key until at least expires. Writes, under DIR/update, every file under
// its SHA-256 in files/, then manifest.json (valid until expires) and manifest.sig, its
// signature by the release key.
//
// The version is the given one, or one more than the manifest already in DIR/update (1 for the
// first). Throws std::runtime_error, before anything is written, for a source file the channel
// cannot carry (also two names that differ only in letter case), a program file whose signature
// does not verify under a release key, a publishing key that is not a release key valid until
// expires, a version lower than the published one, or a version above
// kHighestPublishableVersion.
UpdateManifest publishChannel(const QString& dir, const QByteArray& releaseSecret,
                              std::optional<qint64> version, const QDateTime& expires);

// The same with the source folder and the channel folder (manifest.json, manifest.sig, files/,
// keys.json) named apart.
UpdateManifest publishChannelFrom(const QString& source, const QString& updateDir,
                                  const QByteArray& releaseSecret, std::optional<qint64> version,
                                  const QDateTime& expires);

} // namespace tamso
