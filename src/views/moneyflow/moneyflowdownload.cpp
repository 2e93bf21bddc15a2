#include "views/moneyflow/moneyflowdownload.h"

#include "data/atomicfile.h"

#include "data/textcodec.h"
#include "platform/httpclient.h"
#include "platform/httptransfer.h"
#include "platform/netlog.h"
#include "platform/serviceaddress.h"
#include "views/moneyflow/moneyflowchoice.h"

#include <QDir>
#include <QEventLoop>
#include <QScopeGuard>

#include <exception>
#include <utility>

namespace tamso {

namespace {

// Runs the end hook when the download leaves, by any path.
class BusyScope {
public:
    BusyScope(const std::function<void()>& begin, const std::function<void()>& end)
        : m_end(end) {
        if (begin)
            begin();
    }
    ~BusyScope() {
        // Nothing may leave a destructor: a failing end hook is only logged.
        try {
            if (m_end)
                m_end();
        } catch (const std::exception& error) {
            qCWarning(lcNet) << "ending the busy display failed:" << error.what();
        }
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    const std::function<void()>& m_end;
};

} // namespace

bool writeLocalCopy(const QString& fileName, const QByteArray& bytes, QString* error) {
    try {
        writeFileAtomically(fileName, bytes);
        return true;
    } catch (const std::exception& failure) {
        if (error != nullptr)
            *error = QString::fromUtf8(failure.what());
        return false;
    }
}

MoneyFlowDownloader::MoneyFlowDownloader(HttpClient& client, QUrl serviceBase, QString dataDir)
    : m_client(client)
    , m_serviceBase(std::move(serviceBase))
    , m_dataDir(std::move(dataDir)) {}

void MoneyFlowDownloader::setBusyHooks(std::function<void()> begin, std::function<void()> end) {
    m_begin = std::move(begin);
    m_end = std::move(end);
}

MoneyFlowDownload MoneyFlowDownloader::download(int kind, int period) {
    MoneyFlowDownload result;
    if (kind != kStockListKind && kind != kIndustryListKind)
        return result;
    result.requested = true;

    const QUrl address = moneyFlowAddress(m_serviceBase, static_cast<MoneyFlowList>(kind), period);
    const QString copyName = QDir(m_dataDir).filePath(moneyFlowCopyName(kind, period));
    {
        m_downloading = true;
        m_cancelPending = false;
        const auto done = qScopeGuard([this] { m_downloading = false; });
        const BusyScope busy(m_begin, m_end);
        result.response = fetch(address);
        if (result.response.ok)
            result.text = decodeGbk(result.response.body);
        else if (result.cancelled())
            qCInfo(lcNet) << "money-flow list" << address.toString() << "cancelled";
        else
            qCWarning(lcNet) << "money-flow list" << address.toString()
                             << "failed:" << result.response.message;
        // Only a whole, successful reply replaces the copy: a failed, cut or cancelled transfer
        // leaves the last good one as it was.
        if (result.response.ok)
            writeCopy(copyName, result);
    }
    // The receive buffer is not needed beyond this call.
    result.response.body = QByteArray();
    return result;
}

void MoneyFlowDownloader::cancel() {
    if (m_running)
        m_running->cancel();
    else if (m_downloading)
        m_cancelPending = true;
}

HttpResult MoneyFlowDownloader::fetch(const QUrl& address) {
    if (m_cancelPending) {
        HttpResult cancelled;
        cancelled.error = HttpError::Cancelled;
        cancelled.message = QStringLiteral("cancelled before the request started");
        return cancelled;
    }
    const std::unique_ptr<HttpTransfer> transfer = m_client.start(address, m_options);
    if (!transfer->isFinished()) {
        m_running = transfer.get();
        QEventLoop wait;
        QObject::connect(transfer.get(), &HttpTransfer::finished, &wait, &QEventLoop::quit);
        wait.exec();
        // Leaving the wait early (the application quits) ends the request too.
        transfer->cancel();
    }
    return transfer->result();
}

void MoneyFlowDownloader::writeCopy(const QString& fileName, MoneyFlowDownload& result) const {
    // The copy is a by-product nothing reads back: its failure is logged and the reply is used.
    if (!QDir().mkpath(m_dataDir)) {
        result.copyError = QStringLiteral("data folder %1 cannot be created").arg(m_dataDir);
    } else {
        result.copyWritten = writeLocalCopy(fileName, result.response.body, &result.copyError);
    }
    if (!result.copyWritten)
        qCWarning(lcNet) << "local copy" << fileName << "not written:" << result.copyError;
}

} // namespace tamso
