#pragma once

#include <string>
#include <string_view>

namespace tamso::service {

inline constexpr std::string_view kHtmlContentType = "text/html; charset=utf-8";

// "OK" for 200, "Not Found" for 404; "Error" for a status without a phrase of its own here.
std::string_view reasonPhrase(int status);
// The short HTML page sent with an error status.
std::string errorPage(int status);
// A whole "Connection: close" answer with the error page, for a client refused as it connects.
std::string closingErrorResponse(int status);

} // namespace tamso::service
