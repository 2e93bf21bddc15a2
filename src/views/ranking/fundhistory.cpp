#include "views/ranking/fundhistory.h"

#include "grid/uilog.h"
#include "platform/analysistables.h"
#include "platform/memdatabase.h"
#include "platform/memquery.h"

#include <QVBoxLayout>

#include <array>
#include <exception>

namespace tamso {

std::vector<PeriodChartPoint> readFundHistory(MemDatabase& db, qint32 smID) {
    MemQuery query(&db);
    query.setSql(QStringLiteral("select ReportDate, CurSum, StockCount from T_smPeriod where "
                                "smID = :fund order by ReportDate"));
    query.setParam(u"fund", smID);
    query.open();
    std::vector<PeriodChartPoint> points;
    for (query.first(); !query.eof(); query.next())
        points.push_back({query.fieldAsInt(u"ReportDate"), query.fieldAsDouble(u"CurSum"),
                          query.fieldAsInt(u"StockCount")});
    query.close();
    return points;
}

FundHistoryWindow::FundHistoryWindow(const ViewContext& context, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , m_chart(new PeriodChart(this)) {
    setObjectName(QStringLiteral("fundHistoryWindow"));
    setModal(false);
    resize(640, 320);
    m_chart->setObjectName(QStringLiteral("fundHistoryChart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_chart);
}

void FundHistoryWindow::showFund(qint32 smID, const QString& name) {
    setWindowTitle(QStringLiteral("历史走势 - ") + name);
    const std::array tables = {kHoldingPeriodTable};
    loadViewTables(m_context.db, m_context.dataDir, tables);
    std::vector<PeriodChartPoint> points;
    if (!m_context.db.hasTable(u"T_smPeriod")) {
        m_chart->setEmptyText(QStringLiteral("没有私募历史数据，请进行盘后数据下载！"));
    } else {
        m_chart->setEmptyText(QStringLiteral("没有该私募的历史数据"));
        try {
            points = readFundHistory(m_context.db, smID);
        } catch (const std::exception& error) {
            qCWarning(lcUi) << "history of fund" << smID << "not read:" << error.what();
            m_chart->setEmptyText(QStringLiteral("历史数据无法读取"));
        }
    }
    m_chart->setSeries(std::move(points), QStringLiteral("持股市值"), QStringLiteral("持股只数"));
}

} // namespace tamso
