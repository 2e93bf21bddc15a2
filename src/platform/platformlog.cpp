/*
 * Defines the tamso.platform logging category declared in the header, for platform-layer warnings.
 */
#include "platform/platformlog.h"

namespace tamso {

Q_LOGGING_CATEGORY(lcPlatform, "tamso.platform")

} // namespace tamso
