/*
 * Decides whether a conditional GET or HEAD is answered 304. A present If-None-Match is checked
 * alone against the entry's ETag. Otherwise, a present If-Modified-Since date is compared with the
 * entry's modification time in whole seconds.
 */
#include "conditionalrequest.h"

#include "httpdate.h"

namespace tamso::service {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Splits the list at commas and trims each element. A "W/" prefix is dropped, so W/"x" matches an
// entry tag "x" (quotes included on both sides). An empty element never matches a non-empty tag.
bool anyTagMatches(std::string_view list, std::string_view etag) {
    if (trimmed(list) == "*")
        return true;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string_view tag = trimmed(list.substr(0, comma));
        if (tag.starts_with("W/"))
            tag.remove_prefix(2);
        if (tag == etag)
            return true;
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

} // namespace

bool isNotModified(const ContentEntry& entry, std::optional<std::string_view> ifNoneMatch,
                   std::optional<std::string_view> ifModifiedSince) {
    if (ifNoneMatch)
        return anyTagMatches(*ifNoneMatch, entry.etag);
    if (ifModifiedSince) {
        const std::optional<std::time_t> since = parseHttpDate(trimmed(*ifModifiedSince));
        // A date that cannot be parsed gives no match. A file stamped 10:00:00.7 matches a date of
        // 10:00:00, because modified holds whole seconds.
        return since && entry.modified <= *since;
    }
    return false;
}

} // namespace tamso::service
