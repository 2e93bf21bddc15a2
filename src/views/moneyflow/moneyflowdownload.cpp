#include "views/moneyflow/moneyflowdownload.h"

#include "data/atomicfile.h"

#include "data/textcodec.h"
#include "platform/httpclient.h"
#include "platform/netlog.h"
#include "platform/serviceaddress.h"
#include "views/moneyflow/moneyflowchoice.h"

#include <QDir>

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
        if (m_end)
            m_end();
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
        const BusyScope busy(m_begin, m_end);
        result.response = m_client.get(address, m_options);
        if (result.response.ok)
            result.text = decodeGbk(result.response.body);
        else
            qCWarning(lcNet) << "money-flow list" << address.toString()
                             << "failed:" << result.response.message;
        // Whatever arrived is kept, an error page or nothing included.
        result.copyWritten = writeLocalCopy(copyName, result.response.body, &result.copyError);
    }
    if (!result.copyWritten) {
        qCWarning(lcNet) << "local copy" << copyName << "not written:" << result.copyError;
        result.text.clear();
    }
    // The receive buffer is not needed beyond this call.
    result.response.body = QByteArray();
    return result;
}

} // namespace tamso
