#pragma once

#include "grid/dataview.h"
#include "grid/periodchart.h"

#include <QDialog>

#include <vector>

namespace tamso {

class MemDatabase;

// A fund's holdings value (CurSum) and number of stocks (StockCount) per report period from
// T_smPeriod, oldest first. Throws std::runtime_error when the table is not loaded.
std::vector<PeriodChartPoint> readFundHistory(MemDatabase& db, qint32 smID);

// The history chart of one fund, opened from the profile's 历史走势 button. Non-modal, Esc
// closes it; one window per ranking view, showing the fund asked for last.
class FundHistoryWindow : public QDialog {
    Q_OBJECT
public:
    explicit FundHistoryWindow(const ViewContext& context, QWidget* parent = nullptr);
    // Loads T_smPeriod when missing, then shows the fund's periods.
    void showFund(qint32 smID, const QString& name);
    PeriodChart& chart() const { return *m_chart; }

private:
    const ViewContext& m_context;
    PeriodChart* m_chart;
};

} // namespace tamso
