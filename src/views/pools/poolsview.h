#pragma once

#include "grid/cellpaint.h"
#include "grid/dataview.h"
#include "grid/themecolors.h"

#include <QString>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tamso {

class GridView;

// The stock pools view ("选股池"): four pools of at most 100 stocks, ranked by the private funds'
// share, chosen with the four tool-bar buttons and searched by stock name. The logic lives in
// pooldefinition/poolrow/poolcandidates/poollist/poolloader; this class wires the widgets.
//
// A pool whose table is not in the database is never half-listed: fillPool reports it in an
// error box and leaves the grid, the quarter label, the button colours and the current pool as
// they were, so the view keeps showing the pool it showed before.
class PoolsView : public DataView {
    Q_OBJECT
public:
    PoolsView(const ViewContext& context, QWidget* parent = nullptr);
    ~PoolsView() override;

    // Clears the quarter label and arms the deferred first load (the pool tables, then pool 1).
    void prepareFirstShow() override;
    // Loads the pool tables again and lists the pool shown, on the stock shown where it is still
    // listed.
    void reloadData() override;

    // Lists the pool of tag (1..4) into the grid, narrowed by the search text. Returns false,
    // changing nothing, for another tag or when the pool cannot be listed (reported).
    bool fillPool(int tag);
    // What a press of a pool's button does: lists it and marks its button as chosen.
    void choosePool(int tag);
    // Lists the current pool again with the search text; says so when the text matched none of
    // the pool's stocks.
    void search();

    // The pool listed now (1..4); 0 before the first.
    int currentPool() const { return m_currentPool; }
    GridView* grid() const { return m_poolGrid; }
    QToolButton* poolButton(int tag) const;

protected:
    void onDeferredLoad() override;

private:
    enum class Listing { NotListed, Listed, SearchMatchedNothing };
    // fillPool, telling also whether a search text left a pool with stocks empty.
    Listing listPool(int tag);
    void setCaptionColor(QToolButton* button, TColor color);

    int m_currentPool = 0;

    QWidget* m_toolBar = nullptr;
    std::array<QToolButton*, 4> m_poolButtons{};
    QLabel* m_searchCaption = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QPushButton* m_searchButton = nullptr;
    QLabel* m_quarterLabel = nullptr;
    GridView* m_poolGrid = nullptr;
};

} // namespace tamso
