/*
 * Reads, writes, signs and follows the chain of root-key rotations. parseRootRotations turns the
 * newline-terminated roots text into RootRotation records, and rootRotationsText writes records
 * back in that same form. signRootRotation makes a record with the current root's secret key.
 * followRootRotations starts from a known root and keeps adopting any new root whose signature
 * over the kRootDomain-prefixed key bytes verifies under the current one.
 */
#include "update/rootrotation.h"

#include "update/signature.h"
#include "update/signingdomain.h"
#include "update/trustedkeys.h"

namespace tamso {

std::optional<std::vector<RootRotation>> parseRootRotations(QByteArrayView text) {
    std::vector<RootRotation> rotations;
    if (text.isEmpty())
        return rotations;
    // The final newline is required and then chopped before splitting, so "a\nb\n" gives the two
    // lines "a" and "b" rather than a third, empty one.
    if (text.size() > kMaxRootRotationsSize || !text.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> lines = text.chopped(1).toByteArray().split('\n');
    if (lines.size() > kMaxRootRotations)
        return std::nullopt;
    for (const QByteArray& line : lines) {
        // A line split on single spaces must give exactly two parts, so two spaces in a row, a
        // blank line or a third field are all refused.
        const QList<QByteArray> parts = line.split(' ');
        // decodeKeyText allows surrounding white space; a line holds none.
        if (parts.size() != 2 || parts[0].trimmed() != parts[0] || parts[1].trimmed() != parts[1])
            return std::nullopt;
        const std::optional<QByteArray> newRoot = parsePublicKey(parts[0]);
        const std::optional<QByteArray> signature = parseSignature(parts[1]);
        if (!newRoot || !signature)
            return std::nullopt;
        rotations.push_back({*newRoot, *signature});
    }
    return rotations;
}

QByteArray rootRotationsText(const std::vector<RootRotation>& rotations) {
    QByteArray text;
    for (const RootRotation& rotation : rotations)
        text += rotation.newRoot.toBase64() + ' ' + rotation.signature.toBase64() + '\n';
    return text;
}

RootRotation signRootRotation(const QByteArray& newRoot, const QByteArray& currentRootSecret) {
    return {newRoot, signDetached(signedBytes(kRootDomain, newRoot), currentRootSecret)};
}

QByteArray followRootRotations(const QByteArray& root, const std::vector<RootRotation>& rotations) {
    QByteArray current = root;
    QList<QByteArray> visited{root};
    // Each pass searches the whole list, so file order does not matter: from root A with [C signed
    // by B, B signed by A], the first pass moves to B and the second to C. The visited list
    // prevents an endless loop when rotations point back to each other, such as A to B and B to A.
    for (bool moved = true; moved;) {
        moved = false;
        TrustedKeys signer;
        // A current root that is not kPublicKeySize bytes cannot go into a signer, so the walk
        // stops there.
        if (!signer.add(current))
            return current;
        for (const RootRotation& rotation : rotations) {
            if (visited.contains(rotation.newRoot) ||
                !verifyDetached(signedBytes(kRootDomain, rotation.newRoot), rotation.signature,
                                signer))
                continue;
            current = rotation.newRoot;
            visited.append(current);
            moved = true;
            // Only the first verifying rotation is taken in each pass; the next pass rebuilds the
            // signer around the new root.
            break;
        }
    }
    return current;
}

} // namespace tamso
