#pragma once

#include "update/updatemanifest.h"

#include <QString>

#include <vector>

namespace tamso {

// What an update may replace: everything the channel carries, or the data files only (where the
// system's package manager owns the program files).
enum class UpdateScope { Everything, DataOnly };

// The manifest's files whose local copy in programDir is missing or differs: another size, or
// the same size and another SHA-256. A local file that cannot be read counts as different. With
// DataOnly the program files are left out.
std::vector<ManifestEntry> changedFiles(const UpdateManifest& manifest, const QString& programDir,
                                        UpdateScope scope = UpdateScope::Everything);

} // namespace tamso
