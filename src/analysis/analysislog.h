#pragma once

#include <QLoggingCategory>

namespace tamso {

// The analysis engine's log ("tamso.analysis"): what it could not clean up or put back.
Q_DECLARE_LOGGING_CATEGORY(lcAnalysis)

} // namespace tamso
