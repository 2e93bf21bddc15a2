/*
 * Shows one report period of T_smHist in a reused dialog, either as a fund's stocks or as a
 * stock's funds. openFundPeriod and openStockPeriod find or build the main window's one dialog,
 * ask it for a fund or a stock, then show and raise it. Each show call sets the title, resets the
 * columns for its kind and makes sure the history table is loaded. It then reads the rows through
 * the periodholdings functions and writes them after a running number. A missing table, or a read
 * that throws, leaves an empty list and puts the reason in the state line.
 */
#include "views/holders/periodholdingsdialog.h"

#include "data/referencetables.h"
#include "data/reportperiod.h"
#include "grid/gridview.h"
#include "grid/resultgrid.h"
#include "grid/uilog.h"
#include "platform/analysistables.h"
#include "platform/memdatabase.h"
#include "views/holders/holdersentry.h"
#include "views/holders/periodholdings.h"

#include <QLabel>
#include <QVBoxLayout>

#include <array>
#include <exception>

namespace tamso {

namespace {

constexpr std::array<AnalysisTable, 1> kPeriodTables = {kHoldingHistoryTable};

// N is the number of cells the cells function gives, and each row written has N + 1 texts with the
// running number first: writeRows<6> fills the 7 fund columns and writeRows<5> the 6 stock
// columns.
template <std::size_t N>
void writeRows(ResultGrid& grid, const std::vector<PeriodHolding>& rows,
               const std::function<std::array<QString, N>(const PeriodHolding&)>& cells) {
    resetGrid(grid, int(rows.size()));
    int r = 1;
    for (const PeriodHolding& row : rows) {
        std::array<QString, N + 1> texts;
        texts[0] = QString::number(r);
        const std::array<QString, N> rest = cells(row);
        std::copy(rest.begin(), rest.end(), texts.begin() + 1);
        grid.setRowTexts(r, texts);
        grid.setObject(0, r, 0);
        ++r;
    }
    grid.setCurrentRow(1);
}

// A fund's and a stock's quarter have other columns: the widths of the last list go.
void setColumns(ResultGrid& grid, int count, const char16_t* header) {
    grid.setColCount(count);
    grid.setHeaderCommaText(header);
    // Every column, the running number's included, goes back to the default width.
    for (int c = 0; c < count; ++c)
        grid.setColWidth(c, grid.defaultColWidth());
}

// Zero rows gives the no-record sentence instead of a count; otherwise the count and the unit
// follow 共, so 12 with 只股票 gives 共12只股票.
QString countText(std::size_t count, const QString& unit) {
    return count == 0 ? QStringLiteral("该季度没有持股记录。")
                      : QStringLiteral("共%1%2").arg(count).arg(unit);
}

} // namespace

PeriodHoldingsDialog::PeriodHoldingsDialog(const ViewContext& context, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , m_state(new QLabel(this))
    , m_list(new GridView(this)) {
    setObjectName(QStringLiteral("periodHoldingsDialog"));
    setModal(false);
    resize(680, 440);
    m_state->setObjectName(QStringLiteral("periodHoldingsState"));
    m_list->setObjectName(QStringLiteral("periodHoldingList"));
    m_list->setHeaderAlwaysFixed(true);
    m_list->setUserColumnSizing(true);
    m_list->setColumnSorting(true);
    CellPainterOptions options;
    options.style = periodHoldingCellStyle;
    m_list->setDrawCell(resultCellPainter(options));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_state);
    layout->addWidget(m_list, 1);
    // A stock row opens its holders, as in every stock list.
    openHoldersOnActivation(m_list, m_context);
}

QString PeriodHoldingsDialog::stateText() const {
    return m_state->text();
}

// loadViewTables is asked for the table on each call. When T_smHist is still absent, the list is
// emptied so the previous request's rows do not stay under the new title.
bool PeriodHoldingsDialog::historyLoaded() {
    loadViewTables(m_context.db, m_context.dataDir, kPeriodTables);
    if (m_context.db.hasTable(u"T_smHist"))
        return true;
    resetGrid(m_list->grid(), 0);
    m_state->setText(QStringLiteral("没有私募持股历史数据，请进行盘后数据下载！"));
    return false;
}

void PeriodHoldingsDialog::readFailed(const std::exception& error) {
    qCWarning(lcUi) << "quarter holdings not read:" << error.what();
    resetGrid(m_list->grid(), 0);
    m_state->setText(QStringLiteral("持股数据无法读取：") + QString::fromUtf8(error.what()));
}

// The title and columns are set before the table check, so an empty or failed list still carries
// this request's title and header.
void PeriodHoldingsDialog::showFund(qint32 smID, const QString& fundName, qint32 reportDate) {
    setWindowTitle(QStringLiteral("%1 %2持股").arg(fundName, reportPeriodText(reportDate)));
    ResultGrid& grid = m_list->grid();
    setColumns(grid, kFundPeriodColumns, kFundPeriodHeader);
    if (!historyLoaded())
        return;
    try {
        const std::vector<PeriodHolding> rows =
            readFundPeriodHoldings(m_context.db, smID, reportDate);
        const ReferenceTables& tables = m_context.tables;
        // fundPeriodCells gives code, name, shares, value, change in shares and the change's text,
        // in the order of kFundPeriodHeader after the running number.
        writeRows<6>(grid, rows,
                     [&tables](const PeriodHolding& row) { return fundPeriodCells(row, tables); });
        m_state->setText(countText(rows.size(), QStringLiteral("只股票")));
    } catch (const std::exception& error) {
        readFailed(error);
    }
}

// The stock's quarter has neither a code column nor a 股票名称 column; under the rule declared for
// stockOfGridRow, its rows name no stock for the holders panel.
void PeriodHoldingsDialog::showStock(qint32 codeId, qint32 reportDate) {
    const QString stock = codeRecordCode(m_context.tables.codeRecord(codeId)) + u' ' +
                          m_context.tables.stockName(codeId);
    setWindowTitle(QStringLiteral("%1 %2持股私募").arg(stock, reportPeriodText(reportDate)));
    ResultGrid& grid = m_list->grid();
    setColumns(grid, kStockPeriodColumns, kStockPeriodHeader);
    if (!historyLoaded())
        return;
    try {
        const std::vector<PeriodHolding> rows =
            readStockPeriodHolders(m_context.db, codeId, reportDate);
        const ReferenceTables& tables = m_context.tables;
        writeRows<5>(grid, rows,
                     [&tables](const PeriodHolding& row) { return stockPeriodCells(row, tables); });
        m_state->setText(countText(rows.size(), QStringLiteral("家私募")));
    } catch (const std::exception& error) {
        readFailed(error);
    }
}

namespace {

// Looked up by object name among the main window's direct children, so each open reuses one dialog
// and replaces what it showed; with no main window, a parentless dialog is built on each call.
// Qt::Window makes it its own top-level window while the main window owns it.
PeriodHoldingsDialog* windowDialog(const ViewContext& context) {
    QWidget* owner = context.mainWindow;
    auto* dialog = owner ? owner->findChild<PeriodHoldingsDialog*>(
                               QStringLiteral("periodHoldingsDialog"), Qt::FindDirectChildrenOnly)
                         : nullptr;
    if (!dialog) {
        dialog = new PeriodHoldingsDialog(context, owner);
        dialog->setWindowFlag(Qt::Window);
    }
    return dialog;
}

void present(PeriodHoldingsDialog* dialog) {
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace

// The rows are read before the dialog is shown, so it appears already filled.
PeriodHoldingsDialog* openFundPeriod(const ViewContext& context, qint32 smID,
                                     const QString& fundName, qint32 reportDate) {
    PeriodHoldingsDialog* dialog = windowDialog(context);
    dialog->showFund(smID, fundName, reportDate);
    present(dialog);
    return dialog;
}

PeriodHoldingsDialog* openStockPeriod(const ViewContext& context, qint32 codeId,
                                      qint32 reportDate) {
    PeriodHoldingsDialog* dialog = windowDialog(context);
    dialog->showStock(codeId, reportDate);
    present(dialog);
    return dialog;
}

} // namespace tamso

#include "moc_periodholdingsdialog.cpp"
