/*
 * Defines the logging category that the header declares, under the name "tamso.ui".
 */
#include "grid/uilog.h"

Q_LOGGING_CATEGORY(lcUi, "tamso.ui")
