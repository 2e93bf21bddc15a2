#pragma once

#include "platform/transferpace.h"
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

// Every transfer of the channel must keep this average speed once its first 30 s are over, so
// a file of n bytes has 30 s + n / 4 KiB/s, and a server that trickles bytes cannot hold the
// updater for long.
inline constexpr TransferPace kDefaultUpdatePace{4096, std::chrono::seconds(30)};

// Fetches the update channel over HTTP(S) with HttpClient, on the thread that owns the client:
// the event loop keeps running while it waits, so a window stays live and its cancel button
// works. The body streams into the sink as it arrives.
//
// A request that found no server (connection refused, host name unknown, no connection in
// time) is tried again after each of retryWaits, as long as nothing reached the sink yet; an
// HTTP error status is an answer and is never retried; its body is read no further than the
// HTTP client's error-page limit and is never kept. A transfer behind pace ends as TooSlow.
class HttpUpdateFetcher : public UpdateFetcher {
public:
    HttpUpdateFetcher(HttpClient& client, const QUrl& updateAddress,
                      std::vector<std::chrono::milliseconds> retryWaits = kDefaultRetryWaits,
                      TransferPace pace = kDefaultUpdatePace);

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
    TransferPace m_pace;
};

} // namespace tamso
