#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tamso::service {

// "Sun, 06 Nov 1994 08:49:37 GMT" (the IMF-fixdate of HTTP), in UTC.
std::string formatHttpDate(std::time_t time);
// Reads an IMF-fixdate; nothing for any other text (obsolete date forms are not accepted, so a
// conditional request carrying one is answered in full).
std::optional<std::time_t> parseHttpDate(std::string_view text);
// "10/Oct/2000:13:55:36 +0000", the time stamp of the Common Log Format, in UTC.
std::string formatLogTime(std::time_t time);

} // namespace tamso::service
