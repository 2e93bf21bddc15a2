/*
 * Draws one horizontal profile bar as a filled, outlined rectangle of fixed height whose width
 * follows setBarWidth. The widget is resized to the bar on each change, and mouse events pass
 * through to whatever lies beneath it.
 */
#include "views/ranking/barshape.h"

#include "grid/themecolors.h"

#include <QPainter>

#include <algorithm>

namespace tamso {

namespace {
constexpr int kBarHeight = 12;
} // namespace

BarShape::BarShape(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(m_barWidth, kBarHeight);
}

void BarShape::setBarWidth(int width) {
    m_barWidth = std::max(width, 0);
    resize(m_barWidth, kBarHeight);
    update();
}

void BarShape::paintEvent(QPaintEvent*) {
    if (m_barWidth <= 0)
        return;
    QPainter painter(this);
    painter.setPen(colorFromTColor(theme::kProfileBarOutline));
    painter.setBrush(colorFromTColor(theme::kBar));
    // The rectangle is one pixel short in each direction because the outline is drawn on its edge,
    // so a width of 60 covers pixels 0 to 59.
    painter.drawRect(0, 0, m_barWidth - 1, kBarHeight - 1);
}

} // namespace tamso

#include "moc_barshape.cpp"
