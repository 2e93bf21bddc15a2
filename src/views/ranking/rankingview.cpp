#include "views/ranking/rankingview.h"

#include "data/referencetables.h"
#include "data/valueformat.h"
#include "grid/gridview.h"
#include "grid/periodchart.h"
#include "grid/progressdialog.h"
#include "grid/progressloop.h"
#include "grid/resultgrid.h"
#include "grid/uilog.h"
#include "platform/analysistables.h"
#include "views/follow/followmovesdialog.h"
#include "views/holders/periodholdingsdialog.h"
#include "views/ranking/barshape.h"
#include "views/ranking/fundhistory.h"
#include "views/ranking/fundlocator.h"
#include "views/ranking/fundprofilebuilder.h"
#include "views/ranking/limitedsplitter.h"
#include "views/ranking/rankingcolors.h"
#include "views/ranking/rankingfollow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include <array>
#include <exception>

namespace tamso {

RankingView::RankingView(const ViewContext& context, QWidget* parent)
    : DataView(context, parent)
    , m_queries(&context.db)
    , m_painterOptions(rankingPainterOptions()) {
    setObjectName(QStringLiteral("rankingView"));
    buildLayout();
    m_painterOptions.markBefore = [this](const ResultGrid& grid, int col, int row) {
        return m_follow->markOf(grid, col, row);
    };

    m_progress = new ProgressDialog(this);
    m_progress->setObjectName(QStringLiteral("fillProgress"));
    // The dialog's defaults give the caption, the percentage and the 0..100 range.
    m_progress->setCloseButtonVisible(true);
    clearProfile();
    connect(m_historyChart, &PeriodChart::periodActivated, this, &RankingView::openHistoryPeriod);
}

void RankingView::openHistoryPeriod(int index) {
    const int row = rankGrid().currentRow();
    const auto& points = m_historyChart->points();
    if (m_stopped || index < 0 || index >= int(points.size()) || row < 1 ||
        row > static_cast<int>(m_listed.size()))
        return;
    const qint32 smID = m_listed[std::size_t(row - 1)].smID;
    openFundPeriod(context(), smID, fundNameOfCell(rankGrid().cell(1, row)),
                   points[std::size_t(index)].reportDate);
}

RankingView::~RankingView() = default;

ResultGrid& RankingView::rankGrid() const {
    return m_rankList->grid();
}

ResultGrid& RankingView::recentHoldingsGrid() const {
    return m_recentHoldingsGrid->grid();
}

ResultGrid& RankingView::fullRecordGrid() const {
    return m_fullRecordGrid->grid();
}

void RankingView::prepareFirstShow() {
    reportDataErrors(loadRankingTableReport(context().db, context().dataDir).errors);
    // The history chart's table is not one of the ranking's own: without it (older data, a
    // damaged file, logged by the load) the chart says so and the rest of the view works.
    const std::array historyTables = {kHoldingPeriodTable};
    loadViewTables(context().db, context().dataDir, historyTables);
    m_queries.prepare();

    rankGrid().setColCount(kRankListColumns);
    rankGrid().setHeaderCommaText(rankListHeader());
    recentHoldingsGrid().setColCount(kHoldingColumns);
    recentHoldingsGrid().setHeaderCommaText(recentHoldingsHeader());
    fullRecordGrid().setColCount(kHoldingColumns);
    fullRecordGrid().setHeaderCommaText(fullRecordHeader());

    armDeferredLoad();
}

void RankingView::stopWork() {
    DataView::stopWork();
    m_stopped = true;
    m_searchPending = false;
    if (m_progress->isShown())
        m_progress->close(); // the running fill sees a cancel at its next row
}

void RankingView::onDeferredLoad() {
    // A search that started before the first tick is filling the list already.
    if (!m_filling)
        fillRankList();
}

void RankingView::clearListRows(int count) {
    // Rows of an earlier fill must not show while this fill has not reached them.
    rankGrid().clearRows(1, count);
}

void RankingView::fillRankList() {
    if (m_filling || m_stopped) {
        // Only the search and the first tick start a fill; neither runs inside one.
        return;
    }
    m_filling = true;
    m_rowFailed = false;
    // The fill lets events run between rows: the rows show in fill order until it ends.
    m_rankList->setSortPaused(true);
    MemQuery& query = m_queries.rankList;
    int count = 0;
    try {
        if (!query.isOpen())
            query.open();
        query.first();
        count = query.recordCount();
    } catch (const std::exception& error) {
        qCWarning(lcUi) << "ranking list not read:" << error.what();
        // No ranking table (file missing or damaged): an empty list.
        count = 0;
    }

    const QPointer<RankingView> self(this);
    int filled = 0;
    bool partial = false;
    try {
        const ProgressLoopResult result = fillListRows(query, count);
        if (!self)
            return;
        filled = static_cast<int>(m_listed.size());
        partial = filled < count && (result.cancelled || m_rowFailed);
    } catch (const std::exception& error) {
        if (!self)
            return;
        qCWarning(lcUi) << "ranking list fill stopped:" << error.what();
        // The rows listed so far stay, and the list says it is partial.
        filled = static_cast<int>(m_listed.size());
        partial = true;
    }
    m_filling = false;
    m_rankList->setSortPaused(false);
    if (m_stopped) {
        // The window closed during the fill: its database is gone, no profile is read.
        clearProfile();
        return;
    }
    try {
        // Rows the fill did not reach are not part of this list.
        if (filled < count)
            rankGrid().setRowCount(filled + 1);
        if (partial)
            showFillStatus(partialListText(filled, count));
        if (rankGrid().rowCount() > 1) {
            m_rankList->setFocus();
            onFundSelected();
        } else if (!partial) {
            showMessage(emptyListMessage(), MessageIcon::Information);
        }
    } catch (const std::exception& error) {
        qCWarning(lcUi) << "ranking list not shown:" << error.what();
        clearProfile();
    }

    if (m_searchPending && self) {
        m_searchPending = false;
        search();
    }
    if (self)
        showPendingFund();
}

void RankingView::showFundByName(const QString& name) {
    if (m_stopped)
        return;
    m_pendingFund = name;
    // A fund that 只看关注 hides is shown all the same: the box is cleared where the user sees it.
    const bool hiddenByFollow = !m_follow->passes(name);
    if (hiddenByFollow) {
        const QSignalBlocker blocker(m_follow->onlyFollowedBox());
        m_follow->onlyFollowedBox()->setChecked(false);
    }
    if (!hiddenByFollow && (m_filling || deferredLoadTimer().isActive()))
        return;
    if (!m_searchEdit->text().isEmpty() || hiddenByFollow) {
        m_searchEdit->clear();
        // The list again without a filter; its fill (now, or after the running one) shows the
        // fund. The first load would only fill once more.
        deferredLoadTimer().stop();
        search();
        return;
    }
    showPendingFund();
}

void RankingView::showPendingFund() {
    if (m_pendingFund.isEmpty() || m_filling || m_searchPending)
        return;
    const QString name = std::exchange(m_pendingFund, {});
    const int row = listRowOfFund(m_listed, context().tables, name);
    if (row < 1 || row >= rankGrid().rowCount()) {
        // Asked for from elsewhere (the holders panel): say so rather than show another fund.
        showMessage(QStringLiteral("排行榜中没有私募“%1”").arg(name), MessageIcon::Information);
        return;
    }
    rankGrid().setCurrentRow(row);
    m_rankList->scrollTo(m_rankList->model()->index(m_rankList->viewRowOf(row), 0),
                         QAbstractItemView::PositionAtCenter);
    m_rankList->setFocus();
    onFundSelected();
}

ProgressLoopResult RankingView::fillListRows(MemQuery& query, int count) {
    m_dataDateLabel->clear();
    showFillStatus(QString());
    ResultGrid& grid = rankGrid();
    m_listed.clear();
    m_listed.reserve(std::size_t(count));
    grid.setRowCount(count + 1);
    if (grid.rowCount() > 1)
        grid.setFixedRows(1);
    clearListRows(count);
    // The new list starts at its first row; the fund shown before may no longer be listed.
    grid.setCurrentRow(1);
    clearProfile();

    ProgressLoopSource source;
    source.atEnd = [&] { return m_rowFailed || !query.isOpen() || query.eof(); };
    source.next = [&] { query.next(); };
    source.fillRow = [&](int row) {
        try {
            const MemRecord record = query.current();
            if (m_dataDateLabel->text().isEmpty())
                m_dataDateLabel->setText(latestDataText(record.asInt(u"DataTime")));
            const FundRow fundRow = makeFundRow(record, row);
            FundSummary summary = readFundSummary(record);
            writeFundRow(grid, row, fundRow);
            m_listed.push_back(std::move(summary));
        } catch (const std::exception& error) {
            qCWarning(lcUi) << "ranking row" << row << "not read:" << error.what();
            // A record that cannot be read ends the list there.
            m_rowFailed = true;
            return;
        }
        if (m_fillRowObserver)
            m_fillRowObserver(row);
    };
    return runProgressLoop(*m_progress, count, QStringLiteral("正在刷新界面数据..."), source);
}

void RankingView::onFundSelected() {
    if (m_stopped)
        return;
    const int row = rankGrid().currentRow();
    if (row < 1 || row > static_cast<int>(m_listed.size()) ||
        rankGrid().object(0, row) != m_listed[std::size_t(row - 1)].smID) {
        clearProfile();
        return;
    }
    try {
        const FundProfileBuilder builder(m_queries, context().tables);
        showProfile(builder.build(m_listed[std::size_t(row - 1)], Clock::today()));
        showFundHistoryChart(*m_historyChart,
                             fundHistoryChart(context().db, m_listed[std::size_t(row - 1)].smID));
    } catch (const std::exception& error) {
        qCWarning(lcUi) << "profile of ranking row" << row << "not shown:" << error.what();
        clearProfile();
    }
}

QString RankingView::emptyListMessage() {
    // Whether the ranking table itself holds funds decides which message is true.
    MemQuery& query = m_queries.rankList;
    const QString text = m_searchEdit->text();
    int total = 0;
    try {
        if (query.isOpen()) {
            const bool filtered = query.isFiltered();
            query.setFiltered(false);
            total = query.recordCount();
            query.setFiltered(filtered);
        }
    } catch (const std::exception& error) {
        qCWarning(lcUi) << "ranking list not counted:" << error.what();
    }
    if (total > 0 && m_follow->onlyFollowed())
        return QStringLiteral("没有关注的私募：在列表中选中私募，按 Ctrl+D 或用右键菜单“关注”");
    if (total > 0 && !text.isEmpty())
        return QStringLiteral("没有找到名称含“%1”的私募").arg(text);
    return QStringLiteral("没有私募排行榜数据，请进行盘后数据下载！");
}

QString RankingView::partialListText(int filled, int count) {
    return QStringLiteral("列表未完整：已列出%1个私募，共%2个").arg(filled).arg(count);
}

void RankingView::showFillStatus(const QString& text) {
    m_fillStatusLabel->setText(text);
    m_fillStatusLabel->adjustSize();
    m_fillStatusLabel->setVisible(!text.isEmpty());
}

void RankingView::clearProfile() {
    m_profileTitle->setText(QStringLiteral("操作股票分析"));
    for (QLabel* label : {m_operatedStocksLabel, m_averageReturnLabel, m_totalReturnLabel,
                          m_bandCounts[0], m_bandCounts[1], m_bandCounts[2], m_bandCounts[3]})
        label->clear();
    hidePreferenceRows();
    for (BarShape* bar : m_bandBars) {
        bar->setBarWidth(0);
        bar->setVisible(false);
    }
    showHoldings(emptyRecentHoldings(), emptyFullRecord());
    showFundHistoryChart(*m_historyChart, noFundHistoryChart());
}

void RankingView::showProfile(const FundProfile& profile) {
    m_profileTitle->setText(profile.title);
    m_operatedStocksLabel->setText(profile.operatedStocks);
    m_operatedStocksLabel->adjustSize();
    m_averageReturnLabel->setText(profile.averageReturn);
    m_averageReturnLabel->adjustSize();
    m_totalReturnLabel->setText(profile.totalReturn);
    m_totalReturnLabel->adjustSize();

    hidePreferenceRows();
    for (std::size_t i = 0; i < profile.preferenceRows.size(); ++i)
        showPreferenceRow(static_cast<int>(i), profile.preferenceRows[i]);

    for (std::size_t k = 0; k < 4; ++k) {
        m_bandBars[k]->setBarWidth(profile.bands[k].barWidth);
        m_bandBars[k]->setVisible(true);
        m_bandCounts[k]->setText(profile.bands[k].countText);
        m_bandCounts[k]->adjustSize();
    }
    m_recentHoldingsGrid->setVisible(true);
    showHoldings(profile.recentHoldings, profile.fullRecord);
}

void RankingView::showHoldings(const HoldingBlock& recentHoldings, const HoldingBlock& fullRecord) {
    m_recentHoldingsCaption->setText(recentHoldings.caption);
    writeHoldingRows(recentHoldingsGrid(), recentHoldings.rows);
    m_fullRecordCaption->setText(fullRecord.caption);
    writeHoldingRows(fullRecordGrid(), fullRecord.rows);
}

void RankingView::hidePreferenceRows() {
    for (QLabel* label : m_preferenceLabels)
        label->setVisible(false);
    for (BarShape* shape : m_preferenceBars)
        shape->setVisible(false);
}

void RankingView::showPreferenceRow(int index, const PreferenceRow& row) {
    if (index < 0 || index > 3)
        return;
    const auto i = std::size_t(index);
    m_preferenceLabels[i]->setText(row.name);
    m_preferenceLabels[i]->adjustSize();
    m_preferenceLabels[i + 4]->setText(row.countText);
    m_preferenceLabels[i + 4]->adjustSize();
    m_preferenceBars[i]->setBarWidth(row.barWidth);
    m_preferenceLabels[i]->setVisible(true);
    m_preferenceLabels[i + 4]->setVisible(true);
    m_preferenceBars[i]->setVisible(true);
}

void RankingView::paintCell(ResultGrid& grid, int col, int row, const QRect& rect, CellState state,
                            QPainter& painter) {
    paintResultCell(grid, col, row, rect, state, painter, m_painterOptions);
}

void RankingView::search() {
    if (m_stopped)
        return;
    if (m_filling) {
        // The list is being filled: search once it is complete, with the text typed by then.
        m_searchPending = true;
        return;
    }
    MemQuery& query = m_queries.rankList;
    const QString text = m_searchEdit->text();
    try {
        if (!text.isEmpty() || m_follow->onlyFollowed()) {
            // The text is matched as it is typed: a literal, case-sensitive part of the name.
            query.setFilter([text, follow = m_follow](const MemRecord& record) {
                const QString name = record.asText(u"smName");
                return name.contains(text) && follow->passes(name);
            });
            query.setFiltered(true);
        } else {
            query.setFiltered(false);
        }
        if (!query.isOpen())
            query.open();
    } catch (const std::exception& error) {
        qCWarning(lcUi) << "ranking search not run:" << error.what();
        // No ranking table: the fill below reports the empty list.
    }
    fillRankList();
    m_searchEdit->selectAll();
    m_searchEdit->setFocus();
}

bool RankingView::acceptsFullRecordHeight(int newSize) const {
    return splitterAcceptsSize(newSize, kFullRecordMinHeight);
}

bool RankingView::acceptsProfileWidth(int newSize) const {
    return splitterAcceptsSize(newSize, kProfileMinWidth);
}

} // namespace tamso

#include "moc_rankingview.cpp"
