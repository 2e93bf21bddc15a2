#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>

class QAction;
class QCheckBox;
class QPushButton;
class QWidget;

namespace tamso {

class FollowStore;
class GridView;
class ResultGrid;
struct ViewContext;

// The mark of a followed fund before its name in the ranking list: painted, never stored in the
// list's cells (copy and export write the name alone).
inline constexpr char16_t kFollowMark = u'★';
QString markedFundName(const QString& name, bool followed);
// The fund name of a list cell, without the mark.
QString fundNameOfCell(const QString& text);

// Following funds from the ranking list: the context-menu entry 关注 / 取消关注 and Ctrl+D on the
// current row, the check box 只看关注 and the button 关注动向 of the tool bar. The view asks it
// whether a fund passes the 只看关注 filter and to mark the rows it fills; it tells the view to
// list again (relist) when the filter changes.
class RankingFollow : public QObject {
    Q_OBJECT
public:
    RankingFollow(const ViewContext& context, GridView* rankList, QWidget* toolBar,
                  FollowStore& store, std::function<void()> relist);

    bool onlyFollowed() const;
    bool passes(const QString& fundName) const;
    // The mark the list paints before the name in column 1 of row when the fund is followed (the
    // cell itself holds the name alone); empty otherwise.
    QString markOf(const ResultGrid& grid, int col, int row) const;
    QCheckBox* onlyFollowedBox() const { return m_onlyFollowed; }
    QPushButton* movesButton() const { return m_movesButton; }
    QAction* toggleAction() const { return m_toggle; }
    // Follows or unfollows the fund of the current row; reports a failed write.
    void toggleCurrent();

private:
    void updateToggleText();

    const ViewContext& m_context;
    GridView* m_rankList;
    FollowStore& m_store;
    std::function<void()> m_relist;
    QAction* m_toggle;
    QCheckBox* m_onlyFollowed;
    QPushButton* m_movesButton;
};

} // namespace tamso
