#include "platform/curlglobal.h"

#include "platform/netlog.h"

#include <curl/curl.h>

namespace tamso {

bool ensureCurlGlobalInit() {
    // A function-local static is initialised exactly once, even when threads race to it.
    static const bool initialised = [] {
        const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (code != CURLE_OK)
            qCCritical(lcNet) << "libcurl could not be initialised:" << curl_easy_strerror(code);
        return code == CURLE_OK;
    }();
    return initialised;
}

} // namespace tamso
