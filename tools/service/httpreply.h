#pragma once

#include "openfile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tamso::service {

// An answer to a request, before the server adds Content-Length, Connection and Keep-Alive. An
// error status without a body gets the server's error page.
struct HttpReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // When set, the body is this file's bytes, sent from it; the reply keeps it open meanwhile.
    std::shared_ptr<const OpenFile> file;

    std::uint64_t bodySize() const { return file ? file->size() : body.size(); }
};

} // namespace tamso::service
