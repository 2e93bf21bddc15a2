#pragma once

#include <QString>
#include <QWidget>

#include <vector>

namespace tamso {

// One period of a chart: an amount of money (drawn as a bar) and a count (drawn as a line).
struct PeriodChartPoint {
    qint32 reportDate = 0; // yyyymmdd
    double amount = 0;
    int count = 0;
};

// "2012年1季度\n<amount name>：1.23亿\n<count name>：5" — what hovering a point shows.
QString periodChartTooltip(const PeriodChartPoint& point, const QString& amountName,
                           const QString& countName);
// The points sorted by period, with a point of 0 for every report period between the first and
// the last that has none: a chart's axis runs over every quarter, so a gap shows as a gap and not
// as two neighbouring periods. At most kMaxChartPeriods periods are made up.
std::vector<PeriodChartPoint> withEveryPeriod(std::vector<PeriodChartPoint> points);
inline constexpr int kMaxChartPeriods = 800;
// Index of the period under x in a plot of width plotWidth starting at plotLeft with n periods
// (each gets an equal slot); -1 outside.
int periodChartSlotAt(int x, int plotLeft, int plotWidth, int n);

// The period a key moves the chart's chosen period to: Left/Right one step, Home/End to the
// first/last; current -1 (none chosen) goes to the last period. -1 when there are none; other
// keys leave current as it is.
int periodAfterKey(int current, int count, int key);

// A small dark chart of amounts and counts per report period, in the colours of the lists:
// amount bars in the bar yellow, the count line in the rise red, axis texts in the header
// yellow. Painted by the client itself so it keeps the grids' dark look and needs no chart
// library.
class PeriodChart : public QWidget {
    Q_OBJECT
public:
    explicit PeriodChart(QWidget* parent = nullptr);

    // Shows the points over every report period from the first to the last (withEveryPeriod).
    void setSeries(std::vector<PeriodChartPoint> points, const QString& amountName,
                   const QString& countName);
    const std::vector<PeriodChartPoint>& points() const { return m_points; }
    // Text shown when there are no points.
    void setEmptyText(const QString& text);
    const QString& emptyText() const { return m_emptyText; }
    // The chosen period (index into points; -1 none), marked in the chart. A click chooses and
    // opens a period; the arrow keys move the choice and Enter opens it (periodActivated).
    int currentPeriod() const { return m_current; }
    void setCurrentPeriod(int index);

signals:
    void periodActivated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect plotRect() const;

    std::vector<PeriodChartPoint> m_points;
    QString m_amountName;
    QString m_countName;
    QString m_emptyText;
    int m_current = -1;
};

} // namespace tamso
