#pragma once

#include <QString>

#include <atomic>
#include <functional>

class QIODevice;

namespace tamso {

struct FetchResult {
    enum class Status {
        Ok,        // every byte of the reply was written to the sink
        Cancelled, // the cancel flag was set
        Failed,    // no reply, an error status, a broken transfer, or the sink refused bytes
        TooSlow,   // the server sent too slowly to finish within the transfer's deadline
    };
    Status status = Status::Failed;
    QString error; // for Failed and TooSlow: what went wrong, naming the address

    static FetchResult ok() { return {Status::Ok, QString()}; }
    static FetchResult cancelled() { return {Status::Cancelled, QString()}; }
    static FetchResult failed(const QString& error) { return {Status::Failed, error}; }
    static FetchResult tooSlow(const QString& error) { return {Status::TooSlow, error}; }
};

// Bytes received so far and the total the server announced (-1 when unknown).
using FetchProgress = std::function<void(qint64 received, qint64 total)>;

// Fetches one resource of the update channel. relativeUrl is resolved against the update
// address: "" is the address itself (the manifest), "upd/manifest.sig" and "upd/<sha256>" are
// the manifest's signature and the files. The body goes to sink as it arrives; a write the sink
// refuses ends the fetch as Failed. The cancel flag is checked while waiting.
class UpdateFetcher {
public:
    virtual ~UpdateFetcher() = default;
    virtual FetchResult fetch(const QString& relativeUrl, QIODevice& sink,
                              const FetchProgress& progress, const std::atomic_bool& cancel) = 0;
};

} // namespace tamso
