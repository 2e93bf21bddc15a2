#include "contentresponder.h"

#include "conditionalrequest.h"
#include "routetable.h"

namespace tamso::service {

namespace {

constexpr std::string_view kGoPath = "/KS/SDA/Go.asp";
constexpr std::string_view kHealthPath = "/healthz";

std::optional<std::string_view> header(const httplib::Request& request, const char* name) {
    if (!request.has_header(name))
        return std::nullopt;
    const auto found = request.headers.find(name);
    return std::string_view(found->second);
}

std::optional<std::string> requestedFile(const httplib::Request& request) {
    if (request.path != kGoPath)
        return assetFile(request.path);
    const std::size_t question = request.target.find('?');
    const std::string_view query = question == std::string::npos
                                       ? std::string_view()
                                       : std::string_view(request.target).substr(question + 1);
    const std::optional<std::string_view> file = goDocumentFile(query);
    return file ? std::optional<std::string>(*file) : std::nullopt;
}

} // namespace

void answerFromStore(const std::shared_ptr<const ContentStore>& store,
                     const httplib::Request& request, httplib::Response& response) {
    if (request.path == kHealthPath) {
        response.status = 200;
        response.set_content("ok\n", "text/plain; charset=utf-8");
        return;
    }
    const std::optional<std::string> file = requestedFile(request);
    const ContentEntry* entry = file ? store->find(*file) : nullptr;
    if (!entry) {
        response.status = 404;
        return;
    }
    response.set_header("ETag", entry->etag);
    response.set_header("Last-Modified", entry->lastModified);
    if (!entry->cacheControl.empty())
        response.set_header("Cache-Control", entry->cacheControl);
    if (isNotModified(*entry, header(request, "If-None-Match"),
                      header(request, "If-Modified-Since"))) {
        response.status = 304;
        return;
    }
    response.status = 200;
    if (entry->bytes.empty()) {
        response.set_content(std::string(), entry->contentType);
        return;
    }
    // Sent straight from the store, without a copy per request; the entry shares the store's
    // ownership, so a reload during the transfer cannot free it.
    const std::shared_ptr<const ContentEntry> sent(store, entry);
    response.set_content_provider(
        sent->bytes.size(), sent->contentType,
        [sent](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(sent->bytes.data() + offset, length);
        });
}

} // namespace tamso::service
