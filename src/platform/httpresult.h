#pragma once

#include <QByteArray>
#include <QString>

namespace tamso {

// Why a request failed.
enum class HttpError {
    None,             // success
    ConnectFailed,    // no connection to the server (refused, unreachable)
    NameLookupFailed, // the host name could not be resolved
    Timeout,          // no traffic for the inactivity time-out, or no connection in time
    HttpStatus,       // the final status is 400 or above (except 401 and 407)
    Cancelled,        // cancelled by the caller, or the client closed during the request
    TooManyRedirects, // more redirections than the options allow
    BodyTooLarge,     // the body exceeded the options' maximum size
    TooSlow,          // the transfer fell behind the options' minimum average speed
    Other,            // anything else (malformed or refused address, broken connection, ...)
};

// A short English name of the kind ("connect failed"), for messages and logs.
QString httpErrorName(HttpError error);

// The outcome of one GET.
struct HttpResult {
    bool ok = false;
    // Final HTTP status after redirections; 0 when no response arrived.
    int status = 0;
    // The body bytes received, exactly as they arrived, kept on failure too (an error page, part
    // of a body, or nothing).
    QByteArray body;
    HttpError error = HttpError::None;
    // Readable reason of a failure; empty on success.
    QString message;
};

} // namespace tamso
