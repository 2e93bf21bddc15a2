#pragma once

#include "platform/httpoptions.h"
#include "platform/httpresult.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

namespace tamso {

class HttpClient;
class HttpTransfer;

// The outcome of one list download.
struct MoneyFlowDownload {
    // False for a kind other than 1 or 2: nothing was requested, written or shown.
    bool requested = false;
    HttpResult response;
    // The body decoded as GBK when the request succeeded; empty otherwise.
    QString text;
    // The local copy was written in full; only a successful reply is written. Nothing reads the
    // copy back, so a failed write is only logged and the reply is shown all the same.
    bool copyWritten = false;
    QString copyError;

    // The user cancelled the transfer: the caller keeps what it shows.
    bool cancelled() const { return response.error == HttpError::Cancelled; }
    // The text may be shown: the request succeeded.
    bool usable() const { return requested && response.ok; }
};

// Fetches the money-flow lists from the service and keeps a local copy of every successful reply,
// byte for byte, as "<kind><period>.txt" in the data folder, replaced atomically. A failed, cut
// or cancelled reply leaves the earlier copy untouched. No widgets: the view and the tools share
// it.
//
// The call blocks in a local event loop. The busy display's begin hook runs before the request
// and its end hook after it, whatever happened, a failed copy included, so a waiting window is
// never left locked. cancel(), from a slot running in that wait, ends the transfer at once.
// The data folder is created when it is missing.
class MoneyFlowDownloader {
public:
    MoneyFlowDownloader(HttpClient& client, QUrl serviceBase, QString dataDir);

    void setBusyHooks(std::function<void()> begin, std::function<void()> end);
    HttpOptions& options() { return m_options; }

    // Downloads list kind (1 stocks, 2 industries) over period days (0 = real time).
    MoneyFlowDownload download(int kind, int period);
    // Ends a running download as cancelled (HttpError::Cancelled), also one whose request has
    // not started yet (the busy display is up); nothing when no download runs.
    void cancel();

private:
    HttpResult fetch(const QUrl& address);
    void writeCopy(const QString& fileName, MoneyFlowDownload& result) const;

    HttpClient& m_client;
    QUrl m_serviceBase;
    QString m_dataDir;
    HttpOptions m_options;
    std::function<void()> m_begin;
    std::function<void()> m_end;
    bool m_downloading = false;
    bool m_cancelPending = false;
    QPointer<HttpTransfer> m_running;
};

// Writes bytes to fileName atomically (a reader never sees half a file). Returns false and sets
// error on failure.
bool writeLocalCopy(const QString& fileName, const QByteArray& bytes, QString* error);

} // namespace tamso
