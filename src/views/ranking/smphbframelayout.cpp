// The view's controls, placed as the layout gives them (positions in pixels inside their panel).
#include "views/ranking/smphbframe.h"

#include "grid/gridview.h"
#include "grid/resultgrid.h"
#include "grid/themecolors.h"
#include "shell/theme.h"
#include "views/ranking/barshape.h"
#include "views/ranking/limitedsplitter.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace tamso {

namespace {

// Fixed pixel sizes; kLabelRows holds the y of the four profile rows, 23 pixels apart.
constexpr int kSearchBarHeight = 33;
constexpr int kProfileHeight = 193;
constexpr int kStatusPanelHeight = 21;
constexpr int kSplitter2Width = 10;
constexpr int kSplitter1Height = 3;
constexpr int kLabelRows[4] = {54, 77, 100, 123};

// Turns a theme colour into "#rrggbb" text for use inside style sheets.
QString hex(TColor color) {
    return ColorFromTColor(color).name(QColor::HexRgb);
}

// The label is placed absolutely with move, not through a layout, and adjustSize fits it to this
// first caption; its transparent background lets the panel's own background show through.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, QPoint at,
                  const QColor& color) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(at);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    label->adjustSize();
    return label;
}

// The caption strip runs as a vertical gradient from kButtonHover at the top to kToolBar at the
// bottom, with kTitle text and a one-pixel kBorder line underneath; its height is fixed so layouts
// cannot stretch it.
QLabel* makeStatusPanel(QWidget* parent, const char* name, const QString& caption) {
    auto* panel = new QLabel(caption, parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFixedHeight(kStatusPanelHeight);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(
        QStringLiteral("QLabel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                       "stop:0 %1, stop:1 %2); color: %3; border-bottom: 1px solid %4; "
                       "padding-left: 6px; }")
            .arg(hex(theme::kButtonHover), hex(theme::kToolBar), hex(theme::kTitle),
                 hex(theme::kBorder)));
    return panel;
}

// The selector QFrame#name limits the rule to this one frame; QLabel derives from QFrame, so an
// unqualified QFrame rule would also give the status strips inside it this background and border.
QFrame* makeFramedPanel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; }")
            .arg(QString::fromLatin1(name), hex(theme::kWindow), hex(theme::kBorder)));
    return panel;
}

BarShape* makeBar(QWidget* parent, const QString& name, QPoint at) {
    auto* bar = new BarShape(parent);
    bar->setObjectName(name);
    bar->move(at);
    return bar;
}

// Installs a zero-spacing vertical layout on panel, with the same margin on all four sides.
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
    // The minimum height keeps at least the caption strip plus one pixel visible when the splitter
    // squeezes the panel; status and grid come back through the reference parameters so the caller
    // can store them in its members, and the grid's stretch of 1 gives it all height left under
    // the caption.
    QFrame* panel = makeFramedPanel(parent, name);
    panel->setMinimumHeight(kStatusPanelHeight + 1);
    status = makeStatusPanel(panel, statusName, caption);
    grid = new GridView(panel);
    grid->setObjectName(QString::fromLatin1(gridName));
    QVBoxLayout* layout = stack(panel, 1);
    layout->addWidget(status);
    layout->addWidget(grid, 1);
    return panel;
}

} // namespace

// Order matters: BuildSearchBar creates Edit1 and Button1, and BuildHoldingsPanels creates
// StringGrid2 and StringGrid3, all before the grid loop and the connects below use them.
void TSMPHBFrame::BuildLayout() {
    setFont(CjkFont(12));
    setAutoFillBackground(true);

    QVBoxLayout* layout = stack(this);
    layout->addWidget(BuildSearchBar());

    Splitter2 = new LimitedSplitter(Qt::Horizontal, this);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setHandleWidth(kSplitter2Width);
    // Each resize of Splitter2 is passed to Splitter2CanResize, which may change newSize or refuse
    // it through accept.
    Splitter2->setCanResize(
        [this](int& newSize, bool& accept) { Splitter2CanResize(newSize, accept); });

    bsSkinPanel1 = new QWidget(Splitter2);
    bsSkinPanel1->setObjectName(QStringLiteral("bsSkinPanel1"));
    bsSkinPanel1->setMinimumWidth(60);
    StringGrid1 = new GridView(bsSkinPanel1);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setUserColumnSizing(true);
    stack(bsSkinPanel1)->addWidget(StringGrid1);

    bsSkinPanel2 = new QWidget(Splitter2);
    bsSkinPanel2->setObjectName(QStringLiteral("bsSkinPanel2"));
    bsSkinPanel2->setMinimumWidth(1);
    QVBoxLayout* right = stack(bsSkinPanel2);
    right->addWidget(BuildProfilePanel());
    right->addWidget(BuildHoldingsPanels(), 1);

    Splitter2->addWidget(bsSkinPanel1);
    Splitter2->addWidget(bsSkinPanel2);
    // When the frame resizes, the extra width goes to the list side (index 0) while the profile
    // side keeps its width.
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    layout->addWidget(Splitter2, 1);

    // All three grids paint through the same StringGrid1DrawCell handler, which receives the grid
    // being painted as g.
    for (GridView* grid : {StringGrid1, StringGrid2, StringGrid3}) {
        // Empty until the first fill: the header row only, no blank rows.
        grid->grid().setRowCount(1);
        grid->setDrawCell(
            [this](ResultGrid& g, int col, int row, const QRect& rect, CellState state,
                   QPainter& painter) { StringGrid1DrawCell(g, col, row, rect, state, painter); });
    }
    // Only StringGrid1 reports clicks; the two holdings grids have no click handler.
    connect(StringGrid1, &GridView::cellClicked, this, &TSMPHBFrame::StringGrid1Click);
    connect(Button1, &QPushButton::clicked, this, &TSMPHBFrame::Button1Click);
    // Edit1's events reach this frame's eventFilter before the line edit handles them.
    Edit1->installEventFilter(this);
}

// The search bar's children get absolute geometry in toolbar pixels with no layout, so they keep
// their places when the bar widens; the bar's height is fixed at kSearchBarHeight.
QWidget* TSMPHBFrame::BuildSearchBar() {
    bsSkinToolBar1 = new QWidget(this);
    // Shares the toolbar look of the main window.
    bsSkinToolBar1->setObjectName(QStringLiteral("bsSkinToolBar1"));
    bsSkinToolBar1->setAttribute(Qt::WA_StyledBackground);
    bsSkinToolBar1->setFixedHeight(kSearchBarHeight);

    const QColor text = ColorFromTColor(theme::kWindowText);
    bsSkinStdLabel1 =
        makeLabel(bsSkinToolBar1, "bsSkinStdLabel1", QStringLiteral("私募名称："), {16, 10}, text);
    Edit1 = new QLineEdit(bsSkinToolBar1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(82, 6, 79, 20);
    Button1 = new QPushButton(QStringLiteral("查找"), bsSkinToolBar1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(168, 4, 41, 25);
    Button1->setStyleSheet(QStringLiteral("padding: 0px;"));
    SysLabel1 = makeLabel(bsSkinToolBar1, "SysLabel1", QStringLiteral("最新数据日期：2012-01-19"),
                          {235, 10}, text);
    // The width becomes the larger of 140 and the caption width plus 8: a caption 150 wide gives
    // 158.
    SysLabel1->setFixedWidth(std::max(140, SysLabel1->width() + 8));
    return bsSkinToolBar1;
}

// Parented to bsSkinPanel2, so it must run after that panel exists; the layout holds only
// StatusPanel1 at the top, and every other label and bar is placed absolutely below it inside the
// fixed kProfileHeight.
QWidget* TSMPHBFrame::BuildProfilePanel() {
    QFrame* panel = makeFramedPanel(bsSkinPanel2, "bsSkinPanel3");
    bsSkinPanel3 = panel;
    panel->setFixedHeight(kProfileHeight);

    StatusPanel1 = makeStatusPanel(panel, "StatusPanel1", QStringLiteral("操作股票分析"));
    stack(panel)->addWidget(StatusPanel1, 0, Qt::AlignTop);

    const QColor white(Qt::white);
    const QColor red(Qt::red);
    bsSkinStdLabel4 =
        makeLabel(panel, "bsSkinStdLabel4", QStringLiteral("投资偏好"), {88, 30}, red);
    bsSkinStdLabel5 =
        makeLabel(panel, "bsSkinStdLabel5", QStringLiteral("投资回报"), {320, 30}, red);

    static const char* const loveNames[8] = {"LoveLabel1", "LoveLabel2", "LoveLabel3",
                                             "LoveLabel4", "LoveLabel5", "LoveLabel6",
                                             "LoveLabel7", "LoveLabel8"};
    static const char* const bandNames[4] = {"bsSkinStdLabel6", "bsSkinStdLabel7",
                                             "bsSkinStdLabel8", "bsSkinStdLabel9"};
    static const char* const countNames[4] = {"TZHBLabel5", "TZHBLabel6", "TZHBLabel7",
                                              "TZHBLabel8"};
    const QString bandCaptions[4] = {QStringLiteral("100%以上"), QStringLiteral("30%-100%"),
                                     QStringLiteral("0-30%"), QStringLiteral("亏损")};
    // Each of the four rows builds two groups: on the left a sector name at x 19, a bar at 105 and
    // a count at 171; on the right a return band caption at 272, a bar at 334 and a count at 400.
    // The sector names go to LoveLabel[0..3] and their counts to LoveLabel[4..7]; for row i = 2, y
    // is 100 and both bars sit at y 101.
    for (std::size_t i = 0; i < 4; ++i) {
        const int y = kLabelRows[i];
        LoveLabel[i] = makeLabel(panel, loveNames[i], QStringLiteral("未知板块"), {19, y}, white);
        // Object names count from 1, so i = 0 gives "LoveShape1".
        LoveShape[i] = makeBar(panel, QStringLiteral("LoveShape%1").arg(i + 1), {105, y + 1});
        LoveLabel[i + 4] =
            makeLabel(panel, loveNames[i + 4], QStringLiteral("0只"), {171, y}, white);
        BandLabel[i] = makeLabel(panel, bandNames[i], bandCaptions[i], {272, y}, white);
        Shape[i] = makeBar(panel, QStringLiteral("Shape%1").arg(i + 1), {334, y + 1});
        TZHBLabel[i] = makeLabel(panel, countNames[i], QStringLiteral("0只"), {400, y}, white);
    }
    TwoLabel1 =
        makeLabel(panel, "TwoLabel1", QStringLiteral("累计操作过股票几只"), {24, 159}, white);
    TwoLabel2 =
        makeLabel(panel, "TwoLabel2", QStringLiteral("平均投资回报率："), {272, 149}, white);
    TwoLabel3 =
        makeLabel(panel, "TwoLabel3", QStringLiteral("最高投资回报率："), {272, 168}, white);
    return panel;
}

// A vertical splitter with a 3-pixel handle stacks the recent-holdings panel above the full
// record; its stretch factors send extra height to the upper panel.
QWidget* TSMPHBFrame::BuildHoldingsPanels() {
    Splitter1 = new LimitedSplitter(Qt::Vertical, bsSkinPanel2);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(kSplitter1Height);
    Splitter1->setCanResize(
        [this](int& newSize, bool& accept) { Splitter1CanResize(newSize, accept); });

    QFrame* recent = makeHoldingsPanel(Splitter1, "bsSkinPanel4", "StatusPanel2",
                                       QStringLiteral("近期1年持股：0只"), "StringGrid2",
                                       StatusPanel2, StringGrid2);
    bsSkinPanel4 = recent;
    QFrame* full = makeHoldingsPanel(Splitter1, "bsSkinPanel5", "StatusPanel3",
                                     QStringLiteral("全部作战记录：0只"), "StringGrid3",
                                     StatusPanel3, StringGrid3);
    bsSkinPanel5 = full;

    Splitter1->addWidget(recent);
    Splitter1->addWidget(full);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    return Splitter1;
}

void TSMPHBFrame::PlaceSplitters() {
    // The list takes what the 439-wide profile side leaves; the full record starts 179 high.
    const int width = Splitter2->contentsRect().width() - Splitter2->handleWidth();
    Splitter2->setSizes({std::max(1, width - kProfilePanelWidth), kProfilePanelWidth});
    const int height = Splitter1->contentsRect().height() - Splitter1->handleWidth();
    Splitter1->setSizes({std::max(1, height - kFullRecordHeight), kFullRecordHeight});
}

void TSMPHBFrame::resizeEvent(QResizeEvent* event) {
    DataView::resizeEvent(event);
    // The splitters are placed only once, on the first resize wide enough to hold the profile
    // side, so later resizes keep the positions the user drags; the base handler runs first.
    if (!m_splittersPlaced && event->size().width() > kProfilePanelWidth) {
        m_splittersPlaced = true;
        PlaceSplitters();
    }
}

} // namespace tamso
