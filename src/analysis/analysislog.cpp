/*
 * Defines the lcAnalysis logging category that the header declares.
 */
#include "analysis/analysislog.h"

namespace tamso {

Q_LOGGING_CATEGORY(lcAnalysis, "tamso.analysis")

} // namespace tamso
