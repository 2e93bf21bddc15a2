#pragma once

#include "contentstore.h"

#include <httplib.h>

namespace tamso::service {

// Answers a GET or HEAD from the content store: "/healthz", the documents of "/KS/SDA/Go.asp",
// the help assets and the update channel, with their content type, ETag and Last-Modified, and
// "304" for a conditional request that matches. Anything else gets status 404 (the server adds
// the page). The store must outlive every answer, whose body is read from it as it is sent.
void answerFromStore(const ContentStore& store, const httplib::Request& request,
                     httplib::Response& response);

} // namespace tamso::service
