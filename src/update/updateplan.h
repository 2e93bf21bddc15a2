#pragma once

#include "update/updatemanifest.h"

#include <QString>

#include <vector>

namespace tamso {

// The manifest's files whose local copy in programDir is missing or differs: another size, or
// the same size and another SHA-256. A local file that cannot be read counts as different.
std::vector<ManifestEntry> changedFiles(const UpdateManifest& manifest, const QString& programDir);

} // namespace tamso
