/*
 * Hosts one frame at a time in a margin-free vertical layout and paints a centred caption behind
 * it; place adopts a frame only once and keeps its hidden state, so the caller decides when it
 * shows.
 */
#include "shell/mainpanel.h"

#include "grid/themecolors.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tamso {

TMainPanel::TMainPanel(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void TMainPanel::setCaption(const QString& caption) {
    m_caption = caption;
    update();
}

void TMainPanel::place(QWidget* frame) {
    if (frame->parentWidget() == this && m_layout->indexOf(frame) >= 0)
        return;
    // Reparenting hides a widget, so its visibility from before setParent is restored afterwards.
    const bool wasHidden = frame->isHidden();
    frame->setParent(this);
    m_layout->addWidget(frame);
    frame->setHidden(wasHidden);
}

void TMainPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(ColorFromTColor(theme::kPanelCaption));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, m_caption);
}

} // namespace tamso
