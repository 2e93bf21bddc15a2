// The view's controls, placed as the layout gives them (positions in pixels inside their panel).
#include "views/follow/followmovesdialog.h"
#include "views/holders/holdersentry.h"
#include "views/ranking/rankingfollow.h"
#include "views/ranking/rankingview.h"

#include "grid/cjkfont.h"
#include "grid/gridview.h"
#include "grid/periodchart.h"
#include "grid/resultgrid.h"
#include "grid/themecolors.h"
#include "grid/viewparts.h"
#include "views/ranking/barshape.h"
#include "views/ranking/limitedsplitter.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace tamso {

namespace {

// Fixed height of the profile frame (set in buildProfilePanel). Its labels and bars are placed by
// absolute position, the lowest at y 168, so those positions must stay inside this height.
constexpr int kProfileHeight = 193;
// Height of every status caption. makeHoldingsPanel derives its minimum panel height from it (21 +
// 1 = 22), so the splitter cannot squeeze a holdings panel below its caption.
constexpr int kStatusPanelHeight = 21;
constexpr int kProfileSplitterWidth = 10;
// Used as the handle width of both vertical splitters. placeHistorySplitters subtracts these
// handles from the heights it hands out.
constexpr int kHoldingsSplitterHeight = 3;
// Top y of the four label rows in the profile panel. The preference and band bars sit one pixel
// lower on each row (y + 1).
constexpr int kLabelRows[4] = {54, 77, 100, 123};

// The text colour comes from the argument and the background stays transparent. adjustSize sizes
// the label to its caption, so callers can read its width at once; buildSearchBar places the next
// label from the date label's geometry.
QLabel* makeTintedLabel(QWidget* parent, const QString& name, const QString& caption, QPoint at,
                        const QColor& color) {
    QLabel* label = makePlacedLabel(parent, name, caption, at);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    label->adjustSize();
    return label;
}

// A 21-pixel caption bar with a vertical gradient and a bottom border. WA_StyledBackground lets
// the style sheet's gradient be painted behind the label text.
QLabel* makeStatusPanel(QWidget* parent, const char* name, const QString& caption) {
    auto* panel = new QLabel(caption, parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFixedHeight(kStatusPanelHeight);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(
        QStringLiteral("QLabel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                       "stop:0 %1, stop:1 %2); color: %3; border-bottom: 1px solid %4; "
                       "padding-left: 6px; }")
            .arg(colorHex(theme::kButtonHover), colorHex(theme::kToolBar), colorHex(theme::kTitle),
                 colorHex(theme::kBorder)));
    return panel;
}

QFrame* makeFramedPanel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::StyledPanel);
    // The selector names this frame by object name. Child widgets deriving from QFrame, such as
    // the QLabel captions, therefore do not get this border or background.
    panel->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; }")
            .arg(QString::fromLatin1(name), colorHex(theme::kWindow), colorHex(theme::kBorder)));
    return panel;
}

// The bar is placed at an absolute position, outside any layout, so its position never changes
// after this.
BarShape* makeBar(QWidget* parent, const QString& name, QPoint at) {
    auto* bar = new BarShape(parent);
    bar->setObjectName(name);
    bar->move(at);
    return bar;
}

// The layout is created on the panel and becomes that panel's layout. It has no spacing and the
// same margin on all four sides.
QVBoxLayout* stack(QWidget* panel, int margin = 0) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    return layout;
}

// A framed holdings panel: its status caption on top, its grid filling the rest.
QFrame* makeHoldingsPanel(QWidget* parent, const char* name, const char* statusName,
                          const QString& caption, const char* gridName, QLabel*& status,
                          GridView*& grid) {
    QFrame* panel = makeFramedPanel(parent, name);
    // 21 + 1 = 22 pixels is the least height the panel accepts from its splitter.
    panel->setMinimumHeight(kStatusPanelHeight + 1);
    status = makeStatusPanel(panel, statusName, caption);
    grid = new GridView(panel);
    grid->setObjectName(QString::fromLatin1(gridName));
    // The 1-pixel margin keeps the children inside the frame's border.
    QVBoxLayout* layout = stack(panel, 1);
    layout->addWidget(status);
    // Stretch 1 goes to the grid, so the caption keeps its fixed 21 pixels and the grid takes the
    // rest.
    layout->addWidget(grid, 1);
    return panel;
}

} // namespace

// Order matters here. The search bar must exist before RankingFollow receives m_searchBar. The
// history area must also be built before the grid loop, because buildHoldingsPanels (called from
// buildHistoryArea) creates m_recentHoldingsGrid and m_fullRecordGrid.
void RankingView::buildLayout() {
    setFont(cjkFont(12));
    setAutoFillBackground(true);

    QVBoxLayout* layout = stack(this);
    layout->addWidget(buildSearchBar());

    m_profileSplitter = new LimitedSplitter(Qt::Horizontal, this);
    m_profileSplitter->setObjectName(QStringLiteral("profileSplitter"));
    m_profileSplitter->setHandleWidth(kProfileSplitterWidth);
    // A proposed profile width is applied only when acceptsProfileWidth approves it.
    m_profileSplitter->setAcceptsSize([this](int newSize) { return acceptsProfileWidth(newSize); });

    m_listPanel = new QWidget(m_profileSplitter);
    m_listPanel->setObjectName(QStringLiteral("listPanel"));
    m_listPanel->setMinimumWidth(60);
    m_rankList = new GridView(m_listPanel);
    m_rankList->setObjectName(QStringLiteral("rankList"));
    m_rankList->setUserColumnSizing(true);
    m_rankList->setColumnSorting(true);
    stack(m_listPanel)->addWidget(m_rankList);
    // This needs m_rankList and m_searchBar already created. A follow action re-runs the same
    // search as the button.
    m_follow = new RankingFollow(context(), m_rankList, m_searchBar, sharedFollowStore(),
                                 [this] { search(); });

    m_profileSide = new QWidget(m_profileSplitter);
    m_profileSide->setObjectName(QStringLiteral("profileSide"));
    m_profileSide->setMinimumWidth(1);
    QVBoxLayout* right = stack(m_profileSide);
    right->addWidget(buildProfilePanel());
    right->addWidget(buildHistoryArea(), 1);

    m_profileSplitter->addWidget(m_listPanel);
    m_profileSplitter->addWidget(m_profileSide);
    // As the window resizes, stretch goes to the list. The profile side keeps its width.
    m_profileSplitter->setStretchFactor(0, 1);
    m_profileSplitter->setStretchFactor(1, 0);
    layout->addWidget(m_profileSplitter, 1);

    // All three grids share one cell painter, paintCell, and the fixed-header setting.
    for (GridView* grid : {m_rankList, m_recentHoldingsGrid, m_fullRecordGrid}) {
        // Empty until the first fill: the header row only, no blank rows.
        grid->grid().setRowCount(1);
        grid->setHeaderAlwaysFixed(true);
        grid->setDrawCell(
            [this](ResultGrid& g, int col, int row, const QRect& rect, CellState state,
                   QPainter& painter) { paintCell(g, col, row, rect, state, painter); });
    }
    // The profile is updated only when the user changes the current row.
    connect(m_rankList, &GridView::currentRowChangedByUser, this, &RankingView::onFundSelected);
    connect(m_searchButton, &QPushButton::clicked, this, &RankingView::search);
    // Enter in the search edit runs the same search as the button.
    runOnEnter(m_searchEdit, [this] { search(); });
}

QWidget* RankingView::buildSearchBar() {
    // Every control on the bar is placed by absolute pixel position inside the toolbar.
    m_searchBar = makeToolBar(this, QStringLiteral("searchBar"), kViewToolBarHeight);

    const QColor text = colorFromTColor(theme::kWindowText);
    m_searchCaption = makeTintedLabel(m_searchBar, u"searchCaption"_s, QStringLiteral("私募名称："),
                                      {16, 10}, text);
    m_searchEdit = new QLineEdit(m_searchBar);
    m_searchEdit->setObjectName(QStringLiteral("searchEdit"));
    m_searchEdit->setGeometry(82, 6, 79, 20);
    m_searchButton = new QPushButton(QStringLiteral("查找"), m_searchBar);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchButton->setGeometry(168, 4, 41, 25);
    m_searchButton->setStyleSheet(QStringLiteral("padding: 0px;"));
    m_dataDateLabel = makeTintedLabel(m_searchBar, u"dataDateLabel"_s,
                                      QStringLiteral("最新数据日期：2012-01-19"), {235, 10}, text);
    // The label gets at least 140 pixels, or the caption width plus 8. For example, a caption of
    // 120 gives 140, and 150 gives 158.
    m_dataDateLabel->setFixedWidth(std::max(140, m_dataDateLabel->width() + 8));
    // Says the list is partial after a cancelled fill, until the next fill.
    m_fillStatusLabel = makeTintedLabel(m_searchBar, u"fillStatusLabel"_s, QString(),
                                        {m_dataDateLabel->geometry().right() + 8, 10},
                                        colorFromTColor(theme::kProfileHeading));
    // Hidden until a fill has a status to show.
    m_fillStatusLabel->hide();
    return m_searchBar;
}

QWidget* RankingView::buildProfilePanel() {
    QFrame* panel = makeFramedPanel(m_profileSide, "profilePanel");
    m_profilePanel = panel;
    panel->setFixedHeight(kProfileHeight);

    m_profileTitle = makeStatusPanel(panel, "profileTitle", QStringLiteral("操作股票分析"));
    // Only the title is in the layout, pinned to the top. Every other control is placed absolutely
    // over the rest of the frame.
    stack(panel)->addWidget(m_profileTitle, 0, Qt::AlignTop);

    const QColor white = colorFromTColor(theme::kProfileText);
    const QColor red = colorFromTColor(theme::kProfileHeading);
    m_preferenceCaption =
        makeTintedLabel(panel, u"preferenceCaption"_s, QStringLiteral("投资偏好"), {88, 30}, red);
    m_returnCaption =
        makeTintedLabel(panel, u"returnCaption"_s, QStringLiteral("投资回报"), {320, 30}, red);

    const QString bandCaptions[4] = {QStringLiteral("100%以上"), QStringLiteral("30%-100%"),
                                     QStringLiteral("0-30%"), QStringLiteral("亏损")};
    // Each of the four rows builds a preference name, bar and count, then a band caption, bar and
    // count. The names are numbered 1 to 4.
    for (std::size_t i = 0; i < 4; ++i) {
        const int y = kLabelRows[i];
        const QString n = QString::number(i + 1);
        m_preferenceLabels[i] =
            makeTintedLabel(panel, u"preferenceName"_s + n, u"未知板块"_s, {19, y}, white);
        m_preferenceBars[i] = makeBar(panel, u"preferenceBar"_s + n, {105, y + 1});
        // Preference counts are stored four slots after their names. Row 2 uses
        // m_preferenceLabels[1] for the name and [5] for the count.
        m_preferenceLabels[i + 4] =
            makeTintedLabel(panel, u"preferenceCount"_s + n, u"0只"_s, {171, y}, white);
        m_bandCaptions[i] =
            makeTintedLabel(panel, u"bandCaption"_s + n, bandCaptions[i], {272, y}, white);
        m_bandBars[i] = makeBar(panel, u"bandBar"_s + n, {334, y + 1});
        m_bandCounts[i] = makeTintedLabel(panel, u"bandCount"_s + n, u"0只"_s, {400, y}, white);
    }
    m_operatedStocksLabel = makeTintedLabel(panel, u"operatedStocksLabel"_s,
                                            QStringLiteral("累计操作过股票几只"), {24, 159}, white);
    m_averageReturnLabel = makeTintedLabel(panel, u"averageReturnLabel"_s,
                                           QStringLiteral("平均投资回报率："), {272, 149}, white);
    m_totalReturnLabel = makeTintedLabel(panel, u"totalReturnLabel"_s,
                                         QStringLiteral("最高投资回报率："), {272, 168}, white);
    return panel;
}

QWidget* RankingView::buildHoldingsPanels() {
    m_holdingsSplitter = new LimitedSplitter(Qt::Vertical, m_profileSide);
    m_holdingsSplitter->setObjectName(QStringLiteral("holdingsSplitter"));
    m_holdingsSplitter->setHandleWidth(kHoldingsSplitterHeight);
    // The full-record height is changed only when acceptsFullRecordHeight approves it.
    m_holdingsSplitter->setAcceptsSize(
        [this](int newSize) { return acceptsFullRecordHeight(newSize); });

    QFrame* recent =
        makeHoldingsPanel(m_holdingsSplitter, "recentHoldingsPanel", "recentHoldingsCaption",
                          QStringLiteral("近期1年持股：0只"), "recentHoldingsGrid",
                          m_recentHoldingsCaption, m_recentHoldingsGrid);
    m_recentHoldingsPanel = recent;
    QFrame* full = makeHoldingsPanel(m_holdingsSplitter, "fullRecordPanel", "fullRecordCaption",
                                     QStringLiteral("全部作战记录：0只"), "fullRecordGrid",
                                     m_fullRecordCaption, m_fullRecordGrid);
    m_fullRecordPanel = full;
    // Activating a row in either holdings grid opens its holders through the view's context.
    openHoldersOnActivation(m_recentHoldingsGrid, context());
    openHoldersOnActivation(m_fullRecordGrid, context());

    m_holdingsSplitter->addWidget(recent);
    m_holdingsSplitter->addWidget(full);
    // The recent-holdings panel absorbs height changes, so the full record keeps its size.
    m_holdingsSplitter->setStretchFactor(0, 1);
    m_holdingsSplitter->setStretchFactor(1, 0);
    return m_holdingsSplitter;
}

// The holdings panels above, the history chart of the fund below. The chart takes what the window
// gives or takes (its stretch), so the grids keep their room when the window shrinks.
QWidget* RankingView::buildHistoryArea() {
    // Within this splitter, only the lower chart panel stretches.
    m_historySplitter = new LimitedSplitter(Qt::Vertical, m_profileSide);
    m_historySplitter->setObjectName(QStringLiteral("historySplitter"));
    m_historySplitter->setHandleWidth(kHoldingsSplitterHeight);
    m_historySplitter->setAcceptsSize(
        [](int newSize) { return splitterAcceptsSize(newSize, kHistoryChartDragMinHeight); });
    m_historySplitter->addWidget(buildHoldingsPanels());

    QFrame* panel = makeFramedPanel(m_historySplitter, "historyPanel");
    m_historyPanel = panel;
    m_historyChart = new PeriodChart(panel);
    m_historyChart->setObjectName(QStringLiteral("historyChart"));
    // Subtracting 2 leaves room for the 1-pixel frame margins above and below the chart.
    m_historyChart->setMinimumHeight(kHistoryChartMinHeight - 2);
    stack(panel, 1)->addWidget(m_historyChart);
    m_historySplitter->addWidget(panel);
    m_historySplitter->setStretchFactor(0, 0);
    m_historySplitter->setStretchFactor(1, 1);
    // Each resize of this splitter reaches eventFilter, which re-runs placeHistorySplitters.
    m_historySplitter->installEventFilter(this);
    // Once set, this flag stops placeHistorySplitters from resetting this splitter's sizes on
    // later resizes. The holdings flag below does the same for its own splitter.
    connect(m_historySplitter, &QSplitter::splitterMoved, this,
            [this] { m_historyMovedByUser = true; });
    connect(m_holdingsSplitter, &QSplitter::splitterMoved, this,
            [this] { m_holdingsMovedByUser = true; });
    return m_historySplitter;
}

void RankingView::placeSplitters() {
    // The list takes what the 439-wide profile side leaves.
    const int width = m_profileSplitter->contentsRect().width() - m_profileSplitter->handleWidth();
    // For example, a contents width of 1000 with a 10-pixel handle leaves 990: 551 for the list
    // and 439 for the profile side. The list never gets less than 1 pixel.
    m_profileSplitter->setSizes({std::max(1, width - kProfilePanelWidth), kProfilePanelWidth});
}

void RankingView::placeHistorySplitters() {
    // The full record is 179 high; the history chart gets what the recent holdings can spare
    // beyond their own room, and stays out of the way while that is too little to read it. Kept
    // so on every resize until the user drags the handle concerned.
    const int area = m_historySplitter->contentsRect().height() - m_historySplitter->handleWidth();
    const int holdingsHandle = m_holdingsSplitter->handleWidth();
    if (!m_historyMovedByUser) {
        // What remains after the full record, its handle and the recent holdings' own room. Only
        // more than kHistoryChartDragMinHeight is worth showing the chart for.
        const int room = area - kFullRecordHeight - holdingsHandle - kRecentRoomBesideChart;
        const bool fits = room > kHistoryChartDragMinHeight;
        // When the chart panel is hidden, it takes no room and the holdings get the whole height.
        m_historyPanel->setVisible(fits);
        if (fits) {
            // The chart grows at most to kHistoryChartHeight. Any extra height stays with the
            // holdings.
            const int chart = std::min(room, kHistoryChartHeight);
            m_historySplitter->setSizes({area - chart, chart});
        }
    }
    if (!m_holdingsMovedByUser) {
        // isVisibleTo asks about the panel relative to the splitter, so the answer holds even
        // before the view itself is shown. For example, holdings of 500 give recent 500 - 3 - 179
        // = 318 and full 179.
        const int holdings = m_historyPanel->isVisibleTo(m_historySplitter)
                                 ? m_historySplitter->sizes().at(0)
                                 : m_historySplitter->contentsRect().height();
        m_holdingsSplitter->setSizes(
            {std::max(1, holdings - holdingsHandle - kFullRecordHeight), kFullRecordHeight});
    }
}

bool RankingView::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of the history splitter lay out the vertical splitters again. All events still
    // go on to the base class.
    if (watched == m_historySplitter && event->type() == QEvent::Resize)
        placeHistorySplitters();
    return DataView::eventFilter(watched, event);
}

void RankingView::resizeEvent(QResizeEvent* event) {
    DataView::resizeEvent(event);
    // Sizes are placed once, at the first resize wider than the 439-pixel profile side. Placing
    // them earlier would leave the list nothing. After that, stretch factors and user drags decide
    // the widths.
    if (!m_splittersPlaced && event->size().width() > kProfilePanelWidth) {
        m_splittersPlaced = true;
        placeSplitters();
    }
}

} // namespace tamso
