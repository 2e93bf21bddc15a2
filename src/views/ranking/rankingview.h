#pragma once

#include "grid/cellpaint.h"
#include "grid/dataview.h"
#include "grid/progressloop.h"
#include "views/ranking/fundprofile.h"
#include "views/ranking/fundrow.h"
#include "views/ranking/rankingqueries.h"

#include <array>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tamso {

class BarShape;
class GridView;
class LimitedSplitter;
class ProgressDialog;
class PeriodChart;
class RankingFollow;
class ResultGrid;

// The private-fund ranking view (排行榜): the ranking list on the left, the profile of the
// selected fund on the right (title, preference and return bars, summary figures, recent
// holdings and full record, and under them the chart of the fund's holdings per report period),
// a search by fund name above.
//
// The list fill runs under the progress dialog and processes events once per row. Meanwhile:
// - selecting a row shows that row's fund at once when the row is filled already: the profile
//   reads the fund from the rows listed so far, never through the list's query;
// - a search (the search button, Enter in the search box) waits until the fill ends and then
//   runs with the text in the search box at that time;
// - the deferred first load does not start a second fill.
// A fill that is cancelled keeps only the rows it reached.
class RankingView : public DataView {
    Q_OBJECT
public:
    RankingView(const ViewContext& context, QWidget* parent = nullptr);
    ~RankingView() override;

    // Loads the four table files, prepares the six queries and the grid headers, arms the
    // deferred first load (the list fill).
    void prepareFirstShow() override;
    // Cancels a running fill; the list then stays as far as it got, without a profile.
    void stopWork() override;

    void fillRankList();
    // Shows the profile of the fund in the current row of the list.
    void onFundSelected();
    void search();
    // Opens the current fund's holdings at period index of the history chart.
    void openHistoryPeriod(int index);
    // Makes the fund with this name the current row and shows its profile: a search filter is
    // cleared first and the row scrolled into view. Before the first fill (or during one) the
    // fund is shown when the fill ends.
    Q_INVOKABLE void showFundByName(const QString& name);
    // Whether a splitter drag may give the profile side, or the full-record panel, that size.
    bool acceptsProfileWidth(int newSize) const;
    bool acceptsFullRecordHeight(int newSize) const;

    // Called after each list row is filled (row 1, 2, ...), inside the fill.
    void setFillRowObserver(std::function<void(int row)> observer) {
        m_fillRowObserver = std::move(observer);
    }
    bool isFilling() const { return m_filling; }
    // Funds of the rows the last fill listed, row 1 first.
    const std::vector<FundSummary>& listedFunds() const { return m_listed; }
    RankingQueries& queries() { return m_queries; }
    ResultGrid& rankGrid() const;
    ResultGrid& recentHoldingsGrid() const;
    ResultGrid& fullRecordGrid() const;
    // The chart of the current fund's holdings value and number of stocks per report period.
    PeriodChart& historyChart() const { return *m_historyChart; }
    RankingFollow& follow() const { return *m_follow; }
    ProgressDialog& progressDialog() const { return *m_progress; }

    static constexpr int kProfileMinWidth = 120;
    static constexpr int kFullRecordMinHeight = 60;
    static constexpr int kProfilePanelWidth = 439;
    static constexpr int kFullRecordHeight = 179;
    // The history chart is at most this high and leaves the recent holdings
    // kRecentRoomBesideChart; in a smaller view it gives way first, and when that leaves it
    // kHistoryChartDragMinHeight or less it is hidden, so the grids keep their room. A drag
    // may not make it that small; after a drag the splitter shrinks it first, down to
    // kHistoryChartMinHeight.
    static constexpr int kHistoryChartHeight = 150;
    static constexpr int kRecentRoomBesideChart = 143;
    static constexpr int kHistoryChartMinHeight = 14;
    static constexpr int kHistoryChartDragMinHeight = 60;

protected:
    void onDeferredLoad() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void showPendingFund();
    // Lists the rows of the open list query under the progress dialog.
    ProgressLoopResult fillListRows(MemQuery& query, int count);
    QWidget* buildSearchBar();
    QWidget* buildProfilePanel();
    QWidget* buildHoldingsPanels();
    QWidget* buildHistoryArea();
    void placeSplitters();
    void placeHistorySplitters();
    // No fund selected: empty labels, no bars, empty holdings.
    void clearProfile();
    void showProfile(const FundProfile& profile);
    // The note beside the data date; empty hides it.
    void showFillStatus(const QString& text);
    // Why the list is empty: no matches for the search text, or no ranking data at all.
    QString emptyListMessage();
    static QString partialListText(int filled, int count);
    void showHoldings(const HoldingBlock& recentHoldings, const HoldingBlock& fullRecord);
    void clearListRows(int count);
    void hidePreferenceRows();
    void showPreferenceRow(int index, const PreferenceRow& row);
    void paintCell(ResultGrid& grid, int col, int row, const QRect& rect, CellState state,
                   QPainter& painter);

    RankingQueries m_queries;
    CellPainterOptions m_painterOptions;
    std::function<void(int)> m_fillRowObserver;
    bool m_stopped = false; // the window closed: no more fills, searches or profiles
    std::vector<FundSummary> m_listed;
    bool m_filling = false;
    bool m_searchPending = false;
    QString m_pendingFund; // shown when the running or coming fill ends
    bool m_rowFailed = false;
    bool m_splittersPlaced = false;
    bool m_historyMovedByUser = false;  // the history chart's handle was dragged
    bool m_holdingsMovedByUser = false; // the full record's handle was dragged

    QWidget* m_searchBar = nullptr;
    QLabel* m_searchCaption = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QPushButton* m_searchButton = nullptr;
    QLabel* m_dataDateLabel = nullptr;
    QLabel* m_fillStatusLabel = nullptr;
    LimitedSplitter* m_profileSplitter = nullptr;
    QWidget* m_listPanel = nullptr;
    GridView* m_rankList = nullptr;
    QWidget* m_profileSide = nullptr;
    QWidget* m_profilePanel = nullptr;
    QLabel* m_profileTitle = nullptr;
    QLabel* m_preferenceCaption = nullptr;
    QLabel* m_returnCaption = nullptr;
    std::array<QLabel*, 8> m_preferenceLabels{}; // sector names 0-3, stock counts 4-7
    std::array<BarShape*, 4> m_preferenceBars{};
    std::array<QLabel*, 4> m_bandCaptions{};
    std::array<BarShape*, 4> m_bandBars{};
    std::array<QLabel*, 4> m_bandCounts{};
    QLabel* m_operatedStocksLabel = nullptr;
    QLabel* m_averageReturnLabel = nullptr;
    QLabel* m_totalReturnLabel = nullptr;
    LimitedSplitter* m_holdingsSplitter = nullptr;
    QWidget* m_recentHoldingsPanel = nullptr;
    QLabel* m_recentHoldingsCaption = nullptr;
    GridView* m_recentHoldingsGrid = nullptr;
    QWidget* m_fullRecordPanel = nullptr;
    QLabel* m_fullRecordCaption = nullptr;
    GridView* m_fullRecordGrid = nullptr;
    LimitedSplitter* m_historySplitter = nullptr;
    QWidget* m_historyPanel = nullptr;
    PeriodChart* m_historyChart = nullptr;
    ProgressDialog* m_progress = nullptr;
    RankingFollow* m_follow = nullptr;
};

} // namespace tamso
