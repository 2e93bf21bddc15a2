#pragma once

#include <QLoggingCategory>

namespace tamso {

// The data layer's log ("tamso.data"): every file or document a reader could not use, and why.
Q_DECLARE_LOGGING_CATEGORY(lcData)

} // namespace tamso
