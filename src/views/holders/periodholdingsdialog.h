#pragma once

#include "grid/dataview.h"

#include <QDialog>

class QLabel;

namespace tamso {

class GridView;

// A quarter's holdings opened from a chart: a fund's stocks at one report period, or the funds
// in a stock's list at one report period, each with the change against the quarter before.
// Non-modal; Esc closes it; one dialog serves the whole window and shows the last one asked for.
class PeriodHoldingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit PeriodHoldingsDialog(const ViewContext& context, QWidget* parent = nullptr);

    // Reads and shows (the history table is loaded when missing).
    void showFund(qint32 smID, const QString& fundName, qint32 reportDate);
    void showStock(qint32 codeId, qint32 reportDate);

    GridView& holdingList() const { return *m_list; }
    QString stateText() const;

private:
    // Whether T_smHist is there; says so when it is not.
    bool historyLoaded();
    void readFailed(const std::exception& error);

    ViewContext m_context;
    QLabel* m_state;
    GridView* m_list;
};

// Opens (or raises) the window's dialog on a fund's or a stock's quarter.
PeriodHoldingsDialog* openFundPeriod(const ViewContext& context, qint32 smID,
                                     const QString& fundName, qint32 reportDate);
PeriodHoldingsDialog* openStockPeriod(const ViewContext& context, qint32 codeId, qint32 reportDate);

} // namespace tamso
