/*
 * Paints the toolbar icons as vector drawings through a QIconEngine, so each size and pixel ratio
 * Qt asks for is drawn afresh rather than scaled from a bitmap. makeToolbarIcon wraps an engine
 * that holds the chosen ToolbarIcon. The engine's paint maps the requested rectangle onto the 32
 * by 32 design grid and calls one draw function for the icon. Both pixmap requests render through
 * that same paint, and a disabled icon is the same drawing at lower opacity.
 */
#include "shell/toolbaricons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace tamso {

namespace {

// All drawing is on a 32 x 32 design grid, scaled to the requested rectangle.
void drawPassport(QPainter& p) {
    // An ID card with a portrait.
    QLinearGradient card(0, 5, 0, 27);
    card.setColorAt(0, QColor(0x4F, 0x9C, 0xE8));
    card.setColorAt(1, QColor(0x25, 0x63, 0xB8));
    p.setPen(QPen(QColor(0x1A, 0x3F, 0x78), 1));
    p.setBrush(card);
    // Half-unit coordinates put the 1-unit outline on pixel centres: at 32 px the pen centred on x
    // 2.5 covers exactly pixels 2 to 3, so the edges stay crisp.
    p.drawRoundedRect(QRectF(2.5, 6.5, 27, 20), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF2, 0xF6, 0xFC));
    p.drawEllipse(QRectF(6.5, 10, 7, 7));
    QPainterPath shoulders;
    shoulders.moveTo(5, 23.5);
    // Both control points sit 6 units above the ends, so the curve bulges upward. closeSubpath
    // then adds the straight base line from (15, 23.5) back to (5, 23.5).
    shoulders.cubicTo(5, 17.5, 15, 17.5, 15, 23.5);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    p.setBrush(QColor(0xDD, 0xEA, 0xF8));
    p.drawRoundedRect(QRectF(17.5, 11, 9, 2), 1, 1);
    p.drawRoundedRect(QRectF(17.5, 15.5, 9, 2), 1, 1);
    // The third line is shorter (6 units against 9).
    p.drawRoundedRect(QRectF(17.5, 20, 6, 2), 1, 1);
}

void drawRanking(QPainter& p) {
    // A podium: 2nd, 1st, 3rd.
    const struct {
        QRectF rect;
        QColor top;
        QColor bottom;
    } steps[] = {
        {QRectF(3, 15, 8.5, 14), QColor(0xE3, 0xE6, 0xEA), QColor(0x9A, 0xA0, 0xA8)},
        {QRectF(11.5, 9, 9, 20), QColor(0xFF, 0xD8, 0x4A), QColor(0xD9, 0x8E, 0x0B)},
        {QRectF(20.5, 19, 8.5, 10), QColor(0xE8, 0xA8, 0x6A), QColor(0xA8, 0x5E, 0x22)},
    };
    p.setPen(QPen(QColor(0x30, 0x30, 0x30, 160), 0.8));
    for (const auto& step : steps) {
        // The gradient spans each step's own top and bottom, so every step shades fully whatever
        // its height.
        QLinearGradient g(step.rect.topLeft(), step.rect.bottomLeft());
        g.setColorAt(0, step.top);
        g.setColorAt(1, step.bottom);
        p.setBrush(g);
        p.drawRect(step.rect);
    }
    // A star above the winner.
    QPainterPath star;
    const QPointF c(16, 4.8);
    // Ten vertices alternate between the outer radius 4.2 and the inner radius 1.8. They are
    // spaced pi/5 (36 degrees) apart, starting straight up at -pi/2. For example, i = 0 gives (16,
    // 4.8 - 4.2) = (16, 0.6), the top point.
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 == 0) ? 4.2 : 1.8;
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        // The first vertex starts the path and each later one extends it.
        i == 0 ? star.moveTo(pt) : star.lineTo(pt);
    }
    star.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xD8, 0x4A));
    p.drawPath(star);
}

void drawPools(QPainter& p) {
    // Candlesticks in a round pool.
    QRadialGradient bg(QPointF(16, 14), 16);
    bg.setColorAt(0, QColor(0x3A, 0x4A, 0x5E));
    bg.setColorAt(1, QColor(0x1C, 0x26, 0x33));
    p.setPen(QPen(QColor(0x6E, 0x8C, 0xAE), 1.2));
    p.setBrush(bg);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    const struct {
        double x, wickTop, wickBottom, bodyTop, bodyBottom;
        QColor color;
    } candles[] = {
        {9, 9, 24, 12, 20, QColor(0x00, 0xDD, 0xDD)},
        {16, 6, 22, 8, 17, QColor(0xFF, 0x3B, 0x30)},
        {23, 10, 25, 13, 21, QColor(0xFF, 0x3B, 0x30)},
    };
    for (const auto& k : candles) {
        p.setPen(QPen(k.color, 1.2));
        p.drawLine(QPointF(k.x, k.wickTop), QPointF(k.x, k.wickBottom));
        // The pen is cleared before the body, so the 4.4-wide body, centred on x, has no outline.
        // The first body spans 20 - 12 = 8 units.
        p.setPen(Qt::NoPen);
        p.setBrush(k.color);
        p.drawRect(QRectF(k.x - 2.2, k.bodyTop, 4.4, k.bodyBottom - k.bodyTop));
    }
}

void drawHelp(QPainter& p) {
    QLinearGradient g(0, 2, 0, 30);
    g.setColorAt(0, QColor(0x5C, 0xC8, 0x6E));
    g.setColorAt(1, QColor(0x23, 0x8A, 0x3A));
    p.setPen(QPen(QColor(0x17, 0x5E, 0x27), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(2.5, 2.5, 27, 27));
    QPen pen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // No brush, so the open question-mark path is only stroked and its round caps show at both
    // ends.
    p.setBrush(Qt::NoBrush);
    QPainterPath q;
    q.moveTo(11.5, 12);
    q.cubicTo(11.5, 6.5, 20.5, 6.5, 20.5, 12);
    q.cubicTo(20.5, 15.5, 16, 15.5, 16, 19);
    p.drawPath(q);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 24.2), 2, 2);
}

void drawUpdate(QPainter& p) {
    // A download arrow into a tray.
    p.setPen(QPen(QColor(0xB8, 0xC4, 0xD0), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without a brush the open tray path draws as a U-shaped stroke instead of a filled shape.
    p.setBrush(Qt::NoBrush);
    QPainterPath tray;
    tray.moveTo(4, 19);
    tray.lineTo(4, 27);
    tray.lineTo(28, 27);
    tray.lineTo(28, 19);
    p.drawPath(tray);
    QLinearGradient g(0, 3, 0, 23);
    g.setColorAt(0, QColor(0x62, 0xB4, 0xFF));
    g.setColorAt(1, QColor(0x1E, 0x78, 0xE0));
    p.setPen(QPen(QColor(0x14, 0x4E, 0x96), 1));
    p.setBrush(g);
    QPainterPath arrow;
    // The shaft runs 7 units wide (12.5 to 19.5) down to y 12. The head widens to 17 units (7.5 to
    // 24.5) and meets the tip at (16, 22.5), below the top of the tray's sides at y 19.
    arrow.moveTo(12.5, 3);
    arrow.lineTo(19.5, 3);
    arrow.lineTo(19.5, 12);
    arrow.lineTo(24.5, 12);
    arrow.lineTo(16, 22.5);
    arrow.lineTo(7.5, 12);
    arrow.lineTo(12.5, 12);
    arrow.closeSubpath();
    p.drawPath(arrow);
}

void drawMoneyFlow(QPainter& p) {
    // A coin with an upward trend.
    QRadialGradient coin(QPointF(13, 13), 14);
    coin.setColorAt(0, QColor(0xFF, 0xE8, 0x80));
    coin.setColorAt(1, QColor(0xD9, 0x98, 0x10));
    p.setPen(QPen(QColor(0x8A, 0x5C, 0x00), 1));
    p.setBrush(coin);
    p.drawEllipse(QRectF(2.5, 6.5, 21, 21));
    p.setPen(QPen(QColor(0x7A, 0x4E, 0x00), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // These four strokes form a Y-shaped mark with a crossbar, centred on the coin.
    p.drawLine(QPointF(9, 11), QPointF(13, 16));
    p.drawLine(QPointF(17, 11), QPointF(13, 16));
    p.drawLine(QPointF(13, 16), QPointF(13, 23));
    p.drawLine(QPointF(9.5, 17.5), QPointF(16.5, 17.5));
    p.setPen(QPen(QColor(0xFF, 0x3B, 0x30), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(21, 11), QPointF(29, 3));
    p.setBrush(QColor(0xFF, 0x3B, 0x30));
    p.setPen(Qt::NoPen);
    // The triangle's corner at (30, 2) lies just past the trend line's end at (29, 3), so the line
    // meets the head without a gap.
    QPolygonF head{QPointF(30, 2), QPointF(30, 8.5), QPointF(23.5, 2)};
    p.drawPolygon(head);
}

class ToolbarIconEngine : public QIconEngine {
public:
    explicit ToolbarIconEngine(ToolbarIcon icon)
        : m_icon(icon) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // save/restore keeps the translation, scale and opacity from leaking into the caller's
        // painter.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        // For a 24 by 24 rectangle the factor is 0.75, so the design point 16 lands at 12. A
        // non-square rectangle stretches the drawing.
        painter->scale(rect.width() / 32.0, rect.height() / 32.0);
        // Only Disabled changes the drawing; the other modes and either state paint the same.
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        // There is no default branch, so a value outside the enum draws nothing.
        switch (m_icon) {
        case ToolbarIcon::Passport:
            drawPassport(*painter);
            break;
        case ToolbarIcon::Ranking:
            drawRanking(*painter);
            break;
        case ToolbarIcon::Pools:
            drawPools(*painter);
            break;
        case ToolbarIcon::Help:
            drawHelp(*painter);
            break;
        case ToolbarIcon::Update:
            drawUpdate(*painter);
            break;
        case ToolbarIcon::MoneyFlow:
            drawMoneyFlow(*painter);
            break;
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        // The buffer holds physical pixels: a 16 by 16 request at scale 2 gives 32 by 32.
        // setDevicePixelRatio(2) then makes it report 16 by 16 logical.
        QPixmap pixmap(size * scale);
        // A transparent fill keeps the area outside the drawing see-through.
        pixmap.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap's ratio is set and the pixmap is
            // returned.
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(0, 0), size * scale), mode, state);
        }
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    // The only state is m_icon, so a copy built from it draws the same icon.
    QIconEngine* clone() const override { return new ToolbarIconEngine(m_icon); }

private:
    ToolbarIcon m_icon;
};

} // namespace

QIcon makeToolbarIcon(ToolbarIcon icon) {
    // QIcon takes ownership of the engine.
    return QIcon(new ToolbarIconEngine(icon));
}

} // namespace tamso
