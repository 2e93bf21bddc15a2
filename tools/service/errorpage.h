#pragma once

#include <string>
#include <string_view>

namespace tamso::service {

inline constexpr std::string_view kHtmlContentType = "text/html; charset=utf-8";

// "Not Found" for 404; "Error" for a status without a phrase of its own here.
std::string_view reasonPhrase(int status);
// The short HTML page sent with an error status.
std::string errorPage(int status);
// A whole "Connection: close" answer with the error page, for the few cases the server answers
// itself before or instead of cpp-httplib (a request timed out or too large, no free thread).
std::string closingErrorResponse(int status);

} // namespace tamso::service
