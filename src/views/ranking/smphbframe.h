#pragma once

#include "grid/cellpaint.h"
#include "shell/dataview.h"
#include "shell/messagebox.h"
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
class ResultGrid;

// The private-fund ranking view (排行榜): the ranking list on the left, the profile of the
// selected fund on the right (title, preference and return bars, summary figures, recent
// holdings and full record), a search by fund name above.
//
// The list fill runs under the progress dialog and processes events once per row. Meanwhile:
// - a click on the list shows that row's fund at once when the row is filled already: the
//   profile reads the fund from the rows listed so far, never through the list's query;
// - a search (Button1, Enter in Edit1) waits until the fill ends and then runs with the text in
//   Edit1 at that time;
// - the deferred first load does not start a second fill.
// A fill that is cancelled keeps only the rows it reached.
class TSMPHBFrame : public DataView {
    Q_OBJECT
public:
    // Where the view's messages go; tests capture them instead of showing a modal box.
    using MessageSink = std::function<void(const QString& text, MessageIcon icon)>;

    TSMPHBFrame(const ViewContext& context, QWidget* parent = nullptr);
    ~TSMPHBFrame() override;

    // Loads the four table files, prepares the six queries and the grid headers, arms Timer1.
    void MyShow() override;

    void Timer1Timer();
    void FillRankList();
    void StringGrid1Click();
    void StringGrid1DrawCell(ResultGrid& grid, int col, int row, const QRect& rect, CellState state,
                             QPainter& painter);
    void Button1Click();
    // Enter (character 13) runs the search; the key itself is passed on.
    void Edit1KeyPress(QChar key);
    void Splitter1CanResize(int& newSize, bool& accept);
    void Splitter2CanResize(int& newSize, bool& accept);
    void ProgressDialog1Show();
    void ProgressDialog1Cancel();
    void HideLoveRows();
    void ShowLoveRow(int index, const LoveRow& row);

    void setMessageSink(MessageSink sink) { m_messageSink = std::move(sink); }
    // Called after each list row is filled (row 1, 2, ...), inside the fill.
    void setFillRowObserver(std::function<void(int row)> observer) {
        m_fillRowObserver = std::move(observer);
    }
    bool isFilling() const { return m_filling; }
    // Funds of the rows the last fill listed, row 1 first.
    const std::vector<FundSummary>& listedFunds() const { return m_listed; }
    RankingQueries& queries() { return m_queries; }
    ResultGrid& rankGrid() const;
    ResultGrid& nearGrid() const;
    ResultGrid& allGrid() const;
    ProgressDialog& progressDialog() const { return *ProgressDialog1; }

    static constexpr int kSplitter2MinSize = 120;
    static constexpr int kSplitter1MinSize = 60;
    static constexpr int kProfilePanelWidth = 439;
    static constexpr int kFullRecordHeight = 179;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildLayout();
    QWidget* BuildSearchBar();
    QWidget* BuildProfilePanel();
    QWidget* BuildHoldingsPanels();
    void PlaceSplitters();
    void ShowProfile(const FundProfile& profile);
    void ShowHoldings(const HoldingBlock& nearBlock, const HoldingBlock& allBlock);
    void ClearListRows(int count);
    void Message(const QString& text, MessageIcon icon);

    ViewContext m_context;
    RankingQueries m_queries;
    CellPainterOptions m_painterOptions;
    MessageSink m_messageSink;
    std::function<void(int)> m_fillRowObserver;
    std::vector<FundSummary> m_listed;
    bool m_filling = false;
    bool m_searchPending = false;
    bool m_rowFailed = false;
    bool m_splittersPlaced = false;

    QWidget* bsSkinToolBar1 = nullptr;
    QLabel* bsSkinStdLabel1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* SysLabel1 = nullptr;
    LimitedSplitter* Splitter2 = nullptr;
    QWidget* bsSkinPanel1 = nullptr;
    GridView* StringGrid1 = nullptr;
    QWidget* bsSkinPanel2 = nullptr;
    QWidget* bsSkinPanel3 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QLabel* bsSkinStdLabel4 = nullptr;
    QLabel* bsSkinStdLabel5 = nullptr;
    std::array<QLabel*, 8> LoveLabel{};   // LoveLabel1..8: names 1-4, counts 5-8
    std::array<BarShape*, 4> LoveShape{}; // LoveShape1..4
    std::array<QLabel*, 4> BandLabel{};   // bsSkinStdLabel6..9
    std::array<BarShape*, 4> Shape{};     // Shape1..4
    std::array<QLabel*, 4> TZHBLabel{};   // TZHBLabel5..8
    QLabel* TwoLabel1 = nullptr;
    QLabel* TwoLabel2 = nullptr;
    QLabel* TwoLabel3 = nullptr;
    LimitedSplitter* Splitter1 = nullptr;
    QWidget* bsSkinPanel4 = nullptr;
    QLabel* StatusPanel2 = nullptr;
    GridView* StringGrid2 = nullptr;
    QWidget* bsSkinPanel5 = nullptr;
    QLabel* StatusPanel3 = nullptr;
    GridView* StringGrid3 = nullptr;
    QTimer* Timer1 = nullptr;
    ProgressDialog* ProgressDialog1 = nullptr;
};

} // namespace tamso
