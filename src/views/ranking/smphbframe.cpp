/*
 * Drives the fund ranking frame. MyShow loads the tables, prepares the queries and grid headers,
 * then starts Timer1, whose tick fills the ranking list from Qry_smPHB under the progress dialog.
 * Clicking a list row builds that fund's profile from the summary kept for the row in m_listed,
 * then writes it into the labels, bars and both holdings grids. A search sets a name filter on the
 * same query and refills. m_filling, m_searchPending and m_rowFailed coordinate a fill with
 * searches and ticks that arrive while it processes events. The dialog's Tag tells a cancelled
 * fill from one that ran to its end.
 */
#include "views/ranking/smphbframe.h"

#include "data/valueformat.h"
#include "grid/gridview.h"
#include "grid/progressdialog.h"
#include "grid/progressloop.h"
#include "grid/resultgrid.h"
#include "views/ranking/barshape.h"
#include "views/ranking/fundprofilebuilder.h"
#include "views/ranking/limitedsplitter.h"
#include "views/ranking/rankingcolors.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include <exception>

namespace tamso {

TSMPHBFrame::TSMPHBFrame(const ViewContext& context, QWidget* parent)
    : DataView(parent)
    , m_context(context)
    , m_queries(&context.db)
    , m_painterOptions(RankingPainterOptions()) {
    setObjectName(QStringLiteral("SMPHBFrame"));
    BuildLayout();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer is stopped on its first tick, so it triggers one fill.
    InitDeferredLoadTimer(*Timer1);
    connect(Timer1, &QTimer::timeout, this, &TSMPHBFrame::Timer1Timer);

    ProgressDialog1 = new ProgressDialog(this);
    ProgressDialog1->setObjectName(QStringLiteral("ProgressDialog1"));
    ProgressDialog1->setCaption(QStringLiteral("数据处理进度"));
    // The loop reports 0 to 100 percent, and the close button can cancel it.
    ProgressDialog1->setShowPercent(true);
    ProgressDialog1->setShowCloseButton(true);
    ProgressDialog1->setMinValue(0);
    ProgressDialog1->setMaxValue(100);
    connect(ProgressDialog1, &ProgressDialog::OnShow, this, &TSMPHBFrame::ProgressDialog1Show);
    connect(ProgressDialog1, &ProgressDialog::OnCancel, this, &TSMPHBFrame::ProgressDialog1Cancel);
}

TSMPHBFrame::~TSMPHBFrame() = default;

ResultGrid& TSMPHBFrame::rankGrid() const {
    return StringGrid1->grid();
}

ResultGrid& TSMPHBFrame::nearGrid() const {
    return StringGrid2->grid();
}

ResultGrid& TSMPHBFrame::allGrid() const {
    return StringGrid3->grid();
}

void TSMPHBFrame::MyShow() {
    // Tables and queries are ready before the timer starts, so the deferred fill finds them
    // prepared.
    LoadRankingTables(m_context.db, m_context.dataDir);
    m_queries.prepare();

    rankGrid().setColCount(kRankListColumns);
    rankGrid().setHeaderCommaText(RankListHeader());
    nearGrid().setColCount(kHoldingColumns);
    nearGrid().setHeaderCommaText(NearHeader());
    allGrid().setColCount(kHoldingColumns);
    allGrid().setHeaderCommaText(AllHeader());

    Timer1->start();
}

void TSMPHBFrame::Timer1Timer() {
    Timer1->stop();
    // A search that started before the first tick is filling the list already.
    if (!m_filling)
        FillRankList();
}

void TSMPHBFrame::ClearListRows(int count) {
    // Rows of an earlier fill must not show while this fill has not reached them. One repaint
    // after the whole clear is enough.
    ResultGrid& grid = rankGrid();
    {
        // Blocking signals keeps each clearRow from triggering its own update. Row 0, the header,
        // is never cleared.
        const QSignalBlocker blocker(grid);
        for (int r = 1; r <= count; ++r)
            grid.clearRow(r);
    }
    StringGrid1->viewport()->update();
}

void TSMPHBFrame::FillRankList() {
    if (m_filling) {
        // Only the search and the first tick start a fill; neither runs inside one.
        return;
    }
    m_filling = true;
    m_rowFailed = false;
    MemQuery& query = m_queries.Qry_smPHB;
    // With no table or a failed open, count falls to 0 and the list shows the header only.
    int count = 0;
    try {
        if (!query.isOpen())
            query.open();
        query.first();
        count = query.recordCount();
    } catch (const std::exception&) {
        // No ranking table (file missing or damaged): an empty list.
        count = 0;
    }

    SysLabel1->clear();
    ResultGrid& grid = rankGrid();
    // m_listed is rebuilt row by row. StringGrid1Click relies on entry row - 1 belonging to grid
    // row row.
    m_listed.clear();
    m_listed.reserve(std::size_t(count));
    // One extra row holds the header, so 25 records give 26 rows.
    grid.setRowCount(count + 1);
    if (grid.RowCount() > 1)
        grid.setFixedRows(1);
    ClearListRows(count);

    // RunProgressLoop processes events, so the view may be destroyed during it. self turns null in
    // that case, and the code returns before touching members.
    const QPointer<TSMPHBFrame> self(this);
    ProgressLoopSource source;
    // These lambdas capture locals by reference and run only inside RunProgressLoop, while those
    // locals are alive. A failed row, a closed query or the end of records stops the loop.
    source.atEnd = [&] { return m_rowFailed || !query.isOpen() || query.eof(); };
    source.next = [&] { query.next(); };
    source.fillRow = [&](int row) {
        try {
            const MemRecord record = query.current();
            // The data date is taken from the first record that is read.
            if (SysLabel1->text().isEmpty())
                SysLabel1->setText(LatestDataText(record.asInt(u"DataTime")));
            const FundRow fundRow = MakeFundRow(record, row);
            FundSummary summary = ReadFundSummary(record);
            WriteFundRow(grid, row, fundRow);
            // The summary is stored only after its row is written. A failing record therefore adds
            // neither a row nor a summary.
            m_listed.push_back(std::move(summary));
        } catch (const std::exception&) {
            // A record that cannot be read ends the list there.
            m_rowFailed = true;
            return;
        }
        if (m_fillRowObserver)
            m_fillRowObserver(row);
    };
    RunProgressLoop(*ProgressDialog1, count, QStringLiteral("正在刷新界面数据..."), source);
    if (!self)
        return;

    const int filled = static_cast<int>(m_listed.size());
    // For example, count 50 with 20 filled and Tag 0 is a cancel. The same 20 with Tag 1 means a
    // record failed.
    const bool cancelled = filled < count && ProgressDialog1->Tag() == 0;
    // Rows the fill did not reach are not part of this list.
    if (filled < count)
        grid.setRowCount(filled + 1);
    // Cleared before the click handler and the pending search, so Button1Click can start its own
    // fill.
    m_filling = false;

    if (grid.RowCount() > 1) {
        StringGrid1->setFocus();
        StringGrid1Click();
    } else if (!cancelled) {
        Message(QStringLiteral("没有私募排行榜数据，请进行盘后数据下载！"),
                MessageIcon::Information);
    }

    // self is checked again because the message box may process events and delete the view.
    if (m_searchPending && self) {
        m_searchPending = false;
        Button1Click();
    }
}

void TSMPHBFrame::StringGrid1Click() {
    const int row = rankGrid().currentRow();
    // Any row outside the listed range, or whose column-0 object differs from the listed smID,
    // shows empty holdings instead of a profile.
    if (row < 1 || row > static_cast<int>(m_listed.size()) ||
        rankGrid().Objects(0, row) != m_listed[std::size_t(row - 1)].smID) {
        ShowHoldings(EmptyNearBlock(), EmptyAllBlock());
        return;
    }
    const FundProfileBuilder builder(m_queries, m_context.tables);
    ShowProfile(builder.build(m_listed[std::size_t(row - 1)], Clock::today()));
}

void TSMPHBFrame::ShowProfile(const FundProfile& profile) {
    StatusPanel1->setText(profile.title);
    TwoLabel1->setText(profile.twoLabel1);
    TwoLabel1->adjustSize();
    TwoLabel2->setText(profile.twoLabel2);
    TwoLabel2->adjustSize();
    TwoLabel3->setText(profile.twoLabel3);
    TwoLabel3->adjustSize();

    // All rows are hidden first, so a fund with fewer preference rows shows none left over from
    // the previous fund.
    HideLoveRows();
    for (std::size_t i = 0; i < profile.loveRows.size(); ++i)
        ShowLoveRow(static_cast<int>(i), profile.loveRows[i]);

    // Always four return bands, each with a bar width and a count text.
    for (std::size_t k = 0; k < 4; ++k) {
        Shape[k]->setBarWidth(profile.bands[k].barWidth);
        TZHBLabel[k]->setText(profile.bands[k].countText);
        TZHBLabel[k]->adjustSize();
    }
    StringGrid2->setVisible(true);
    ShowHoldings(profile.nearBlock, profile.allBlock);
}

void TSMPHBFrame::ShowHoldings(const HoldingBlock& nearBlock, const HoldingBlock& allBlock) {
    StatusPanel2->setText(nearBlock.caption);
    WriteHoldingRows(nearGrid(), nearBlock.rows);
    StatusPanel3->setText(allBlock.caption);
    WriteHoldingRows(allGrid(), allBlock.rows);
}

void TSMPHBFrame::HideLoveRows() {
    for (QLabel* label : LoveLabel)
        label->setVisible(false);
    for (BarShape* shape : LoveShape)
        shape->setVisible(false);
}

void TSMPHBFrame::ShowLoveRow(int index, const LoveRow& row) {
    // Indexes outside 0..3 are ignored. The count label sits at index + 4.
    if (index < 0 || index > 3)
        return;
    const auto i = std::size_t(index);
    LoveLabel[i]->setText(row.name);
    LoveLabel[i]->adjustSize();
    LoveLabel[i + 4]->setText(row.countText);
    LoveLabel[i + 4]->adjustSize();
    LoveShape[i]->setBarWidth(row.barWidth);
    LoveLabel[i]->setVisible(true);
    LoveLabel[i + 4]->setVisible(true);
    LoveShape[i]->setVisible(true);
}

void TSMPHBFrame::StringGrid1DrawCell(ResultGrid& grid, int col, int row, const QRect& rect,
                                      CellState state, QPainter& painter) {
    PaintResultCell(grid, col, row, rect, state, painter, m_painterOptions);
}

void TSMPHBFrame::Button1Click() {
    if (m_filling) {
        // The list is being filled: search once it is complete, with the text typed by then.
        m_searchPending = true;
        return;
    }
    MemQuery& query = m_queries.Qry_smPHB;
    const QString text = Edit1->text();
    try {
        if (!text.isEmpty()) {
            // The text is matched as it is typed: a literal, case-sensitive part of the name.
            query.setFilter([text](const MemRecord& record) {
                return record.asText(u"smName").contains(text);
            });
            query.setFiltered(true);
        } else {
            // Empty text clears the filter, so the search lists every fund.
            query.setFiltered(false);
        }
        if (!query.isOpen())
            query.open();
    } catch (const std::exception&) {
        // No ranking table: the fill below reports the empty list.
    }
    FillRankList();
    // The text is selected and refocused, so the next search can be typed straight over it.
    Edit1->selectAll();
    Edit1->setFocus();
}

void TSMPHBFrame::Edit1KeyPress(QChar key) {
    if (key.unicode() == 13)
        Button1Click();
}

void TSMPHBFrame::Splitter1CanResize(int& newSize, bool& accept) {
    // The move is accepted only when SplitterAcceptsSize approves the size against
    // kSplitter1MinSize.
    accept = SplitterAcceptsSize(newSize, kSplitter1MinSize);
}

void TSMPHBFrame::Splitter2CanResize(int& newSize, bool& accept) {
    accept = SplitterAcceptsSize(newSize, kSplitter2MinSize);
}

void TSMPHBFrame::ProgressDialog1Show() {
    // Tag 1 marks a running fill. Only a cancel sets it back to 0, which FillRankList reads as
    // cancelled.
    ProgressDialog1->setTag(1);
}

void TSMPHBFrame::ProgressDialog1Cancel() {
    ProgressDialog1->setTag(0);
}

void TSMPHBFrame::Message(const QString& text, MessageIcon icon) {
    // When a sink is set, it receives the message instead of a message box.
    if (m_messageSink) {
        m_messageSink(text, icon);
        return;
    }
    // The box is parented to the main window when the context has one, otherwise to this view.
    ShowMessage(m_context.mainWindow ? m_context.mainWindow : this, text, icon);
}

bool TSMPHBFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Both Return and the keypad Enter map to character 13. The base filter then still
        // receives the event.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            Edit1KeyPress(QChar(13));
    }
    return DataView::eventFilter(watched, event);
}

} // namespace tamso
