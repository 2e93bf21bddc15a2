/*
 * Builds the reason phrases and small HTML pages of error answers. It also builds a complete raw
 * HTTP/1.1 response with Content-Length and Connection: close.
 */
#include "errorpage.h"

namespace tamso::service {

std::string_view reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        // Codes not listed get the generic phrase, so 418 gives the title "418 Error".
        return "Error";
    }
}

std::string errorPage(int status) {
    const std::string title = std::to_string(status) + ' ' + std::string(reasonPhrase(status));
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head>\n<body><h1>" + title + "</h1></body></html>\n";
}

std::string closingErrorResponse(int status) {
    const std::string page = errorPage(status);
    // Content-Length is the byte size of the page built above. "Connection: close" announces that
    // the connection ends after this response.
    return "HTTP/1.1 " + std::to_string(status) + ' ' + std::string(reasonPhrase(status)) +
           "\r\nContent-Type: " + std::string(kHtmlContentType) +
           "\r\nContent-Length: " + std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" +
           page;
}

} // namespace tamso::service
