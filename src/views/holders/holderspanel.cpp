/*
 * Builds the holders dialog for one stock and wires it to the rest of the window. showStock loads
 * the holder tables, reads the stock's holders and hands them to showHolders. showHolders fills
 * the title, the state line, the grid and the period chart, and records each row's smID in
 * m_rowFunds and the stock in m_codeId. Later clicks read those two fields: a chosen chart period
 * opens the quarter dialog for m_codeId, and an activated row emits fundActivated, which the
 * constructor routes to the ranking view. The size is restored from the size file on construction
 * and written back when the panel is hidden or destroyed while shown.
 */
#include "views/holders/holderspanel.h"

#include "data/referencetables.h"
#include "data/reportperiod.h"
#include "grid/gridview.h"
#include "grid/periodchart.h"
#include "grid/resultgrid.h"
#include "grid/uilog.h"
#include "platform/analysistables.h"
#include "platform/memdatabase.h"
#include "views/holders/periodholdingsdialog.h"
#include "views/holders/stockholders.h"

#include <QHideEvent>
#include <QLabel>
#include <QMetaObject>
#include <QScreen>
#include <QVBoxLayout>

#include <array>
#include <exception>

namespace tamso {

namespace {

// Handed to loadViewTables on every showStock call, ahead of the check for T_smHist and the read.
constexpr std::array<AnalysisTable, 3> kHolderTables = {kHoldingHistoryTable, kRecentHoldingsTable,
                                                        kOperationRecordTable};

// Both steps go by name at run time: invokeMethod returns false when the object has no such
// invokable, and that is logged. The ranking view is looked up by object name anywhere below the
// main window, and only after openRanking has run.
void showFundInRanking(QWidget* mainWindow, const QString& name) {
    // The panel sits below the shell and the ranking view: it reaches them by their slots.
    if (!QMetaObject::invokeMethod(mainWindow, "openRanking")) {
        qCWarning(lcUi) << "holders panel: the main window cannot open the ranking view";
        return;
    }
    QObject* ranking = mainWindow->findChild<QObject*>(QStringLiteral("rankingView"));
    if (!ranking || !QMetaObject::invokeMethod(ranking, "showFundByName", Q_ARG(QString, name)))
        qCWarning(lcUi) << "holders panel: the ranking view cannot show" << name;
}

} // namespace

HoldersPanel::HoldersPanel(const ViewContext& context, QWidget* parent, QString sizeFileName)
    : QDialog(parent)
    , m_context(context)
    , m_sizeFileName(std::move(sizeFileName))
    , m_title(new QLabel(this))
    , m_state(new QLabel(this))
    , m_list(new GridView(this))
    , m_chart(new PeriodChart(this)) {
    setObjectName(QStringLiteral("holdersPanel"));
    setWindowTitle(QStringLiteral("持股私募"));
    setModal(false);
    // screen() can be null before the dialog is placed; restore then gets an empty QSize for the
    // available area, and kDefaultSize is the size used when nothing is stored.
    const QScreen* shownOn = screen();
    resize(PanelSizeFile(m_sizeFileName)
               .restore(QStringLiteral("HoldersPanel"),
                        shownOn ? shownOn->availableGeometry().size() : QSize(), kDefaultSize));
    m_title->setObjectName(QStringLiteral("holdersTitle"));
    m_state->setObjectName(QStringLiteral("holdersState"));
    m_list->setObjectName(QStringLiteral("holderList"));
    m_chart->setObjectName(QStringLiteral("holderChart"));
    m_list->setHeaderAlwaysFixed(true);
    m_list->setUserColumnSizing(true);
    m_list->setColumnSorting(true);
    CellPainterOptions options;
    options.style = stockHolderCellStyle;
    m_list->setDrawCell(resultCellPainter(options));
    ResultGrid& grid = m_list->grid();
    // Column 0 takes the running number and columns 1 to 6 take the six cells of stockHolderCells,
    // which is why showHolders writes at c + 1.
    grid.setColCount(kStockHolderColumns);
    grid.setHeaderCommaText(kStockHolderHeader);
    resetGrid(grid, 0);
    // Column 0 keeps its own width; column 1, the fund name that activateFund reads, gets 120 and
    // the rest get 86.
    for (int c = 1; c < kStockHolderColumns; ++c)
        grid.setColWidth(c, c == 1 ? 120 : 86);
    m_chart->setEmptyText(QStringLiteral("没有私募持股历史"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_state);
    layout->addWidget(m_list, 3);
    layout->addWidget(m_chart, 2);
    // rowActivated gives a grid row with the header at 0, the same numbering that activateFund and
    // fundOfRow use to index m_rowFunds.
    connect(m_list, &GridView::rowActivated, this, &HoldersPanel::activateFund);
    // m_codeId stays -1 until a stock is shown and the index is checked against the points on the
    // chart, so a click on an empty chart opens nothing; otherwise the quarter dialog opens on
    // that point's report date.
    connect(m_chart, &PeriodChart::periodActivated, this, [this](int index) {
        const auto& points = m_chart->points();
        if (m_codeId >= 0 && index >= 0 && index < int(points.size()))
            openStockPeriod(m_context, m_codeId, points[std::size_t(index)].reportDate);
    });
    // Only the fund's name is passed on to the ranking view; the smID carried by the signal is not
    // used here.
    connect(this, &HoldersPanel::fundActivated, this,
            [this](qint32, const QString& name) { showFundInRanking(m_context.mainWindow, name); });
}

HoldersPanel::~HoldersPanel() {
    // Closing the main window ends the panel without hiding it first.
    if (isVisible())
        keepSize();
}

// Only hides the program asks for, such as close() or Esc, store the size. A spontaneous hide from
// the window system, as when the window is minimised, leaves the stored size alone.
void HoldersPanel::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        keepSize();
}

void HoldersPanel::keepSize() const {
    // A failure is logged by the store; the panel then opens at its default size next time.
    PanelSizeFile(m_sizeFileName).store(QStringLiteral("HoldersPanel"), size());
}

// Both fallbacks first call showHolders with an empty StockHolders, so the title, list and chart
// are cleared and m_codeId is set. They then overwrite the state line that showHolders has just
// written, which is why the order matters.
void HoldersPanel::showStock(qint32 codeId) {
    loadViewTables(m_context.db, m_context.dataDir, kHolderTables);
    if (!m_context.db.hasTable(u"T_smHist")) {
        showHolders(codeId, StockHolders{});
        m_state->setText(QStringLiteral("没有私募持股历史数据，请进行盘后数据下载！"));
        return;
    }
    try {
        showHolders(codeId, readStockHolders(m_context.db, m_context.tables, codeId));
    } catch (const std::exception& error) {
        qCWarning(lcUi) << "holders of stock" << codeId << "not read:" << error.what();
        showHolders(codeId, StockHolders{});
        m_state->setText(QStringLiteral("持股数据无法读取：") + QString::fromUtf8(error.what()));
    }
}

// m_rowFunds is rebuilt with a 0 at index 0 for the header row, so entry r is the smID of grid row
// r. With three holders it ends as {0, a, b, c}, and grid rows 1 to 3 read 1, 2, 3 in column 0.
void HoldersPanel::showHolders(qint32 codeId, const StockHolders& holders) {
    m_codeId = codeId;
    const QString stock = codeRecordCode(m_context.tables.codeRecord(codeId)) + u' ' +
                          m_context.tables.stockName(codeId);
    setWindowTitle(QStringLiteral("持股私募 - ") + stock);
    // The period of the list shown; with no holder the state line names the data's period.
    m_title->setText(stock + (!holders.holders.empty() ? QStringLiteral("  报告期：") +
                                                             reportPeriodText(holders.reportDate)
                                                       : QString()));
    m_state->setText(stockHoldersStateText(holders));
    ResultGrid& grid = m_list->grid();
    resetGrid(grid, int(holders.holders.size()));
    m_rowFunds.assign(1, 0);
    int r = 1;
    for (const StockHolder& holder : holders.holders) {
        const std::array<QString, 6> cells = stockHolderCells(holder);
        grid.setCell(0, r, QString::number(r));
        for (int c = 0; c < 6; ++c)
            grid.setCell(c + 1, r, cells[std::size_t(c)]);
        m_rowFunds.push_back(holder.smID);
        ++r;
    }
    grid.setCurrentRow(1);
    // The chart keeps the history's order, one point per report date, carrying the total value and
    // the number of funds.
    std::vector<PeriodChartPoint> points;
    for (const StockHolderPeriod& period : holders.history)
        points.push_back({period.reportDate, period.totalValue, period.fundCount});
    m_chart->setSeries(std::move(points), QStringLiteral("私募持股总市值"),
                       QStringLiteral("私募家数"));
}

QString HoldersPanel::stateText() const {
    return m_state->text();
}

// Row 0 is the header, and rows outside the list have no fund: both give 0, as does a negative
// row.
qint32 HoldersPanel::fundOfRow(int row) const {
    return row > 0 && row < int(m_rowFunds.size()) ? m_rowFunds[std::size_t(row)] : 0;
}

// A row outside either the grid or m_rowFunds is ignored; the name sent is the text in column 1 of
// that row as the grid holds it now.
void HoldersPanel::activateFund(int row) {
    const qint32 smID = fundOfRow(row);
    if (row < 1 || row >= m_list->grid().rowCount() || row >= int(m_rowFunds.size()))
        return;
    emit fundActivated(smID, m_list->grid().cell(1, row));
}

// The panel is looked up among the main window's direct children by object name, so every call
// reuses the one built first; with no main window, a new parentless panel is built on each call.
// Qt::Window makes the child its own top-level window. showStock runs before show, so the panel
// appears with the new stock already filled in.
HoldersPanel* openStockHolders(const ViewContext& context, qint32 codeId) {
    QWidget* owner = context.mainWindow;
    auto* panel = owner ? owner->findChild<HoldersPanel*>(QStringLiteral("holdersPanel"),
                                                          Qt::FindDirectChildrenOnly)
                        : nullptr;
    if (!panel) {
        panel = new HoldersPanel(context, owner);
        panel->setWindowFlag(Qt::Window);
    }
    panel->showStock(codeId);
    panel->show();
    panel->raise();
    panel->activateWindow();
    return panel;
}

} // namespace tamso

#include "moc_holderspanel.cpp"
