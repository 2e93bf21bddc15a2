/*
 * Adds a follow / unfollow action to a stock list grid, as the first entry of its context menu and
 * as Ctrl+D, and backs it with a FollowStore. The action's text and enabled state are recomputed
 * from the list's current row whenever that row changes, and again through an event filter just
 * before a context menu or shortcut is handled. Triggering toggles the row's stock code in the
 * store. If the write fails, the result is read back from the store. The outcome is confirmed with
 * a tooltip under the row's first cell. followCodeOfGridRow maps a row to its code through
 * stockOfGridRow and the code table.
 */
#include "views/holders/stockfollow.h"

#include "data/fileerror.h"
#include "data/followfile.h"
#include "data/referencetables.h"
#include "grid/gridview.h"
#include "grid/messagebox.h"
#include "grid/resultgrid.h"
#include "grid/uilog.h"
#include "views/holders/holdersentry.h"
#include "views/holders/stocklookup.h"

#include <QEvent>
#include <QToolTip>

namespace tamso {

QString followCodeOfGridRow(const ResultGrid& grid, int row, const ReferenceTables& tables) {
    const int codeId = stockOfGridRow(grid, row, tables);
    // A negative CodeID means the row names no stock and gives an empty code. Otherwise the code
    // is trimmed so the store sees it without surrounding spaces.
    return codeId < 0 ? QString() : codeRecordCode(tables.codeRecord(codeId)).trimmed();
}

QString stockFollowNotice(const QString& name, const QString& code, bool followed) {
    // The followed flag picks the prefix, and the code follows the name in full-width brackets.
    return (followed ? QStringLiteral("已关注 ") : QStringLiteral("已取消关注 ")) + name +
           QStringLiteral("（") + code + QStringLiteral("）");
}

StockFollowAction::StockFollowAction(GridView* list, const ReferenceTables& tables,
                                     FollowStore& store)
    : QAction(QStringLiteral("关注"), list)
    , m_list(list)
    , m_tables(tables)
    , m_store(store) {
    setObjectName(QStringLiteral("followStockAction"));
    setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    // With WidgetShortcut, Ctrl+D fires only while the list itself has focus, so other grids are
    // unaffected.
    setShortcutContext(Qt::WidgetShortcut);
    // First in the list's context menu, before copy and export.
    const QList<QAction*> existing = list->actions();
    // Inserting before null appends. When the list already has actions, this one goes before the
    // first of them.
    list->insertAction(existing.isEmpty() ? nullptr : existing.first(), this);
    connect(this, &QAction::triggered, this, &StockFollowAction::toggleCurrent);
    connect(&list->grid(), &ResultGrid::currentRowChanged, this, [this] { updateText(); });
    // The row's cells may change under the same current row (a list filled again, a dialog
    // switched to a list of funds): looked at again right before the menu or the shortcut acts.
    list->installEventFilter(this);
    updateText();
}

bool StockFollowAction::eventFilter(QObject* watched, QEvent* event) {
    // ShortcutOverride arrives before the shortcut is matched, so the enabled state is current
    // when Ctrl+D is checked. The event is never consumed here.
    if (watched == m_list &&
        (event->type() == QEvent::ContextMenu || event->type() == QEvent::ShortcutOverride))
        updateText();
    return QAction::eventFilter(watched, event);
}

void StockFollowAction::updateText() {
    const ResultGrid& grid = m_list->grid();
    const QString code = followCodeOfGridRow(grid, grid.currentRow(), m_tables);
    // A row that names no stock (a list of funds) offers nothing to follow.
    setEnabled(!code.isEmpty());
    // Only a row with a code can show 取消关注, and only if the store already follows that code.
    setText(!code.isEmpty() && m_store.followsStock(code) ? QStringLiteral("取消关注")
                                                          : QStringLiteral("关注"));
}

void StockFollowAction::toggleCurrent() {
    const ResultGrid& grid = m_list->grid();
    const int row = grid.currentRow();
    const QString code = followCodeOfGridRow(grid, row, m_tables);
    if (code.isEmpty())
        return;
    bool followed = false;
    try {
        // toggleStock returns the new state: true when the code is now followed.
        followed = m_store.toggleStock(code);
    } catch (const FileWriteError& error) {
        qCWarning(lcUi) << "follow file not written:" << error.what();
        // After a failed write the store's in-memory state is read back, so the notice still
        // reports the change that holds for this run.
        followed = m_store.followsStock(code);
        showMessageBox(
            m_list->window(),
            QStringLiteral("关注列表无法保存（%1），本次运行中仍然有效。").arg(error.fileName()),
            MessageIcon::Error);
    }
    // Refreshes the text so the next menu offers the opposite action.
    updateText();
    // The name is looked up from the code again, through a linear search of the code table.
    const QString name = m_tables.stockName(codeIdOfStockCode(m_tables, code));
    // Column 0's rectangle is in viewport coordinates, so its bottom-left corner is mapped to
    // global coordinates for the tooltip.
    const QRect cell = m_list->cellRect(0, row);
    QToolTip::showText(m_list->viewport()->mapToGlobal(cell.bottomLeft()),
                       stockFollowNotice(name, code, followed), m_list);
}

} // namespace tamso

#include "moc_stockfollow.cpp"
