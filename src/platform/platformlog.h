#pragma once

#include <QLoggingCategory>

namespace tamso {

// Warnings of the platform layer: the file or operation and the reason of every failure that is
// handled here rather than passed up.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

} // namespace tamso
