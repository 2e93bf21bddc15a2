#pragma once

#include <QLoggingCategory>

namespace tamso {

// Warnings of the updater: the file or address and the reason of every failure handled here.
Q_DECLARE_LOGGING_CATEGORY(lcUpdater)

} // namespace tamso
