#pragma once

#include "contentstore.h"

#include <optional>
#include <string_view>

namespace tamso::service {

// Whether a GET or HEAD of entry is answered "304 Not Modified", given the request's
// If-None-Match and If-Modified-Since headers (nothing when absent). If-None-Match decides alone
// when present ("*" or any listed tag matching the entry's, weak tags compared by their opaque
// part); otherwise If-Modified-Since matches when the file is not newer than its date.
bool isNotModified(const ContentEntry& entry, std::optional<std::string_view> ifNoneMatch,
                   std::optional<std::string_view> ifModifiedSince);

} // namespace tamso::service
