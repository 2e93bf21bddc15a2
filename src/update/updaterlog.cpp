/*
 * Defines the updater's Qt logging category under the name tamso.updater.
 */
#include "update/updaterlog.h"

namespace tamso {

Q_LOGGING_CATEGORY(lcUpdater, "tamso.updater")

} // namespace tamso
