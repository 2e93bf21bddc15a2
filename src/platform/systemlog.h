#pragma once

#include <QLoggingCategory>

namespace tamso {

// The window system and processes ("tamso.system"): window lists and process watches that fail.
Q_DECLARE_LOGGING_CATEGORY(lcSystem)

} // namespace tamso
