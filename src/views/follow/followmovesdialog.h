#pragma once

#include "grid/dataview.h"

#include <QDialog>

namespace tamso {

class FollowStore;
class GridView;
struct FollowedMoves;

// The follow list of this run: loaded from its file on first use. The first call's problem text
// (a damaged file kept aside) goes to problem, later calls give none, so it is reported once.
FollowStore& sharedFollowStore(QString* problem = nullptr);

// 关注私募动向（YYYY年Q季度）: each followed fund's moves at the latest period. Non-modal.
class FollowMovesDialog : public QDialog {
    Q_OBJECT
public:
    FollowMovesDialog(const ReferenceTables& tables, const FollowedMoves& moves,
                      QWidget* parent = nullptr);
    GridView& moveList() const { return *m_list; }

private:
    GridView* m_list;
};

// Reads the moves of the followed funds (loading T_smHist when missing) and shows them; with no
// move it says so in a message. Used by the ranking tool bar's button.
void showFollowedMoves(const ViewContext& context);

// At start: when funds are followed, the data date differs from the one last shown and a followed
// fund moved, shows the dialog and remembers the data date. Reports a damaged follow file once.
void showFollowedMovesAtStart(const ViewContext& context);

} // namespace tamso
