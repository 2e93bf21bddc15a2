#pragma once

#include <QSplitter>

#include <functional>

namespace tamso {

// A drag may not make a panel this small or smaller: the resize is refused when the proposed
// size is less than or equal to the minimum.
bool splitterAcceptsSize(int newSize, int minSize);

// A splitter of two panes whose handle asks before it moves: the size check gets the size
// the pane after the handle would have (the right-hand panel, or the bottom panel) and may refuse
// the move; a refused move leaves the panes as they were.
class LimitedSplitter : public QSplitter {
    Q_OBJECT
public:
    // Whether the pane after the handle may get the proposed size.
    using AcceptsSize = std::function<bool(int newSize)>;

    LimitedSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setAcceptsSize(AcceptsSize acceptsSize) { m_acceptsSize = std::move(acceptsSize); }

    // Size the pane after the handle gets with the handle at pos (splitter coordinates).
    int trailingSizeAt(int pos) const;
    // Handle position that gives the pane after the handle that size.
    int positionForTrailingSize(int size) const;
    // Moves the handle to pos when the size check accepts; returns whether it moved.
    bool tryMoveHandle(int pos);

protected:
    QSplitterHandle* createHandle() override;

private:
    AcceptsSize m_acceptsSize;
};

} // namespace tamso
