#pragma once

#include <QLoggingCategory>

namespace tamso::service {

// Warnings and errors of the service (missing content, failed reads, bad configuration). The
// request log is separate: see accesslog.h.
Q_DECLARE_LOGGING_CATEGORY(lcService)

} // namespace tamso::service
