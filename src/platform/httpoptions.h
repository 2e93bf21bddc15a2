#pragma once

#include "platform/transferpace.h"

#include <QByteArray>
#include <QtGlobal>

#include <chrono>

namespace tamso {

// Request settings of the service's clients. The defaults are the settings the service expects
// from the money-flow view.
inline constexpr char kDefaultUserAgent[] = "Mozilla/4.0 (compatible; ICS)";
inline constexpr char kDefaultAccept[] = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
inline constexpr int kDefaultMaxRedirects = 5;
// A stalled server must not keep a waiting window locked for long: after this long without a
// single byte of traffic (or without a connection) the request fails.
inline constexpr std::chrono::seconds kDefaultInactivityTimeout{30};
// Guards memory against a server that sends without end.
inline constexpr qint64 kDefaultMaxBodySize = qint64(256) * 1024 * 1024;
// An error page is read this far and no further, so a server cannot fill memory or hold the
// transfer with an endless one.
inline constexpr qint64 kDefaultMaxErrorBodySize = 64 * 1024;

enum class HttpVersion { Http1_0, Http1_1 };

struct HttpOptions {
    HttpVersion version = HttpVersion::Http1_0;
    QByteArray userAgent = kDefaultUserAgent;
    QByteArray accept = kDefaultAccept;
    bool followRedirects = true;
    // Redirections followed per request; one more fails with HttpError::TooManyRedirects.
    int maxRedirects = kDefaultMaxRedirects;
    // Longest time without traffic, also the longest time to connect. At least one second.
    std::chrono::seconds inactivityTimeout = kDefaultInactivityTimeout;
    // Largest body kept; a longer one fails with HttpError::BodyTooLarge.
    qint64 maxBodySize = kDefaultMaxBodySize;
    // Largest body of a reply whose status is not 2xx (an error page): one byte more ends the
    // transfer, as a failure (HttpError::HttpStatus for a failure status).
    qint64 maxErrorBodySize = kDefaultMaxErrorBodySize;
    // Whether the result keeps the body of a reply whose status is not 2xx. Without it such
    // bytes are counted and dropped as they arrive.
    bool keepErrorBody = true;
    // Minimum average speed of the whole transfer; a transfer behind it fails with
    // HttpError::TooSlow. Off by default.
    TransferPace pace;
};

} // namespace tamso
