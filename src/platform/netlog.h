#pragma once

#include <QLoggingCategory>

namespace tamso {

// Network requests of the platform layer ("tamso.net"): one warning per failed request.
Q_DECLARE_LOGGING_CATEGORY(lcNet)

} // namespace tamso
