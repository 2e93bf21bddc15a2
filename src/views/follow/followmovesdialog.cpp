/*
 * Shows the moves of the followed funds in a non-modal dialog, either on the user's request or by
 * itself at start. readMoves loads the history tables and reads the moves, and openDialog builds a
 * FollowMovesDialog that deletes itself when closed. Both entry points read the followed names
 * from one FollowStore made by sharedFollowStore. The start path records the data date it showed
 * in that store, so the same data does not open the dialog again.
 */
#include "views/follow/followmovesdialog.h"

#include "data/fileerror.h"
#include "data/followfile.h"
#include "data/reportperiod.h"
#include "grid/gridview.h"
#include "grid/messagebox.h"
#include "grid/resultgrid.h"
#include "grid/uilog.h"
#include "platform/analysistables.h"
#include "platform/memdatabase.h"
#include "views/follow/followedmoves.h"

#include <QLabel>
#include <QVBoxLayout>

#include <array>
#include <memory>

namespace tamso {

namespace {

constexpr std::array<AnalysisTable, 2> kMovesTables = {kFundRankTable, kHoldingHistoryTable};

// An absent T_smHist or any exception from reading becomes nullopt, so callers treat both as "no
// history data"; a reading error is also logged.
std::optional<FollowedMoves> readMoves(const ViewContext& context) {
    loadViewTables(context.db, context.dataDir, kMovesTables);
    if (!context.db.hasTable(u"T_smHist"))
        return std::nullopt;
    try {
        return readFollowedMoves(context.db, context.tables, sharedFollowStore().state().funds);
    } catch (const std::exception& error) {
        qCWarning(lcUi) << "moves of followed funds not read:" << error.what();
        return std::nullopt;
    }
}

void openDialog(const ViewContext& context, const FollowedMoves& moves) {
    // Parented to the main window and deleted on close, so nothing here keeps the pointer.
    auto* dialog = new FollowMovesDialog(context.tables, moves, context.mainWindow);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
}

} // namespace

// The store is made and loaded on the first call and lives for the rest of the process. The load's
// problem text is handed out once, to the first caller that passes problem; later callers never
// see it.
FollowStore& sharedFollowStore(QString* problem) {
    static std::unique_ptr<FollowStore> store;
    static QString firstProblem;
    static bool reported = false;
    if (!store) {
        store = std::make_unique<FollowStore>(FollowStore::defaultFileName());
        firstProblem = store->load();
    }
    if (problem && !reported) {
        *problem = firstProblem;
        reported = true;
    }
    return *store;
}

FollowMovesDialog::FollowMovesDialog(const ReferenceTables& tables, const FollowedMoves& moves,
                                     QWidget* parent)
    : QDialog(parent)
    , m_list(new GridView(this)) {
    setObjectName(QStringLiteral("followMovesDialog"));
    setWindowTitle(followedMovesTitle(moves.reportDate));
    setModal(false);
    resize(720, 420);
    m_list->setObjectName(QStringLiteral("moveList"));
    m_list->setHeaderAlwaysFixed(true);
    m_list->setUserColumnSizing(true);
    m_list->setColumnSorting(true);
    CellPainterOptions options;
    options.style = followedMoveCellStyle;
    m_list->setDrawCell(resultCellPainter(options));
    ResultGrid& grid = m_list->grid();
    grid.setColCount(kFollowedMovesColumns);
    grid.setHeaderCommaText(kFollowedMovesHeader);
    resetGrid(grid, int(moves.moves.size()));
    // Row 0 holds the header, so moves fill rows 1 to n and column 0 shows the row number.
    int r = 1;
    for (const FundMove& move : moves.moves) {
        grid.setCell(0, r, QString::number(r));
        const std::array<QString, 6> cells = followedMoveCells(move, tables);
        for (int c = 0; c < 6; ++c)
            grid.setCell(c + 1, r, cells[std::size_t(c)]);
        ++r;
    }
    // Widens the fund name column (1) and the share change column (5).
    grid.setColWidth(1, 120);
    grid.setColWidth(5, 110);
    auto* caption = new QLabel(followedMovesTitle(moves.reportDate), this);
    auto* note = new QLabel(QString::fromUtf16(kShareChangeNote), this);
    note->setObjectName(QStringLiteral("shareChangeNote"));
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(note);
    layout->addWidget(m_list, 1);
}

void showFollowedMoves(const ViewContext& context) {
    if (sharedFollowStore().state().funds.isEmpty()) {
        showMessageBox(
            context.mainWindow,
            QStringLiteral("还没有关注的私募。在排行榜中选中私募，按 Ctrl+D 或用右键菜单“关注”。"),
            MessageIcon::Information);
        return;
    }
    // A read failure and an absent history table both end in the same message asking the user to
    // download data.
    const std::optional<FollowedMoves> moves = readMoves(context);
    if (!moves) {
        showMessageBox(context.mainWindow,
                       QStringLiteral("没有私募持股历史数据，请进行盘后数据下载！"),
                       MessageIcon::Information);
        return;
    }
    if (moves->moves.empty()) {
        showMessageBox(
            context.mainWindow,
            QStringLiteral("关注的私募在%1没有动向。").arg(reportPeriodText(moves->reportDate)),
            MessageIcon::Information);
        return;
    }
    openDialog(context, *moves);
}

void showFollowedMovesAtStart(const ViewContext& context) {
    QString problem;
    FollowStore& store = sharedFollowStore(&problem);
    // A problem loading the follow file is shown before the checks below, even when nothing else
    // is shown at start.
    if (!problem.isEmpty())
        showMessageBox(context.mainWindow, problem, MessageIcon::Error);
    if (store.state().funds.isEmpty())
        return;
    const std::optional<FollowedMoves> moves = readMoves(context);
    // Unlike the button path, every reason not to show the moves returns silently here.
    if (!moves)
        return;
    qint32 dataTime = 0;
    try {
        dataTime = loadedDataTime(context.db);
    } catch (const std::exception& error) {
        qCWarning(lcUi) << "data date not read:" << error.what();
        return;
    }
    if (!shouldShowMovesAtStart(dataTime, store.state().shownDataTime, *moves))
        return;
    openDialog(context, *moves);
    try {
        // Stored only after the dialog opens. A failed write is logged and not shown, so the same
        // data date may open the dialog again at the next start.
        store.setShownDataTime(dataTime);
    } catch (const FileWriteError& error) {
        qCWarning(lcUi) << "follow file not written:" << error.what();
    }
}

} // namespace tamso

#include "moc_followmovesdialog.cpp"
