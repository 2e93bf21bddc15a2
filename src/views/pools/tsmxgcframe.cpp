/*
 * Shows the same four stock pools as a frame. Its constructor builds one tool-bar button per pool,
 * a name search, a quarter label and the grid. A timer started by MyShow drives the first load:
 * Timer1Timer loads the pool tables and lists pool 1 through Button1Click. Button1Click reads the
 * button's Tag, lists that pool with FillPool, and recolours the buttons only on success. Messages
 * go to the installed sink when one is set, else to a message box.
 */
#include "views/pools/tsmxgcframe.h"

#include "grid/gridview.h"
#include "grid/progressloop.h"
#include "grid/resultgrid.h"
#include "grid/themecolors.h"
#include "platform/memdatabase.h"
#include "views/pools/poolcandidates.h"
#include "views/pools/pooldefinition.h"
#include "views/pools/poollist.h"
#include "views/pools/poolloader.h"
#include "views/pools/poolpainter.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace tamso {

namespace {

// Tool-bar height, button width, initial grid rows and vertical scroll-bar width, in pixels.
constexpr int kToolBarHeight = 33;
constexpr int kPoolButtonWidth = 81;
constexpr int kGridLayoutRows = 20;
constexpr int kScrollBarWidth = 19;

// Calling adjustSize after the move sizes the label to its text at the fixed position.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QPoint at) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(at);
    label->adjustSize();
    return label;
}

} // namespace

TSMXGCFrame::TSMXGCFrame(const ViewContext& context, QWidget* parent)
    : DataView(parent)
    , m_context(context) {
    setObjectName(QStringLiteral("frameSMXGC"));

    bsSkinToolBar1 = new QWidget(this);
    bsSkinToolBar1->setObjectName(QStringLiteral("bsSkinToolBar1"));
    bsSkinToolBar1->setFixedHeight(kToolBarHeight);
    bsSkinToolBar1->setAttribute(Qt::WA_StyledBackground);

    const char* buttonNames[] = {"Button1", "Button2", "Button3", "Button4"};
    for (const PoolDefinition& pool : PoolDefinitions()) {
        auto* button = new QToolButton(bsSkinToolBar1);
        const std::size_t index = std::size_t(pool.tag - 1);
        button->setObjectName(QLatin1String(buttonNames[index]));
        button->setText(pool.caption);
        // The tag is read back from this property on each click.
        button->setProperty("Tag", pool.tag);
        button->setGeometry(kPoolButtonWidth * (pool.tag - 1), 0, kPoolButtonWidth, kToolBarHeight);
        // Each button passes itself, so one handler serves all four.
        connect(button, &QToolButton::clicked, this, [this, button] { Button1Click(button); });
        m_poolButtons[index] = button;
    }
    // Button1 to Button4 are aliases of the same buttons, in tag order.
    Button1 = m_poolButtons[0];
    Button2 = m_poolButtons[1];
    Button3 = m_poolButtons[2];
    Button4 = m_poolButtons[3];

    bsSkinStdLabel1 =
        makeLabel(bsSkinToolBar1, "bsSkinStdLabel1", QStringLiteral("股票名称："), {336, 10});

    Edit1 = new QLineEdit(bsSkinToolBar1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(402, 6, 79, 20);
    Edit1->installEventFilter(this);

    FindButton = new QPushButton(QStringLiteral("查找"), bsSkinToolBar1);
    FindButton->setObjectName(QStringLiteral("FindButton"));
    FindButton->setGeometry(488, 4, 41, 25);
    connect(FindButton, &QPushButton::clicked, this, &TSMXGCFrame::FindButtonClick);

    Label1 = makeLabel(bsSkinToolBar1, "Label1", QStringLiteral("2012年1季度数据统计"), {544, 10});

    StringGrid1 = new GridView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    ResultGrid& grid = StringGrid1->grid();
    grid.setColCount(kPoolColumnCount);
    // Twenty empty rows sit under the one fixed header row until the first fill.
    grid.setRowCount(kGridLayoutRows);
    grid.setFixedRows(1);
    StringGrid1->setUserColumnSizing(true);
    // Only vertical scrolling is shown, with its bar width set by the style sheet.
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: %1px; }").arg(kScrollBarWidth));
    StringGrid1->setDrawCell(
        [this](ResultGrid& g, int col, int row, const QRect& rect, CellState state,
               QPainter& painter) { StringGrid1DrawCell(g, col, row, rect, state, painter); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bsSkinToolBar1);
    layout->addWidget(StringGrid1, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    InitDeferredLoadTimer(*Timer1);
    connect(Timer1, &QTimer::timeout, this, &TSMXGCFrame::Timer1Timer);
}

TSMXGCFrame::~TSMXGCFrame() = default;

void TSMXGCFrame::setMessageSink(MessageSink sink) {
    m_messageSink = std::move(sink);
}

QToolButton* TSMXGCFrame::poolButton(int tag) const {
    if (tag < 1 || tag > int(m_poolButtons.size()))
        return nullptr;
    return m_poolButtons[std::size_t(tag - 1)];
}

void TSMXGCFrame::showMessage(const QString& text, MessageIcon icon) {
    // An installed sink takes every message instead of the box.
    if (m_messageSink) {
        m_messageSink(text, icon);
        return;
    }
    // Without a sink, the main window is passed when the context has one, else the frame itself.
    ShowMessage(m_context.mainWindow != nullptr ? m_context.mainWindow : this, text, icon);
}

void TSMXGCFrame::MyShow() {
    Label1->clear();
    // Clearing the label lets the first listing after the load set it.
    Timer1->start();
}

void TSMXGCFrame::Timer1Timer() {
    // Stopping the timer first keeps the load from running again on a later timeout.
    Timer1->stop();
    const PoolLoadReport report = LoadPoolTables(m_context.db, m_context.dataDir);
    // With data missing, no pool is listed and m_curTag keeps its value.
    if (report.dataMissing()) {
        showMessage(PoolDataMissingMessage(), MessageIcon::Information);
        return;
    }
    // Button1 carries tag 1, so the first pool is listed and marked.
    Button1Click(Button1);
}

void TSMXGCFrame::Button1Click(QToolButton* button) {
    const int tag = button->property("Tag").toInt();
    // A pool that cannot be listed leaves the view on the pool it shows.
    if (!FillPool(tag))
        return;
    // The current tag and the colours change only after the listing succeeds; the failing path has
    // already reported why.
    m_curTag = tag;
    for (QToolButton* each : m_poolButtons)
        setCaptionColor(each, theme::kCaptionNormal);
    setCaptionColor(button, theme::kCaptionChosen);
}

void TSMXGCFrame::setCaptionColor(QToolButton* button, TColor color) {
    // The view's own style sheet rule wins over the theme's colour for tool-bar buttons.
    button->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; }").arg(ColorFromTColor(color).name()));
    // repaint draws the new colour at once rather than at the next update.
    button->repaint();
}

bool TSMXGCFrame::FillPool(int tag) {
    const PoolDefinition* pool = FindPool(tag);
    if (pool == nullptr)
        return false;
    try {
        // Checked before querying, so a pool whose file did not load gets a message naming that
        // file.
        if (!m_context.db.hasTable(pool->table)) {
            showMessage(PoolMissingMessage(*pool, m_context.dataDir), MessageIcon::Error);
            return false;
        }
        // Both queries run before anything on screen changes, so a failure leaves it whole.
        const PoolCandidates candidates = ReadPoolCandidates(m_context.db, *pool);
        // Set only while empty, so the first listed date stays until MyShow clears it.
        if (!candidates.records.empty() && Label1->text().isEmpty()) {
            Label1->setText(PoolQuarterLabel(candidates.records.front().dataTime));
            Label1->adjustSize();
        }
        // Success does not depend on the row count: a search that matches nothing still returns
        // true and lists no rows.
        FillPoolGrid(StringGrid1->grid(), *pool, candidates, m_context.tables, Edit1->text());
        return true;
    } catch (const std::exception& error) {
        showMessage(QStringLiteral("%1数据无法读取：%2")
                        .arg(pool->caption, QString::fromUtf8(error.what())),
                    MessageIcon::Error);
        return false;
    }
}

void TSMXGCFrame::Edit1KeyPress(QChar key) {
    // Character 13 is the carriage return that eventFilter passes for both Enter keys.
    if (key == QChar(13))
        FindButtonClick();
}

void TSMXGCFrame::FindButtonClick() {
    // Lists the current pool again with the edit's text, whether or not the text matches anything.
    FillPool(m_curTag);
    Edit1->selectAll();
    Edit1->setFocus();
}

bool TSMXGCFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            Edit1KeyPress(QChar(13));
    }
    // The key is never consumed: the edit box gets it as typed.
    return DataView::eventFilter(watched, event);
}

void TSMXGCFrame::StringGrid1DrawCell(ResultGrid& grid, int col, int row, const QRect& rect,
                                      CellState state, QPainter& painter) {
    PaintPoolCell(grid, col, row, rect, state, painter);
}

} // namespace tamso
