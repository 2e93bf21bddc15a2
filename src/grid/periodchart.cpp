/*
 * Draws a chart of report periods: a bar for each period's amount and a line with points for its
 * count, each scaled to its largest value. setSeries fills the gaps between periods with zero
 * entries through withEveryPeriod and clears the chosen period. Clicks, tooltips and the keys map
 * positions through plotRect and periodChartSlotAt to a slot index; a click or Enter emits
 * periodActivated for it. m_current is the outlined slot, or -1 for none.
 */
#include "grid/periodchart.h"

#include "data/reportperiod.h"
#include "data/valueformat.h"
#include "grid/themecolors.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace tamso {

QString periodChartTooltip(const PeriodChartPoint& point, const QString& amountName,
                           const QString& countName) {
    return reportPeriodText(point.reportDate) + u'\n' + amountName + u'：' +
           amountTextSingle(point.amount) + u'\n' + countName + u'：' +
           QString::number(point.count);
}

// Sorted stably by date, then every period nextReportPeriod yields between neighbours is added
// with zero amount and count; gap filling stops once the list holds kMaxChartPeriods entries, but
// the given points are always kept, duplicates included.
std::vector<PeriodChartPoint> withEveryPeriod(std::vector<PeriodChartPoint> points) {
    std::stable_sort(points.begin(), points.end(),
                     [](const PeriodChartPoint& a, const PeriodChartPoint& b) {
                         return a.reportDate < b.reportDate;
                     });
    std::vector<PeriodChartPoint> every;
    every.reserve(points.size());
    for (const PeriodChartPoint& point : points) {
        if (!every.empty()) {
            // A damaged date far from the others must not make the chart endless.
            for (qint32 period = nextReportPeriod(every.back().reportDate);
                 period < point.reportDate && int(every.size()) < kMaxChartPeriods;
                 period = nextReportPeriod(period))
                every.push_back({period, 0, 0});
        }
        every.push_back(point);
    }
    return every;
}

int periodChartSlotAt(int x, int plotLeft, int plotWidth, int n) {
    // Example: x 150 px into a 300 px plot with 4 slots gives 150 * 4 / 300 = 2; the 64-bit
    // product cannot overflow and the min keeps the last pixel in the last slot.
    if (n <= 0 || plotWidth <= 0 || x < plotLeft || x >= plotLeft + plotWidth)
        return -1;
    return std::min(n - 1, int(qint64(x - plotLeft) * n / plotWidth));
}

// With nothing chosen (-1), Left and Right both choose the last period; at an end a step stays
// there, e.g. Left from 0 stays 0.
int periodAfterKey(int current, int count, int key) {
    if (count <= 0)
        return -1;
    current = std::min(current, count - 1);
    switch (key) {
    case Qt::Key_Left:
        return current < 0 ? count - 1 : std::max(0, current - 1);
    case Qt::Key_Right:
        return current < 0 ? count - 1 : std::min(count - 1, current + 1);
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return count - 1;
    default:
        return current;
    }
}

PeriodChart::PeriodChart(QWidget* parent)
    : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(140);
    // paintEvent fills the whole widget first, so Qt need not clear it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PeriodChart::setSeries(std::vector<PeriodChartPoint> points, const QString& amountName,
                            const QString& countName) {
    m_points = withEveryPeriod(std::move(points));
    m_current = -1;
    m_amountName = amountName;
    m_countName = countName;
    update();
}

void PeriodChart::setCurrentPeriod(int index) {
    // An index outside the points means no chosen period.
    const int chosen = index >= 0 && index < int(m_points.size()) ? index : -1;
    if (chosen == m_current)
        return;
    m_current = chosen;
    update();
}

void PeriodChart::mousePressEvent(QMouseEvent* event) {
    const QRect plot = plotRect();
    const int i = periodChartSlotAt(int(event->position().x()), plot.left(), plot.width(),
                                    int(m_points.size()));
    // Other buttons and clicks outside the plot go to QWidget.
    if (event->button() != Qt::LeftButton || i < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    setCurrentPeriod(i);
    emit periodActivated(i);
}

void PeriodChart::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_current >= 0) {
        emit periodActivated(m_current);
        return;
    }
    const int moved = periodAfterKey(m_current, int(m_points.size()), key);
    // The four navigation keys are consumed even when nothing moves, as at an end; other keys go
    // to QWidget.
    if (moved != m_current || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home ||
        key == Qt::Key_End) {
        setCurrentPeriod(moved);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PeriodChart::setEmptyText(const QString& text) {
    m_emptyText = text;
    update();
}

QRect PeriodChart::plotRect() const {
    // Room for the amount axis on the left, the count axis on the right, legend and labels.
    return rect().adjusted(64, 22, -36, -20);
}

void PeriodChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colorFromTColor(theme::kCellBackground));
    const QColor axisText = colorFromTColor(theme::kTitle);
    const QColor plain = colorFromTColor(theme::kText);
    if (m_points.empty()) {
        p.setPen(plain);
        p.drawText(rect(), Qt::AlignCenter, m_emptyText);
        return;
    }
    const QRect plot = plotRect();
    if (plot.width() <= 0 || plot.height() <= 0)
        return;
    // The maxima start at 0, so with no positive value the share below is 0 and no bar or line
    // rises.
    double maxAmount = 0;
    int maxCount = 0;
    for (const PeriodChartPoint& point : m_points) {
        maxAmount = std::max(maxAmount, point.amount);
        maxCount = std::max(maxCount, point.count);
    }
    const int n = int(m_points.size());
    // Slots have fractional width, so n bars fill the plot exactly.
    const double slot = double(plot.width()) / n;

    p.setPen(colorFromTColor(theme::kBorder));
    p.drawRect(plot.adjusted(0, 0, -1, -1));

    // Legend.
    p.fillRect(QRect(plot.left(), 6, 10, 10), colorFromTColor(theme::kBar));
    p.setPen(plain);
    p.drawText(plot.left() + 14, 15, m_amountName);
    const int lineLegend = plot.left() + 24 + p.fontMetrics().horizontalAdvance(m_amountName);
    p.setPen(QPen(colorFromTColor(theme::kRise), 2));
    p.drawLine(lineLegend, 11, lineLegend + 12, 11);
    p.setPen(plain);
    p.drawText(lineLegend + 16, 15, m_countName);

    // Axes: the largest amount on the left, the largest count on the right.
    p.setPen(axisText);
    p.drawText(QRect(0, plot.top() - 8, plot.left() - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
               amountTextSingle(maxAmount));
    p.drawText(QRect(0, plot.bottom() - 8, plot.left() - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("0"));
    p.drawText(QRect(plot.right() + 4, plot.top() - 8, 32, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QString::number(maxCount));

    // The chosen period: its slot outlined, brighter while the chart has the focus.
    if (m_current >= 0 && m_current < n) {
        const int left = plot.left() + int(m_current * slot);
        p.setPen(
            QPen(colorFromTColor(hasFocus() ? theme::kAccent : theme::kBorder), 1, Qt::DashLine));
        p.drawRect(QRect(left, plot.top() + 1, std::max(2, int(slot)) - 1, plot.height() - 3));
    }

    // Bars.
    for (int i = 0; i < n; ++i) {
        const double share = maxAmount > 0 ? m_points[std::size_t(i)].amount / maxAmount : 0;
        const int height = int(share * (plot.height() - 2));
        // Each bar takes the middle 60% of its slot, starting 20% in, and is at least 1 px wide.
        const int left = plot.left() + int(i * slot + slot * 0.2);
        const int width = std::max(1, int(slot * 0.6));
        p.fillRect(QRect(left, plot.bottom() - height, width, height),
                   colorFromTColor(theme::kBar));
    }
    // Count line with its points.
    QPolygonF line;
    for (int i = 0; i < n; ++i) {
        const double share = maxCount > 0 ? double(m_points[std::size_t(i)].count) / maxCount : 0;
        line << QPointF(plot.left() + (i + 0.5) * slot,
                        plot.bottom() - share * (plot.height() - 2));
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colorFromTColor(theme::kRise), 2));
    p.drawPolyline(line);
    p.setBrush(colorFromTColor(theme::kRise));
    for (const QPointF& point : line)
        p.drawEllipse(point, 2.5, 2.5);
    p.setRenderHint(QPainter::Antialiasing, false);

    // Period labels, thinned out so they do not overlap.
    p.setPen(axisText);
    const int labelWidth = p.fontMetrics().horizontalAdvance(QStringLiteral("00Q0")) + 6;
    // Example: labels 40 px wide in 12 px slots give int(40 / 12) + 1 = 4, so every fourth period
    // is labelled.
    const int step = std::max(1, int(labelWidth / std::max(slot, 1.0)) + 1);
    for (int i = 0; i < n; i += step)
        p.drawText(QRect(int(plot.left() + i * slot), plot.bottom() + 2,
                         std::max(int(slot), labelWidth), 16),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   shortReportPeriodText(m_points[std::size_t(i)].reportDate));
}

// Tooltips show the period under the cursor and hide outside the plot; the event is always
// consumed.
bool PeriodChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QRect plot = plotRect();
        const int i =
            periodChartSlotAt(help->pos().x(), plot.left(), plot.width(), int(m_points.size()));
        if (i >= 0)
            QToolTip::showText(
                help->globalPos(),
                periodChartTooltip(m_points[std::size_t(i)], m_amountName, m_countName), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace tamso

#include "moc_periodchart.cpp"
