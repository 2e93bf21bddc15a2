#pragma once

#include "update/updatefetcher.h"

#include <QUrl>

#include <chrono>
#include <vector>

namespace tamso {

class HttpClient;

// Waits before the second, third, ... try of a request whose connection failed.
inline const std::vector<std::chrono::milliseconds> kDefaultRetryWaits{
    std::chrono::milliseconds(500), std::chrono::milliseconds(1000),
    std::chrono::milliseconds(2000)};

// Fetches the update channel over HTTP(S) with HttpClient, on the thread that owns the client:
// the event loop keeps running while it waits, so a window stays live and its cancel button
// works. The body streams into the sink as it arrives.
//
// A request that found no server (connection refused, host name unknown, no connection in
// time) is tried again after each of retryWaits, as long as nothing reached the sink yet; an
// HTTP error status is an answer and is never retried.
class HttpUpdateFetcher : public UpdateFetcher {
public:
    HttpUpdateFetcher(HttpClient& client, const QUrl& updateAddress,
                      std::vector<std::chrono::milliseconds> retryWaits = kDefaultRetryWaits);

    // The address of relativeUrl: the update address itself for "", otherwise the reference
    // resolved against it.
    QUrl addressOf(const QString& relativeUrl) const;

    FetchResult fetch(const QString& relativeUrl, QIODevice& sink, const FetchProgress& progress,
                      const std::atomic_bool& cancel) override;

private:
    struct Attempt;
    Attempt fetchOnce(const QUrl& url, QIODevice& sink, const FetchProgress& progress,
                      const std::atomic_bool& cancel);

    HttpClient& m_client;
    QUrl m_updateAddress;
    std::vector<std::chrono::milliseconds> m_retryWaits;
};

} // namespace tamso
