#pragma once

#include "data/panelsizefile.h"
#include "grid/dataview.h"

#include <QDialog>

class QLabel;

namespace tamso {

class GridView;
class PeriodChart;
struct StockHolders;

// Who holds a stock: the private funds of its latest disclosed list (name, shares, value, change,
// gain, holding time) by value, and under them a chart of the funds' total value and number per
// disclosed period. Non-modal; Esc closes it; one panel serves the whole window. It opens at the
// size the user gave it last, in this run or an earlier one (kept in sizeFileName when it is
// hidden or closed). Double-clicking (or Enter on) a fund asks the main window to show that fund
// in the ranking view.
class HoldersPanel : public QDialog {
    Q_OBJECT
public:
    explicit HoldersPanel(const ViewContext& context, QWidget* parent = nullptr,
                          QString sizeFileName = PanelSizeFile::defaultFileName());
    ~HoldersPanel() override;

    // Reads and shows the holders of stock codeId (the tables are loaded when missing).
    void showStock(qint32 codeId);
    void showHolders(qint32 codeId, const StockHolders& holders);
    GridView& holderList() const { return *m_list; }
    PeriodChart& chart() const { return *m_chart; }
    QString stateText() const;
    // smID of the fund in grid row r; 0 when none.
    qint32 fundOfRow(int row) const;

    static constexpr QSize kDefaultSize{760, 540};

signals:
    void fundActivated(qint32 smID, const QString& name);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void activateFund(int row);
    void keepSize() const;

    ViewContext m_context;
    QString m_sizeFileName;
    QLabel* m_title;
    QLabel* m_state;
    GridView* m_list;
    PeriodChart* m_chart;
    std::vector<qint32> m_rowFunds;
    qint32 m_codeId = -1;
};

// Opens (or raises) the window's holders panel on stock codeId. A fund activated in it is shown
// in the ranking view through the main window's openRanking() and the ranking view's
// showFundByName(QString).
HoldersPanel* openStockHolders(const ViewContext& context, qint32 codeId);

} // namespace tamso
