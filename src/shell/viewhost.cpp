/*
 * A panel that stacks the placed views in a margin-free vertical layout and paints its caption,
 * centred, behind them.
 */
#include "shell/viewhost.h"

#include "grid/themecolors.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tamso {

ViewHost::ViewHost(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void ViewHost::setCaption(const QString& caption) {
    m_caption = caption;
    update();
}

void ViewHost::place(QWidget* view) {
    // Placing a view that is already in the layout does nothing, so it is never added twice.
    if (view->parentWidget() == this && m_layout->indexOf(view) >= 0)
        return;
    const bool wasHidden = view->isHidden();
    // Reparenting hides a widget, so its earlier hidden state is put back afterwards.
    view->setParent(this);
    m_layout->addWidget(view);
    view->setHidden(wasHidden);
}

void ViewHost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(colorFromTColor(theme::kPanelCaption));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, m_caption);
}

} // namespace tamso

#include "moc_viewhost.cpp"
