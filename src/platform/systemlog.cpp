/*
 * Defines the tamso.system logging category declared in the header, for window-system and process
 * failures.
 */
#include "platform/systemlog.h"

namespace tamso {

Q_LOGGING_CATEGORY(lcSystem, "tamso.system")

} // namespace tamso
