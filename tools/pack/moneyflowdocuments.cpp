/*
 * Renders the demo service's money-flow documents from generated figures. For each period in
 * kMoneyFlowPeriods, writeMoneyFlowDocuments makes the stock flows with makeStockFlows.
 * stockFlowDocument renders them as the GBK XML stock list. sumIndustryFlows folds the same flows
 * into sectors for the JSON industry list from industryFlowDocument. Both documents carry the time
 * from moneyFlowUpdateTime, and each file is written atomically under moneyflow/.
 */
#include "moneyflowdocuments.h"

#include "demogenerator.h"

#include "data/atomicfile.h"
#include "data/textcodec.h"
#include "data/valueformat.h"
#include "views/moneyflow/moneyflowchoice.h"

#include <QDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace tamso {

namespace {

// 1 Shanghai A shares (codes 6xxxxx), 2 Shenzhen A shares.
int marketOf(const DemoStock& stock) {
    // Only the first character is checked, so every code not starting with 6 is counted as
    // Shenzhen.
    return stock.code.startsWith(QLatin1Char('6')) ? kShanghaiMarket : kShenzhenMarket;
}

// Produces ' name="value"' with the value HTML-escaped, so a quote, ampersand or angle bracket in
// a stock name cannot end the attribute early.
QString attribute(const char* name, const QString& value) {
    return QLatin1Char(' ') + QLatin1String(name) + QLatin1String("=\"") + value.toHtmlEscaped() +
           QLatin1Char('"');
}

} // namespace

// Reads kDemoDataTime as one number in year-month-day digit order. Dividing by 10000 gives the
// year, dividing by 100 and taking the remainder by 100 gives the month, and the remainder by 100
// gives the day. Month and day are zero-padded to two digits.
QString moneyFlowUpdateTime() {
    return QStringLiteral("%1-%2-%3 15:00:00")
        .arg(kDemoDataTime / 10000)
        .arg(kDemoDataTime / 100 % 100, 2, 10, QLatin1Char('0'))
        .arg(kDemoDataTime % 100, 2, 10, QLatin1Char('0'));
}

QByteArray stockFlowDocument(const std::vector<DemoStock>& stocks, std::vector<StockFlow> flows,
                             int items) {
    // flows arrives by value, so sorting and truncating never touch the caller's vector. The
    // stable sort keeps stocks with equal inflow in stock order.
    std::stable_sort(flows.begin(), flows.end(),
                     [](const StockFlow& a, const StockFlow& b) { return a.inflow > b.inflow; });
    // A negative items value becomes 0, which gives a list with no items. An items value above the
    // count keeps every flow: items 600 with 400 flows keeps all 400.
    flows.resize(std::min(flows.size(), static_cast<std::size_t>(std::max(items, 0))));
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n<moneyflow>\n");
    const QString time = moneyFlowUpdateTime();
    // The first element carries the label prefix and the second the bare time; both use the same
    // value.
    xml += QStringLiteral("<updatetime>更新时间：%1</updatetime>\n").arg(time);
    xml += QStringLiteral("<updatetime>%1</updatetime>\n").arg(time);
    for (const StockFlow& flow : flows) {
        // flow.stock must be a valid index into stocks, which holds for flows made by
        // makeStockFlows from the same vector.
        const DemoStock& stock = stocks[static_cast<std::size_t>(flow.stock)];
        xml += QLatin1String("<item") + attribute("exchange", QString::number(marketOf(stock))) +
               attribute("stockcode", stock.code) + attribute("stockname", stock.name) +
               attribute("updownratio", twoDecimalsText(flow.changePercent)) +
               attribute("inflowfunds", QString::number(flow.inflow, 'f', 0)) +
               attribute("relativeinflow", twoDecimalsText(flow.relativeInflow)) +
               attribute("inoutvalueratio", twoDecimalsText(flow.bidAskRatio)) +
               attribute("dlnl", twoDecimalsText(flow.momentum)) +
               attribute("zlzpbbh", twoDecimalsText(flow.mainShareChange)) +
               attribute("zlzpbzs", twoDecimalsText(flow.mainShareGrowth)) +
               attribute("peratio", twoDecimalsText(flow.priceEarnings)) +
               attribute("pbratio", twoDecimalsText(flow.priceBook)) +
               attribute("eps", twoDecimalsText(flow.earningsPerShare)) + QLatin1String("/>\n");
    }
    xml += QLatin1String("</moneyflow>\n");
    // The whole document is encoded at once. An empty result means some character has no GBK form,
    // so the function throws rather than return a partial file.
    const std::optional<QByteArray> gbk = encodeGbk(xml);
    if (!gbk)
        throw std::runtime_error("a stock name of the money-flow list has no GBK form");
    return *gbk;
}

QByteArray industryFlowDocument(const std::vector<IndustryFlow>& industries, int period) {
    nlohmann::ordered_json document;
    document["updatetime"] = moneyFlowUpdateTime().toStdString();
    document["period"] = period;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const IndustryFlow& flow : industries) {
        list.push_back({
            {"hycode",
             QStringLiteral("BK%1").arg(flow.plate + 1, 4, 10, QLatin1Char('0')).toStdString()},
            {"hyname", demoSectorName(flow.plate).toStdString()},
            {"inflowfunds", static_cast<qint64>(flow.inflow)},
            {"inflowratio", flow.inflowPercent},
            {"inoutvalueratio", flow.bidAskRatio},
            {"dlnl", flow.momentum},
            {"zlzpbbh", flow.mainShareChange},
            {"zlzpbzs", flow.mainShareGrowth},
        });
    }
    document["item"] = std::move(list);
    // ensure_ascii: the client decodes every reply as GBK, the JSON standard asks for UTF-8;
    // escaped ASCII reads the same in both.
    const std::string text = document.dump(-1, ' ', true) + '\n';
    return QByteArray::fromStdString(text);
}

void writeMoneyFlowDocuments(const QString& folder, const std::vector<DemoStock>& stocks,
                             quint64 seed, int items) {
    const QDir dir(folder);
    // mkpath also creates missing parent folders and succeeds when moneyflow already exists.
    if (!dir.mkpath(QStringLiteral("moneyflow")))
        throw std::runtime_error("cannot create the folder \"" +
                                 dir.filePath(QStringLiteral("moneyflow")).toStdString() + '"');
    // Every period uses the same seed. Its flows still differ because makeStockFlows draws from a
    // separate stream for each period; each period yields gg<N>.xml and hy<N>.json.
    for (const int period : kMoneyFlowPeriods) {
        const std::vector<StockFlow> flows = makeStockFlows(stocks, seed, period);
        writeFileAtomically(dir.filePath(QStringLiteral("moneyflow/gg%1.xml").arg(period)),
                            stockFlowDocument(stocks, flows, items));
        writeFileAtomically(dir.filePath(QStringLiteral("moneyflow/hy%1.json").arg(period)),
                            industryFlowDocument(sumIndustryFlows(stocks, flows), period));
    }
}

} // namespace tamso
