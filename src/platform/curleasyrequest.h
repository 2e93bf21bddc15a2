#pragma once

#include "platform/httpoptions.h"
#include "platform/httpresult.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <curl/curl.h>

#include <functional>

namespace tamso {

// One libcurl easy handle set up for a GET of an address with given options, and the body it
// receives. Knows nothing of the event loop: CurlMulti drives the handle.
class CurlEasyRequest {
public:
    CurlEasyRequest(const QUrl& url, const HttpOptions& options);
    ~CurlEasyRequest();
    CurlEasyRequest(const CurlEasyRequest&) = delete;
    CurlEasyRequest& operator=(const CurlEasyRequest&) = delete;

    CURL* handle() const { return m_easy; }
    // Empty when the handle is ready to run; otherwise why the request cannot start.
    const QString& setupError() const { return m_setupError; }

    // Body bytes received so far, including those already taken or dropped.
    qint64 received() const { return m_taken + m_dropped + m_body.size(); }
    // Hands over the body bytes kept since the last call and forgets them, so a long body can
    // stream to a file instead of being held in memory. The result then holds only the rest.
    QByteArray takeBody();
    // The status of the response being received (0 before its headers arrived).
    int responseStatus() const;
    // The announced length of the body being received, or -1 when unknown.
    qint64 expectedSize() const { return m_expectedSize; }

    // Called after each piece of body, from inside libcurl: must not call into libcurl.
    std::function<void()> onBodyData;

    // The outcome once libcurl finished the handle with code.
    HttpResult result(CURLcode code) const;
    // A failure decided outside libcurl (cancel, client closed), with what arrived so far.
    HttpResult failure(HttpError error, const QString& message) const;

private:
    static size_t receive(char* data, size_t size, size_t count, void* self);
    size_t append(const char* data, size_t length);
    size_t appendErrorBody(const char* data, size_t length);
    // Appends count bytes to the body; false when memory ran out.
    bool keep(const char* data, qint64 count);
    // What libcurl is told was taken of a chunk of length bytes of which accepted were; a cut
    // chunk sets tooLarge.
    size_t taken(qint64 accepted, size_t length, bool& tooLarge);
    void setUp(const QUrl& url, const HttpOptions& options);

    CURL* m_easy = nullptr;
    curl_slist* m_headers = nullptr;
    char m_errorText[CURL_ERROR_SIZE] = {};
    QString m_setupError;
    QByteArray m_body;
    qint64 m_taken = 0;
    qint64 m_dropped = 0;
    qint64 m_maxBodySize = 0;
    qint64 m_maxErrorBodySize = 0;
    qint64 m_errorBodyReceived = 0;
    qint64 m_expectedSize = -1;
    bool m_keepErrorBody = true;
    bool m_bodyTooLarge = false;
    bool m_errorBodyTooLarge = false;
    bool m_outOfMemory = false;
};

} // namespace tamso
