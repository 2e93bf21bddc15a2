/*
 * A splitter whose handle drags are checked by an optional size predicate before the split moves.
 * The custom handle turns the mouse position into a leading-edge position and calls tryMoveHandle.
 * That converts the position into the size left for the trailing widget, asks m_acceptsSize, and
 * only then moves handle 1.
 */
#include "views/ranking/limitedsplitter.h"

#include <QMouseEvent>
#include <QSplitterHandle>

namespace tamso {

bool splitterAcceptsSize(int newSize, int minSize) {
    // The minimum itself is rejected: with a minimum of 100, 101 is accepted and 100 is not.
    return newSize > minSize;
}

namespace {

class LimitedSplitterHandle : public QSplitterHandle {
public:
    LimitedSplitterHandle(Qt::Orientation orientation, LimitedSplitter* parent)
        : QSplitterHandle(orientation, parent)
        , m_splitter(parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_offset = pick(event->position().toPoint());
        QSplitterHandle::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        // The move is not passed to QSplitterHandle, so every drag goes through tryMoveHandle and
        // its size check.
        const int pos =
            pick(m_splitter->mapFromGlobal(event->globalPosition().toPoint())) - m_offset;
        m_splitter->tryMoveHandle(pos);
    }

private:
    int pick(QPoint point) const { return orientation() == Qt::Horizontal ? point.x() : point.y(); }

    LimitedSplitter* m_splitter;
    int m_offset = 0;
};

} // namespace

LimitedSplitter::LimitedSplitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
    // Children cannot be collapsed and resizing is live, so the widgets follow the drag while the
    // predicate guards the sizes.
    setChildrenCollapsible(false);
    setOpaqueResize(true);
}

int LimitedSplitter::trailingSizeAt(int pos) const {
    const QRect area = contentsRect();
    const int end = orientation() == Qt::Horizontal ? area.right() + 1 : area.bottom() + 1;
    // Example: a 500-pixel content area with a 5-pixel handle at position 300 leaves 500 − 300 − 5
    // = 195 for the trailing widget.
    return end - pos - handleWidth();
}

int LimitedSplitter::positionForTrailingSize(int size) const {
    // This is the inverse of trailingSizeAt: a size of 195 maps back to 500 − 5 − 195 = 300 in the
    // same example.
    return trailingSizeAt(0) - size;
}

bool LimitedSplitter::tryMoveHandle(int pos) {
    if (count() < 2)
        return false;
    const int newSize = trailingSizeAt(pos);
    // Without a predicate, every size is accepted.
    if (m_acceptsSize && !m_acceptsSize(newSize))
        return false;
    // Index 1 is the handle between the first two widgets, and it is placed at the position that
    // gives the trailing widget exactly newSize.
    moveSplitter(positionForTrailingSize(newSize), 1);
    return true;
}

QSplitterHandle* LimitedSplitter::createHandle() {
    return new LimitedSplitterHandle(orientation(), this);
}

} // namespace tamso

#include "moc_limitedsplitter.cpp"
