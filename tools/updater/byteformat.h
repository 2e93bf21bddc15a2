#pragma once

#include <QString>

namespace tamso {

// A byte count for people: "512 B", "1.5 KB", "12.3 MB", "1.02 GB" (units of 1024).
QString formatBytes(qint64 bytes);

// A transfer rate: bytes over milliseconds as formatBytes(...) + "/s"; "-" before any time passed.
QString formatRate(qint64 bytes, qint64 milliseconds);

} // namespace tamso
