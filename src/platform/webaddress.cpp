/*
 * Accepts only valid URLs that have a host and an http or https scheme.
 */
#include "platform/webaddress.h"

namespace tamso {

bool isWebScheme(const QUrl& url) {
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

bool isWebAddress(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() && isWebScheme(url);
}

} // namespace tamso
