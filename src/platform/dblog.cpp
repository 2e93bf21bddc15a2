#include "platform/dblog.h"

namespace tamso {

Q_LOGGING_CATEGORY(lcDb, "tamso.db")

} // namespace tamso
