#pragma once

#include <QLoggingCategory>

namespace tamso {

// The database layer's log ("tamso.db"): table files and SQL that failed, and why.
Q_DECLARE_LOGGING_CATEGORY(lcDb)

} // namespace tamso
