#pragma once

#include "platform/httpoptions.h"
#include "platform/httpresult.h"
#include "platform/httptransfer.h"

#include <QObject>
#include <QUrl>

#include <memory>

namespace tamso {

class CurlMulti;

// HTTP GET client of the window thread, on libcurl driven by the thread's event loop. Transfers
// run side by side while the loop runs; nothing blocks the thread.
//
// Use it from the thread that created it, with a QCoreApplication present.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QObject* parent = nullptr);
    // Running transfers finish as cancelled.
    ~HttpClient() override;

    // Starts a GET of url. The caller owns the transfer; deleting it stops the request.
    std::unique_ptr<HttpTransfer> start(const QUrl& url, const HttpOptions& options = {});

    // A GET that returns when the request is over. Meanwhile a local event loop runs, so timers
    // fire, windows repaint and enabled controls react. Slots running in that wait may start
    // further requests (blocking ones too) or delete this client: the call then returns a
    // cancelled result. Leaving the wait early (the application quits) cancels the request.
    HttpResult get(const QUrl& url, const HttpOptions& options = {});

private:
    CurlMulti* m_multi;
};

} // namespace tamso
