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

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <memory>

namespace tamso {

namespace {

constexpr std::array<AnalysisTable, 2> kMovesTables = {kFundRankTable, kHoldingHistoryTable};

std::optional<FollowedMoves> readMoves(const ViewContext& context) {
    loadViewTables(context.db, context.dataDir, kMovesTables);
    if (!context.db.hasTable(u"T_smHist"))
        return std::nullopt;
    const FollowState& state = sharedFollowStore().state();
    try {
        return readFollowedMoves(context.db, context.tables, state.funds, state.stocks,
                                 state.seenReportDate);
    } catch (const std::exception& error) {
        qCWarning(lcUi) << "moves of followed funds not read:" << error.what();
        return std::nullopt;
    }
}

void openDialog(const ViewContext& context, const FollowedMoves& moves) {
    auto* dialog =
        new FollowMovesDialog(context.tables, moves, sharedFollowStore(), context.mainWindow);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
}

// The user has now seen the moves up to the latest period.
void rememberSeen(qint32 reportDate) {
    try {
        sharedFollowStore().setSeenReportDate(reportDate);
    } catch (const FileWriteError& error) {
        qCWarning(lcUi) << "follow file not written:" << error.what();
    }
}

} // namespace

FollowMovesDialog::FollowMovesDialog(const ReferenceTables& tables, const FollowedMoves& moves,
                                     FollowStore& store, QWidget* parent)
    : QDialog(parent)
    , m_store(store)
    , m_list(new GridView(this))
    , m_missingBox(new QWidget(this))
    , m_missingList(new QListWidget(m_missingBox))
    , m_removeMissing(new QPushButton(QStringLiteral("取消关注所选"), m_missingBox)) {
    setObjectName(QStringLiteral("followMovesDialog"));
    setWindowTitle(followedMovesTitle(moves));
    setModal(false);
    resize(800, 460);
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
    int r = 1;
    for (const FundMove& move : moves.moves) {
        grid.setCell(0, r, QString::number(r));
        grid.setCell(1, r, reportPeriodText(move.reportDate));
        const std::array<QString, 6> cells = followedMoveCells(move, tables);
        for (int c = 0; c < 6; ++c)
            grid.setCell(c + 2, r, cells[std::size_t(c)]);
        ++r;
    }
    grid.setColWidth(1, 90);
    grid.setColWidth(2, 120);
    grid.setColWidth(6, 110);
    auto* caption = new QLabel(followedMovesTitle(moves), this);
    auto* note = new QLabel(QString::fromUtf16(kShareChangeNote), this);
    note->setObjectName(QStringLiteral("shareChangeNote"));
    note->setWordWrap(true);

    // Followed names the data no longer has: shown so the user can let them go.
    m_missingBox->setObjectName(QStringLiteral("missingBox"));
    m_missingList->setObjectName(QStringLiteral("missingList"));
    m_missingList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const QString& name : moves.missingFunds) {
        auto* item = new QListWidgetItem(missingFundText(name), m_missingList);
        item->setData(Qt::UserRole, name);
        item->setData(Qt::UserRole + 1, false);
    }
    for (const QString& code : moves.missingStocks) {
        auto* item = new QListWidgetItem(missingStockText(code), m_missingList);
        item->setData(Qt::UserRole, code);
        item->setData(Qt::UserRole + 1, true);
    }
    m_missingList->setMaximumHeight(90);
    m_removeMissing->setObjectName(QStringLiteral("removeMissingButton"));
    connect(m_removeMissing, &QPushButton::clicked, this, &FollowMovesDialog::removeChosenMissing);
    auto* missingLayout = new QVBoxLayout(m_missingBox);
    missingLayout->setContentsMargins(0, 0, 0, 0);
    missingLayout->addWidget(new QLabel(QStringLiteral("已不在数据中："), m_missingBox));
    auto* missingRow = new QHBoxLayout;
    missingRow->addWidget(m_missingList, 1);
    missingRow->addWidget(m_removeMissing, 0, Qt::AlignTop);
    missingLayout->addLayout(missingRow);
    m_missingBox->setVisible(m_missingList->count() > 0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(note);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_missingBox);
}

void FollowMovesDialog::removeChosenMissing() {
    QStringList funds;
    QStringList stocks;
    const QList<QListWidgetItem*> chosen = m_missingList->selectedItems();
    for (QListWidgetItem* item : chosen)
        (item->data(Qt::UserRole + 1).toBool() ? stocks : funds)
            .append(item->data(Qt::UserRole).toString());
    if (funds.isEmpty() && stocks.isEmpty())
        return;
    qDeleteAll(chosen);
    m_missingBox->setVisible(m_missingList->count() > 0);
    try {
        m_store.unfollow(funds, stocks);
    } catch (const FileWriteError& error) {
        qCWarning(lcUi) << "follow file not written:" << error.what();
        showMessageBox(
            this,
            QStringLiteral("关注列表无法保存（%1），本次运行中仍然有效。").arg(error.fileName()),
            MessageIcon::Error);
    }
}

void showFollowedMoves(const ViewContext& context) {
    const FollowState& state = sharedFollowStore().state();
    if (state.funds.isEmpty() && state.stocks.isEmpty()) {
        showMessageBox(context.mainWindow,
                       QStringLiteral("还没有关注的私募或股票。在排行榜中选中私募，或在股票列表中"
                                      "选中股票，按 Ctrl+D 或用右键菜单“关注”。"),
                       MessageIcon::Information);
        return;
    }
    const std::optional<FollowedMoves> moves = readMoves(context);
    if (!moves) {
        showMessageBox(context.mainWindow,
                       QStringLiteral("没有私募持股历史数据，请进行盘后数据下载！"),
                       MessageIcon::Information);
        return;
    }
    if (moves->moves.empty() && moves->missingFunds.isEmpty() && moves->missingStocks.isEmpty()) {
        showMessageBox(
            context.mainWindow,
            QStringLiteral("关注的私募和股票在%1没有动向。").arg(followedPeriodsText(*moves)),
            MessageIcon::Information);
        rememberSeen(moves->reportDate);
        return;
    }
    openDialog(context, *moves);
    rememberSeen(moves->reportDate);
}

void showFollowedMovesAtStart(const ViewContext& context) {
    QString problem;
    FollowStore& store = sharedFollowStore(&problem);
    if (!problem.isEmpty())
        showMessageBox(context.mainWindow, problem, MessageIcon::Error);
    if (store.state().funds.isEmpty() && store.state().stocks.isEmpty())
        return;
    const std::optional<FollowedMoves> moves = readMoves(context);
    if (!moves)
        return;
    qint32 dataTime = 0;
    try {
        dataTime = loadedDataTime(context.db);
    } catch (const std::exception& error) {
        qCWarning(lcUi) << "data date not read:" << error.what();
        return;
    }
    if (!shouldShowMovesAtStart(dataTime, store.state().shownDataTime, *moves,
                                store.state().seenReportDate))
        return;
    openDialog(context, *moves);
    try {
        store.setShownDataTime(dataTime);
    } catch (const FileWriteError& error) {
        qCWarning(lcUi) << "follow file not written:" << error.what();
    }
    rememberSeen(moves->reportDate);
}

} // namespace tamso

#include "moc_followmovesdialog.cpp"
