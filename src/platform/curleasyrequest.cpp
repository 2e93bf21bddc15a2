/*
 * Wraps one libcurl easy handle for a GET. The constructor checks the address and sets the
 * options. libcurl then feeds the body in chunks through receive, and result or failure turns the
 * end state into an HttpResult. A 2xx body is kept up to maxBodySize. Other replies' bodies count
 * against maxErrorBodySize and are kept or dropped. Cutting a chunk short stops the transfer and
 * sets a flag, and result checks these flags before libcurl's code. takeBody drains kept bytes
 * while the transfer runs.
 */
#include "platform/curleasyrequest.h"

#include "platform/curlglobal.h"
#include "platform/webaddress.h"

#include <algorithm>
#include <new>
#include <utility>

namespace tamso {

namespace {

// Only web addresses may be fetched, also through a redirection: a server must not be able to
// send the client to file:// or another protocol.
constexpr char kAllowedProtocols[] = "http,https";

// Maps the libcurl codes a caller can act on to their own HttpError; any other code becomes Other.
HttpError errorOf(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return HttpError::ConnectFailed;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpError::NameLookupFailed;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::Timeout;
    case CURLE_TOO_MANY_REDIRECTS:
        return HttpError::TooManyRedirects;
    case CURLE_FILESIZE_EXCEEDED:
        return HttpError::BodyTooLarge;
    default:
        return HttpError::Other;
    }
}

// Statuses from 400 up fail, except 401 and 407. For example, 404 fails, while 401, 407 and a 302
// that was not followed do not.
bool isFailureStatus(int status) {
    return status >= 400 && status != 401 && status != 407;
}

// The body of any other final reply is not the resource asked for (redirections that are
// followed never reach the body callback).
bool isSuccessStatus(int status) {
    return status >= 200 && status < 300;
}

} // namespace

// Negative limits are clamped to 0, which makes any body byte a cut chunk. On a bad address or a
// missing libcurl, m_easy stays null, setUp is skipped, and setupError says why.
CurlEasyRequest::CurlEasyRequest(const QUrl& url, const HttpOptions& options)
    : m_maxBodySize(std::max<qint64>(options.maxBodySize, 0))
    , m_maxErrorBodySize(std::max<qint64>(options.maxErrorBodySize, 0))
    , m_keepErrorBody(options.keepErrorBody) {
    if (!isWebAddress(url)) {
        m_setupError = QStringLiteral("not an http or https address");
        return;
    }
    if (!ensureCurlGlobalInit() || !(m_easy = curl_easy_init())) {
        m_setupError = QStringLiteral("libcurl is not available");
        return;
    }
    setUp(url, options);
}

// The header list is freed after the handle that points at it; curl_slist_free_all accepts null.
CurlEasyRequest::~CurlEasyRequest() {
    if (m_easy)
        curl_easy_cleanup(m_easy);
    curl_slist_free_all(m_headers);
}

void CurlEasyRequest::setUp(const QUrl& url, const HttpOptions& options) {
    const QByteArray acceptHeader = "Accept: " + options.accept;
    curl_slist* headers = curl_slist_append(nullptr, acceptHeader.constData());
    if (!headers) {
        m_setupError = QStringLiteral("out of memory");
        return;
    }
    // Owned from here on: the destructor frees it even when an option below is refused.
    m_headers = headers;

    // One count bounds both connecting and each stretch of near-silence; a count of 0 or less
    // becomes 1.
    const long inactivitySeconds = std::max<long>(1, long(options.inactivityTimeout.count()));
    // All settings are applied before any result is checked, and the first refused one becomes the
    // setup error. libcurl keeps m_errorText and this, so the object must stay where it is while
    // the handle lives.
    const CURLcode codes[] = {
        curl_easy_setopt(m_easy, CURLOPT_URL, url.toEncoded().constData()),
        curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L),
        curl_easy_setopt(m_easy, CURLOPT_HTTP_VERSION,
                         options.version == HttpVersion::Http1_0 ? long(CURL_HTTP_VERSION_1_0)
                                                                 : long(CURL_HTTP_VERSION_1_1)),
        curl_easy_setopt(m_easy, CURLOPT_USERAGENT, options.userAgent.constData()),
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers),
        curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L),
        curl_easy_setopt(m_easy, CURLOPT_MAXREDIRS, long(std::max(options.maxRedirects, 0))),
#if LIBCURL_VERSION_NUM >= 0x075500
        curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols),
        curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols),
#else
        curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS)),
        curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS)),
#endif
        // Never a proxy, whatever the environment says: the service is reached directly.
        curl_easy_setopt(m_easy, CURLOPT_PROXY, ""),
        curl_easy_setopt(m_easy, CURLOPT_NOPROXY, "*"),
        curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT, inactivitySeconds),
        // Slower than one byte per second for that long counts as no traffic.
        curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, 1L),
        curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, inactivitySeconds),
        curl_easy_setopt(m_easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_maxBodySize)),
        curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L),
        curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorText),
        curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CurlEasyRequest::receive),
        curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this),
    };
    for (const CURLcode code : codes) {
        if (code != CURLE_OK) {
            m_setupError = QStringLiteral("libcurl refused a setting: %1")
                               .arg(QString::fromUtf8(curl_easy_strerror(code)));
            return;
        }
    }
}

// libcurl passes back the pointer given as WRITEDATA; a chunk is size times count bytes.
size_t CurlEasyRequest::receive(char* data, size_t size, size_t count, void* self) {
    return static_cast<CurlEasyRequest*>(self)->append(data, size * count);
}

// Each chunk refreshes the announced length, so expectedSize follows the reply now arriving. Take
// a limit of 100 with 90 bytes received and a 30-byte chunk: 10 bytes are kept, m_bodyTooLarge is
// set, and 0 is returned.
size_t CurlEasyRequest::append(const char* data, size_t length) {
    curl_off_t announced = -1;
    if (curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK)
        m_expectedSize = announced;
    if (!isSuccessStatus(responseStatus()))
        return appendErrorBody(data, length);
    const qint64 room = m_maxBodySize - received();
    const qint64 accepted = std::min<qint64>(qint64(length), room);
    if (!keep(data, accepted))
        return 0;
    return taken(accepted, length, m_bodyTooLarge);
}

// A non-2xx body has its own limit and count. When it is not kept, the accepted bytes only add to
// m_dropped, so received still counts them.
size_t CurlEasyRequest::appendErrorBody(const char* data, size_t length) {
    const qint64 room = m_maxErrorBodySize - m_errorBodyReceived;
    const qint64 accepted = std::min<qint64>(qint64(length), room);
    m_errorBodyReceived += accepted;
    if (!m_keepErrorBody)
        m_dropped += accepted;
    else if (!keep(data, accepted))
        return 0;
    return taken(accepted, length, m_errorBodyTooLarge);
}

bool CurlEasyRequest::keep(const char* data, qint64 count) {
    // No exception may cross libcurl's C frames.
    try {
        m_body.append(data, count);
        return true;
    } catch (const std::bad_alloc&) {
        m_outOfMemory = true;
        return false;
    }
}

// onBodyData runs for every chunk, including a cut one, so the listener sees the last bytes before
// libcurl stops.
size_t CurlEasyRequest::taken(qint64 accepted, size_t length, bool& tooLarge) {
    if (accepted < qint64(length))
        tooLarge = true;
    if (onBodyData)
        onBodyData();
    // Anything but the full length makes libcurl end the transfer with CURLE_WRITE_ERROR.
    return size_t(accepted) == length ? length : 0;
}

// m_taken grows by what is handed over, so received stays the total while m_body empties.
QByteArray CurlEasyRequest::takeBody() {
    m_taken += m_body.size();
    return std::exchange(m_body, QByteArray());
}

int CurlEasyRequest::responseStatus() const {
    long status = 0;
    if (!m_easy || curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        return 0;
    return int(status);
}

// The body is what is kept at the time of the call, so bytes already taken by takeBody are not in
// it.
HttpResult CurlEasyRequest::failure(HttpError error, const QString& message) const {
    HttpResult result;
    result.status = responseStatus();
    result.body = m_body;
    result.error = error;
    result.message = message;
    return result;
}

// The order matters: a cut error body comes first, then a cut or refused 2xx body, then memory,
// libcurl's code, and last the status. A cut error body is reported as HttpStatus for a failing
// status such as 500, but as BodyTooLarge for an unfollowed 302.
HttpResult CurlEasyRequest::result(CURLcode code) const {
    if (m_errorBodyTooLarge) {
        const int status = responseStatus();
        return failure(isFailureStatus(status) ? HttpError::HttpStatus : HttpError::BodyTooLarge,
                       QStringLiteral("HTTP status %1 with a body longer than %2 bytes, not read "
                                      "to its end")
                           .arg(status)
                           .arg(m_maxErrorBodySize));
    }
    if (m_bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        return failure(HttpError::BodyTooLarge,
                       QStringLiteral("the body is larger than %1 bytes").arg(m_maxBodySize));
    }
    if (m_outOfMemory)
        return failure(HttpError::Other, QStringLiteral("out of memory for the body"));
    // The handle's error buffer holds a more exact text when libcurl filled it.
    if (code != CURLE_OK) {
        const QString text = m_errorText[0] != '\0' ? QString::fromUtf8(m_errorText)
                                                    : QString::fromUtf8(curl_easy_strerror(code));
        return failure(errorOf(code), text);
    }
    const int status = responseStatus();
    if (isFailureStatus(status))
        return failure(HttpError::HttpStatus, QStringLiteral("HTTP status %1").arg(status));
    HttpResult result;
    result.ok = true;
    result.status = status;
    result.body = m_body;
    return result;
}

} // namespace tamso
