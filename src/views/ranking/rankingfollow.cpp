/*
 * Keeps the ranking list's follow state in step with the follow store. The mark helpers add or
 * strip the star before a name. The constructor wires a context-menu action, a filter check box
 * and a moves button, and toggleCurrent writes through the store and repaints. The view calls
 * passes while it filters and markOf while it paints. A change to the filter box, or an unfollow
 * while the filter is on, calls relist so the view lists again.
 */
#include "views/ranking/rankingfollow.h"

#include "data/fileerror.h"
#include "data/followfile.h"
#include "grid/dataview.h"
#include "grid/gridview.h"
#include "grid/messagebox.h"
#include "grid/resultgrid.h"
#include "grid/uilog.h"
#include "views/follow/followmovesdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>

namespace tamso {

QString markedFundName(const QString& name, bool followed) {
    return followed ? QString(kFollowMark) + name : name;
}

// Example: "★Alpha" gives "Alpha", and "Alpha" comes back unchanged.
QString fundNameOfCell(const QString& text) {
    return text.startsWith(kFollowMark) ? text.mid(1) : text;
}

// Parented to the list, so this object is deleted with it.
RankingFollow::RankingFollow(const ViewContext& context, GridView* rankList, QWidget* toolBar,
                             FollowStore& store, std::function<void()> relist)
    : QObject(rankList)
    , m_context(context)
    , m_rankList(rankList)
    , m_store(store)
    , m_relist(std::move(relist))
    , m_toggle(new QAction(QStringLiteral("关注"), rankList))
    , m_onlyFollowed(new QCheckBox(QStringLiteral("只看关注"), toolBar))
    , m_movesButton(new QPushButton(QStringLiteral("关注动向"), toolBar)) {
    m_toggle->setObjectName(QStringLiteral("followAction"));
    m_toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    // Ctrl+D fires only while the list itself has focus.
    m_toggle->setShortcutContext(Qt::WidgetShortcut);
    // First in the list's context menu, before copy and export.
    const QList<QAction*> existing = rankList->actions();
    // With no actions yet, the null position appends the entry.
    rankList->insertAction(existing.isEmpty() ? nullptr : existing.first(), m_toggle);
    connect(m_toggle, &QAction::triggered, this, &RankingFollow::toggleCurrent);
    connect(&rankList->grid(), &ResultGrid::currentRowChanged, this,
            [this] { updateToggleText(); });

    m_onlyFollowed->setObjectName(QStringLiteral("onlyFollowedBox"));
    // Fixed positions in tool-bar coordinates.
    m_onlyFollowed->setGeometry(660, 6, 90, 20);
    connect(m_onlyFollowed, &QCheckBox::toggled, this, [this] { m_relist(); });
    m_movesButton->setObjectName(QStringLiteral("followMovesButton"));
    m_movesButton->setGeometry(756, 4, 72, 25);
    m_movesButton->setStyleSheet(QStringLiteral("padding: 0px;"));
    connect(m_movesButton, &QPushButton::clicked, this, [this] { showFollowedMoves(m_context); });
}

bool RankingFollow::onlyFollowed() const {
    return m_onlyFollowed->isChecked();
}

bool RankingFollow::passes(const QString& fundName) const {
    return !onlyFollowed() || m_store.follows(fundName);
}

QString RankingFollow::markOf(const ResultGrid& grid, int col, int row) const {
    // The painter options are shared by all three grids, so only column 1 of a data row of this
    // list gets a mark. Row 0 is the header.
    if (col != 1 || row < 1 || &grid != &m_rankList->grid())
        return {};
    // With an empty name, the helper returns the mark alone or an empty string.
    return markedFundName(QString(), m_store.follows(grid.cell(1, row)));
}

void RankingFollow::updateToggleText() {
    const ResultGrid& grid = m_rankList->grid();
    const int row = grid.currentRow();
    // A row outside the list, such as no current row, reads as not followed.
    const bool followed =
        row >= 1 && row < grid.rowCount() && m_store.follows(fundNameOfCell(grid.cell(1, row)));
    m_toggle->setText(followed ? QStringLiteral("取消关注") : QStringLiteral("关注"));
}

void RankingFollow::toggleCurrent() {
    ResultGrid& grid = m_rankList->grid();
    const int row = grid.currentRow();
    if (row < 1 || row >= grid.rowCount())
        return;
    const QString name = fundNameOfCell(grid.cell(1, row));
    if (name.trimmed().isEmpty())
        return;
    bool followed = false;
    try {
        // toggle returns the state after the change.
        followed = m_store.toggle(name);
    } catch (const FileWriteError& error) {
        qCWarning(lcUi) << "follow file not written:" << error.what();
        // After a failed write the state is read back from the store, so the relist decision below
        // matches what it holds.
        followed = m_store.follows(name);
        showMessageBox(
            m_rankList->window(),
            QStringLiteral("关注列表无法保存（%1），本次运行中仍然有效。").arg(error.fileName()),
            MessageIcon::Error);
    }
    m_rankList->viewport()->update(); // the mark is painted
    updateToggleText();
    // Only an unfollow can hide the row under the filter, so only then is the list filled again.
    if (onlyFollowed() && !followed)
        m_relist();
}

} // namespace tamso

#include "moc_rankingfollow.cpp"
