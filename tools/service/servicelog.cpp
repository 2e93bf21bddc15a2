/*
 * Defines the tamso.service logging category that lcService names.
 */
#include "servicelog.h"

namespace tamso::service {

Q_LOGGING_CATEGORY(lcService, "tamso.service")

} // namespace tamso::service
