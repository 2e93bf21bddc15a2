#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

namespace tamso {

// Longest roots file a reader takes, and most rotations in it.
inline constexpr qsizetype kMaxRootRotationsSize = 64 * 1024;
inline constexpr int kMaxRootRotations = 256;

// One change of the channel's root key: the new root's public key, signed by the root it
// replaces.
struct RootRotation {
    QByteArray newRoot;   // kPublicKeySize bytes
    QByteArray signature; // by the previous root over signedBytes(kRootDomain, newRoot)

    bool operator==(const RootRotation&) const = default;
};

// The roots file: one line per rotation, "<new root> <signature>" in canonical base64, each
// line ending with a newline; an empty file holds none. std::nullopt for anything else.
std::optional<std::vector<RootRotation>> parseRootRotations(QByteArrayView text);
QByteArray rootRotationsText(const std::vector<RootRotation>& rotations);

// The rotation from the root of currentRootSecret to newRoot.
RootRotation signRootRotation(const QByteArray& newRoot, const QByteArray& currentRootSecret);

// The root reached from root by following, as long as there is one, the rotation signed by the
// current root (each root at most once): a client that missed rotations catches up, and a
// rotation not signed by the current root moves nothing.
QByteArray followRootRotations(const QByteArray& root, const std::vector<RootRotation>& rotations);

} // namespace tamso
