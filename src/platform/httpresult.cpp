/*
 * Maps each HttpError to a short fixed English phrase for messages and logs.
 */
#include "platform/httpresult.h"

namespace tamso {

QString httpErrorName(HttpError error) {
    switch (error) {
    // None gets a name too, so a successful result can be logged through the same call.
    case HttpError::None:
        return QStringLiteral("no error");
    case HttpError::ConnectFailed:
        return QStringLiteral("connect failed");
    case HttpError::NameLookupFailed:
        return QStringLiteral("name lookup failed");
    case HttpError::Timeout:
        return QStringLiteral("timed out");
    case HttpError::HttpStatus:
        return QStringLiteral("HTTP error status");
    case HttpError::Cancelled:
        return QStringLiteral("cancelled");
    case HttpError::TooManyRedirects:
        return QStringLiteral("too many redirects");
    case HttpError::BodyTooLarge:
        return QStringLiteral("body too large");
    case HttpError::TooSlow:
        return QStringLiteral("too slow");
    // Other falls through to the fallback below, which any value outside the listed enumerators
    // also reaches, so every input gets a name.
    case HttpError::Other:
        break;
    }
    return QStringLiteral("request failed");
}

} // namespace tamso
