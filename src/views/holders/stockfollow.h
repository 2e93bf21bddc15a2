#pragma once

#include <QAction>
#include <QString>

namespace tamso {

class FollowStore;
class GridView;
class ResultGrid;
struct ReferenceTables;

// The code a stock is followed under ("600519") for the stock of a list row; empty when the row
// names no stock in the code table.
QString followCodeOfGridRow(const ResultGrid& grid, int row, const ReferenceTables& tables);

// What the user is told after Ctrl+D on a stock: "已关注 贵州茅台（600519）" or "已取消关注 …".
QString stockFollowNotice(const QString& name, const QString& code, bool followed);

// 关注 / 取消关注 of the stock of a stock list's current row: Ctrl+D on the list and the first
// entry of its context menu. The entry's text says what it will do for the current row; a toggle
// is confirmed by a tip at the row (the lists have no column to mark it in). On a row that names
// no stock the entry is disabled.
class StockFollowAction : public QAction {
    Q_OBJECT
public:
    StockFollowAction(GridView* list, const ReferenceTables& tables, FollowStore& store);

    // Follows or unfollows the stock of the current row; a row without a stock does nothing.
    // A failed write is reported; the change holds for this run.
    void toggleCurrent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateText();

    GridView* m_list;
    const ReferenceTables& m_tables;
    FollowStore& m_store;
};

} // namespace tamso
