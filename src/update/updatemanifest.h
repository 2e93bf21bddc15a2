#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tamso {

// The channel name every manifest of this program carries.
inline constexpr char kUpdateChannel[] = "tamsolet";

// One file of a publication: where it goes, its size and SHA-256, and where to fetch it
// (relative to the update address: "upd/" and the lowercase hex digest).
struct ManifestEntry {
    QString path;
    qint64 size = 0;
    QString sha256; // 64 lowercase hex characters
    QString url;

    bool operator==(const ManifestEntry&) const = default;
};

// A publication of the update channel. version grows with every publication; after expires
// (UTC, to the second) clients refuse it, so an old channel cannot be served forever.
struct UpdateManifest {
    qint64 version = 0;
    QDateTime expires;
    std::vector<ManifestEntry> files;

    bool operator==(const UpdateManifest&) const = default;
};

struct ManifestParseResult {
    std::optional<UpdateManifest> manifest;
    QString error; // why the bytes were refused, when manifest is empty
};

// Reads a manifest and checks everything in it: valid UTF-8 JSON; an object whose "channel" is
// kUpdateChannel, whose "version" is a non-negative integer and whose "files" is an array of
// objects, whose "expires" is a time in formatUtcTime's form, each with a "path"
// classifyUpdatePath accepts (no two the same, letter case
// ignored), a "size" that is a non-negative integer, a "sha256" of 64 lowercase hex characters
// and the "url" "upd/" + that sha256. Members not named here are ignored.
ManifestParseResult parseManifest(const QByteArray& bytes);

// The JSON text of a manifest, as tamso-pack publishes it.
QByteArray manifestJson(const UpdateManifest& manifest);

// "upd/" + sha256: where a file of the channel is fetched from.
QString contentUrl(const QString& sha256);

// True for 64 lowercase hex characters.
bool isDigestHex(const QString& text);

} // namespace tamso
