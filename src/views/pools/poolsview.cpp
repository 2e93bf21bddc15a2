/*
 * Shows the stock pools. The constructor lays out a tool bar with one button per pool, a name
 * search and a quarter label, above a sortable grid. The first show arms a deferred load that
 * reads the pool tables and then lists pool 1. Every listing goes through listPool, which checks
 * the table, reads the candidates and fills the grid with the search text applied. choosePool sets
 * the current pool and the button colours only after a listing succeeds, and search lists that
 * current pool again.
 */
#include "views/pools/poolsview.h"
#include "views/holders/holdersentry.h"

#include "grid/gridview.h"
#include "grid/resultgrid.h"
#include "grid/themecolors.h"
#include "grid/uilog.h"
#include "grid/viewparts.h"
#include "platform/memdatabase.h"
#include "views/pools/poolcandidates.h"
#include "views/pools/pooldefinition.h"
#include "views/pools/poollist.h"
#include "views/pools/poolloader.h"
#include "views/pools/poolpainter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace tamso {

namespace {

constexpr int kPoolButtonWidth = 81;

} // namespace

PoolsView::PoolsView(const ViewContext& context, QWidget* parent)
    : DataView(context, parent) {
    setObjectName(QStringLiteral("poolsView"));

    m_toolBar = makeToolBar(this, QStringLiteral("poolsToolBar"), kViewToolBarHeight);

    for (const PoolDefinition& pool : poolDefinitions()) {
        auto* button = new QToolButton(m_toolBar);
        const int tag = pool.tag;
        button->setObjectName(QStringLiteral("poolButton%1").arg(tag));
        button->setText(pool.caption);
        // Buttons sit side by side from the left edge; tag 3 starts at x = 162.
        button->setGeometry(kPoolButtonWidth * (tag - 1), 0, kPoolButtonWidth, kViewToolBarHeight);
        // The tag is captured by value, so each button keeps choosing its own pool.
        connect(button, &QToolButton::clicked, this, [this, tag] { choosePool(tag); });
        m_poolButtons[std::size_t(tag - 1)] = button;
    }

    m_searchCaption = makePlacedLabel(m_toolBar, QStringLiteral("searchCaption"),
                                      QStringLiteral("股票名称："), {336, 10});

    m_searchEdit = new QLineEdit(m_toolBar);
    m_searchEdit->setObjectName(QStringLiteral("searchEdit"));
    m_searchEdit->setGeometry(402, 6, 79, 20);
    // Enter in the edit box runs the same search as the button.
    runOnEnter(m_searchEdit, [this] { search(); });

    m_searchButton = new QPushButton(QStringLiteral("查找"), m_toolBar);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchButton->setGeometry(488, 4, 41, 25);
    connect(m_searchButton, &QPushButton::clicked, this, &PoolsView::search);

    m_quarterLabel = makePlacedLabel(m_toolBar, QStringLiteral("quarterLabel"),
                                     QStringLiteral("2012年1季度数据统计"), {544, 10});

    m_poolGrid = makePoolStyleGrid(this, QStringLiteral("poolGrid"));
    m_poolGrid->grid().setColCount(kPoolColumnCount);
    m_poolGrid->setHeaderAlwaysFixed(true);
    m_poolGrid->setUserColumnSizing(true);
    m_poolGrid->setColumnSorting(true);
    openHoldersOnActivation(m_poolGrid, DataView::context());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    // Stretch 1 gives the grid all the height the tool bar leaves.
    layout->addWidget(m_poolGrid, 1);
}

PoolsView::~PoolsView() = default;

QToolButton* PoolsView::poolButton(int tag) const {
    if (tag < 1 || tag > int(m_poolButtons.size()))
        return nullptr;
    return m_poolButtons[std::size_t(tag - 1)];
}

void PoolsView::prepareFirstShow() {
    // Clearing the label lets the next listing set it from its first record's date.
    m_quarterLabel->clear();
    armDeferredLoad();
}

void PoolsView::onDeferredLoad() {
    const ViewTableReport report = loadPoolTables(context().db, context().dataDir);
    // Load errors are passed on for reporting before the missing-data check.
    reportDataErrors(report.errors);
    // With pool data missing, nothing is listed and the current pool stays 0.
    if (report.dataMissing()) {
        showMessage(poolDataMissingMessage(), MessageIcon::Information);
        return;
    }
    choosePool(1);
}

void PoolsView::choosePool(int tag) {
    // A pool that cannot be listed leaves the view on the pool it shows.
    if (!fillPool(tag))
        return;
    m_currentPool = tag;
    // Every button goes back to normal before the chosen one is marked, so only one button shows
    // the chosen colour.
    for (QToolButton* each : m_poolButtons)
        setCaptionColor(each, theme::kCaptionNormal);
    setCaptionColor(poolButton(tag), theme::kCaptionChosen);
}

void PoolsView::setCaptionColor(QToolButton* button, TColor color) {
    setButtonTextColor(button, color);
}

bool PoolsView::fillPool(int tag) {
    return listPool(tag) != Listing::NotListed;
}

PoolsView::Listing PoolsView::listPool(int tag) {
    const PoolDefinition* pool = findPool(tag);
    // An unknown tag returns without any message.
    if (pool == nullptr)
        return Listing::NotListed;
    try {
        if (!context().db.hasTable(pool->table)) {
            showMessage(poolMissingMessage(*pool, context().dataDir), MessageIcon::Error);
            return Listing::NotListed;
        }
        // Both queries run before anything on screen changes, so a failure leaves it whole.
        const PoolCandidates candidates = readPoolCandidates(context().db, *pool);
        // The label is set only while it is empty, so the first listed record's date stays until
        // prepareFirstShow clears it.
        if (!candidates.records.empty() && m_quarterLabel->text().isEmpty()) {
            m_quarterLabel->setText(poolQuarterLabel(candidates.records.front().dataTime));
            m_quarterLabel->adjustSize();
        }
        const QString text = m_searchEdit->text();
        const int listed =
            fillPoolGrid(m_poolGrid->grid(), *pool, candidates, context().tables, text);
        // Only a non-empty search over a pool with candidates that lists no row counts as matched
        // nothing. An empty pool under a search text counts as Listed.
        return listed == 0 && !candidates.records.empty() && !text.isEmpty()
                   ? Listing::SearchMatchedNothing
                   : Listing::Listed;
    } catch (const std::exception& error) {
        // The fault is logged before the user is shown it.
        qCWarning(lcUi) << "pool" << pool->table << "not listed:" << error.what();
        showMessage(QStringLiteral("%1数据无法读取：%2")
                        .arg(pool->caption, QString::fromUtf8(error.what())),
                    MessageIcon::Error);
        return Listing::NotListed;
    }
}

// Before the first listing m_currentPool is 0, so findPool gives null and no message appears.
void PoolsView::search() {
    // Said for the search the user ran; a switch of pool with the text still there lists the
    // matches of that pool without saying it again.
    if (listPool(m_currentPool) == Listing::SearchMatchedNothing)
        showMessage(QStringLiteral("没有找到名称含“%1”的股票").arg(m_searchEdit->text()),
                    MessageIcon::Information);
    // Selecting the text lets the next typed name replace it.
    m_searchEdit->selectAll();
    m_searchEdit->setFocus();
}

} // namespace tamso

#include "moc_poolsview.cpp"
