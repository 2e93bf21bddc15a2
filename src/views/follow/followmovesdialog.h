#pragma once

#include "data/followfile.h"
#include "grid/dataview.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace tamso {

class FollowStore;
class GridView;
struct FollowedMoves;

// 关注私募动向（YYYY年Q季度）: the moves of the followed funds and stocks, period by period,
// newest first; below them, when some followed name is no longer in the data, the list
// 已不在数据中 with a button that stops following the chosen ones (in store). Non-modal.
class FollowMovesDialog : public QDialog {
    Q_OBJECT
public:
    FollowMovesDialog(const ReferenceTables& tables, const FollowedMoves& moves, FollowStore& store,
                      QWidget* parent = nullptr);
    GridView& moveList() const { return *m_list; }
    // The 已不在数据中 list (hidden when empty) and its button.
    QListWidget& missingList() const { return *m_missingList; }
    QPushButton& removeMissingButton() const { return *m_removeMissing; }

    // Stops following the chosen entries of the 已不在数据中 list; a failed write is reported
    // (the entries are gone for this run all the same).
    void removeChosenMissing();

private:
    FollowStore& m_store;
    GridView* m_list;
    QWidget* m_missingBox;
    QListWidget* m_missingList;
    QPushButton* m_removeMissing;
};

// Reads the moves of the followed funds and stocks since the period the user last saw (loading
// T_smHist when missing) and shows them; with no move and no missing name it says so in a
// message. Used by the ranking tool bar's button.
void showFollowedMoves(const ViewContext& context);

// At start: when funds or stocks are followed, the data date differs from the one last shown and
// a followed fund or stock moved in a period the user has not seen, shows the dialog and
// remembers the data date and the latest period. Reports a damaged follow file once.
void showFollowedMovesAtStart(const ViewContext& context);

} // namespace tamso
