/*
 * Picks the manifest entries whose file under the program directory is missing or differs,
 * comparing the size first and the SHA-256 digest second.
 */
#include "update/updateplan.h"

#include "update/sha256.h"
#include "update/updatepaths.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace tamso {

namespace {

// The cheap size check comes first, so a file of the wrong length is never hashed; a folder, or a
// file whose digest cannot be computed, counts as not current.
bool isCurrent(const ManifestEntry& entry, const QString& programDir) {
    const QString fileName = QDir(programDir).filePath(entry.path);
    const QFileInfo info(fileName);
    if (!info.isFile() || info.size() != entry.size)
        return false;
    const std::optional<QByteArray> digest = fileSha256(fileName);
    return digest && digestHex(*digest) == entry.sha256;
}

} // namespace

std::vector<ManifestEntry> changedFiles(const UpdateManifest& manifest, const QString& programDir,
                                        UpdateScope scope) {
    std::vector<ManifestEntry> changed;
    for (const ManifestEntry& entry : manifest.files)
        if (!(scope == UpdateScope::DataOnly &&
              classifyUpdatePath(entry.path) == UpdatePathKind::ProgramFile) &&
            !isCurrent(entry, programDir))
            changed.push_back(entry);
    return changed;
}

} // namespace tamso
