#include "platform/netlog.h"

namespace tamso {

Q_LOGGING_CATEGORY(lcNet, "tamso.net")

} // namespace tamso
