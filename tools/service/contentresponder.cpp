/*
 * Resolves a request to a content file, either from the Go.asp query or from the asset path, and
 * looks it up in the store. It then fills an HttpReply with the file's validators and either 304
 * or the open file.
 */
#include "contentresponder.h"

#include "conditionalrequest.h"
#include "routetable.h"

namespace tamso::service {

namespace {

constexpr std::string_view kGoPath = "/KS/SDA/Go.asp";
constexpr std::string_view kHealthPath = "/healthz";

std::optional<std::string> requestedFile(const RequestHead& request) {
    if (request.path != kGoPath)
        return assetFile(request.path);
    // The query is everything after the first '?' of the raw target. Without a '?', an empty query
    // is passed.
    const std::size_t question = request.target.find('?');
    const std::string_view query = question == std::string::npos
                                       ? std::string_view()
                                       : std::string_view(request.target).substr(question + 1);
    const std::optional<std::string_view> file = goDocumentFile(query);
    return file ? std::optional<std::string>(*file) : std::nullopt;
}

} // namespace

HttpReply answerFromStore(const ContentStore& store, const RequestHead& request) {
    HttpReply reply;
    if (request.path == kHealthPath) {
        reply.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
        reply.body = "ok\n";
        return reply;
    }
    const std::optional<std::string> file = requestedFile(request);
    const ContentEntry* entry = file ? store.find(*file) : nullptr;
    // A name the route table rejects and a name the store lacks both end as 404.
    if (!entry) {
        reply.status = 404;
        return reply;
    }
    // Validators and Cache-Control are added before the 304 check, so a 304 carries them too.
    // Content-Type and the file go only with a full answer.
    reply.headers.emplace_back("ETag", entry->etag);
    reply.headers.emplace_back("Last-Modified", entry->lastModified);
    if (!entry->cacheControl.empty())
        reply.headers.emplace_back("Cache-Control", entry->cacheControl);
    if (isNotModified(*entry, request.header("If-None-Match"),
                      request.header("If-Modified-Since"))) {
        reply.status = 304;
        return reply;
    }
    reply.headers.emplace_back("Content-Type", entry->contentType);
    reply.file = entry->file;
    return reply;
}

} // namespace tamso::service
