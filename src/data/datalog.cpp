#include "data/datalog.h"

namespace tamso {

Q_LOGGING_CATEGORY(lcData, "tamso.data")

} // namespace tamso
