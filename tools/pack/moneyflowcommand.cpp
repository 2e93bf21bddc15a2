/*
 * Downloads one money-flow list from a service and checks it or prints it. runMoneyFlow checks
 * four positional arguments: base address, kind, period and market. MoneyFlowDownloader then
 * fetches the reply and stores a local copy under the data folder. The command fails unless both
 * the request and that copy succeed. An industry reply is only checked to parse as JSON. A stock
 * reply is converted from XML to JSON, cut to one market, and printed to standard output as
 * tab-separated lines.
 */
#include "arguments.h"
#include "command.h"
#include "output.h"

#include "data/xmltojson.h"
#include "platform/httpclient.h"
#include "platform/serviceaddress.h"
#include "views/moneyflow/moneyflowchoice.h"
#include "views/moneyflow/moneyflowdownload.h"
#include "views/moneyflow/moneyflowstocklist.h"

#include <QDir>

#include <span>
#include <stdexcept>

namespace tamso {

namespace {

// Returns the number only when it parses and equals one of allowed. With allowed {1, 2}, both "3"
// and "x" throw a UsageError that names the argument through what. An empty allowed span throws
// for every text.
int numberArgument(const QString& text, const char* what, std::span<const int> allowed) {
    bool ok = false;
    const int value = text.toInt(&ok);
    for (const int each : allowed)
        if (ok && value == each)
            return value;
    throw UsageError(std::string(what) + " \"" + text.toStdString() +
                     "\" is not one of the values");
}

QByteArray tabLine(const QStringList& cells) {
    return cells.join(QLatin1Char('\t')).toUtf8() + '\n';
}

} // namespace

int runMoneyFlow(const QStringList& arguments) {
    // Takes exactly four positional arguments (BASE, KIND, PERIOD, MARKET) and the single option
    // --data.
    const Arguments parsed = parseArguments(arguments, {QStringLiteral("data")}, {}, 4, 4);
    QString error;
    const std::optional<QUrl> base = parseServiceBase(parsed.positional[0], &error);
    if (!base)
        throw UsageError("BASE: " + error.toStdString());
    constexpr int kKinds[] = {kStockListKind, kIndustryListKind};
    constexpr int kMarkets[] = {kShanghaiMarket, kShenzhenMarket};
    const int kind = numberArgument(parsed.positional[1], "KIND", kKinds);
    const int period = numberArgument(parsed.positional[2], "PERIOD", kMoneyFlowPeriods);
    const int market = numberArgument(parsed.positional[3], "MARKET", kMarkets);
    // Without --data, the downloader works under the folder "Data".
    const QString dataDir = parsed.value(QStringLiteral("data"), QStringLiteral("Data"));

    HttpClient client;
    MoneyFlowDownloader downloader(client, *base, dataDir);
    const MoneyFlowDownload download = downloader.download(kind, period);
    if (!download.response.ok)
        throw std::runtime_error("request failed: " + download.response.message.toStdString());
    if (!download.copyWritten)
        throw std::runtime_error("local copy " + moneyFlowCopyName(kind, period).toStdString() +
                                 " not written: " + download.copyError.toStdString());

    // The industry reply is only checked to be JSON; the command then ends with status 0 and
    // prints nothing.
    if (kind == kIndustryListKind) {
        const auto document =
            nlohmann::ordered_json::parse(download.text.toStdString(), nullptr, false);
        if (document.is_discarded())
            throw std::runtime_error("the industry reply is not JSON");
        return 0;
    }

    const StockList list = readStockList(xmlToJson(download.text), market);
    if (!list.hasList)
        throw std::runtime_error("the stock reply holds no list");
    // The output has three parts. First comes the list's update time, or the label text when the
    // list has none. Next is a header row, made by splitting the comma-separated grid header into
    // tab-separated cells. Last comes one tab-separated line per row of the chosen market.
    QByteArray out = list.updateTime.value_or(QStringLiteral("更新时间")).toUtf8() + '\n';
    out += tabLine(stockGridHeader().split(QLatin1Char(',')));
    for (const QStringList& row : list.rows)
        out += tabLine(row);
    writeStdout(out);
    return 0;
}

} // namespace tamso
