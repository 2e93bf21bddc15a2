#pragma once

#include "contentstore.h"
#include "httpreply.h"
#include "requesthead.h"

#include <memory>

namespace tamso::service {

// Answers a GET or HEAD from the content store: "/healthz", the documents of "/KS/SDA/Go.asp",
// the help assets and the update channel, with their content type, ETag, Last-Modified and
// Cache-Control, and "304" for a conditional request that matches. Anything else gets status 404
// (the server adds the page). A file's answer holds that file open, not the store: a reload
// during the transfer releases everything else.
HttpReply answerFromStore(const ContentStore& store, const RequestHead& request);

} // namespace tamso::service
