#pragma once

#include "contentstore.h"

#include <httplib.h>

#include <memory>

namespace tamso::service {

// Answers a GET or HEAD from the content store: "/healthz", the documents of "/KS/SDA/Go.asp",
// the help assets and the update channel, with their content type, ETag, Last-Modified and
// Cache-Control, and "304" for a conditional request that matches. Anything else gets status 404
// (the server adds the page). The answer keeps the store alive while its body is sent from it.
void answerFromStore(const std::shared_ptr<const ContentStore>& store,
                     const httplib::Request& request, httplib::Response& response);

} // namespace tamso::service
