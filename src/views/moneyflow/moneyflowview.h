#pragma once

#include "grid/cellpaint.h"
#include "grid/dataview.h"

#include <QUrl>

#include <array>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QToolButton;

namespace tamso {

class GridView;
class HttpClient;
class MoneyFlowBusyDisplay;
class MoneyFlowDownloader;

// The money-flow ranking view ("庄股龙虎榜"): the stock and industry lists fetched from the
// service for a market and a period. The logic lives in moneyflowchoice/moneyflowstocklist/
// moneyflowdownload/moneyflowdump/moneyflowgrid; this class wires the widgets.
//
// Nothing is fetched until a list button is pressed; afterwards every radio click fetches the
// current list again. While a download runs (a local event loop) the controls that start one are
// disabled.
class MoneyFlowView : public DataView {
    Q_OBJECT
public:
    MoneyFlowView(const ViewContext& context, QWidget* parent = nullptr);
    ~MoneyFlowView() override;

    void prepareFirstShow() override;

    // Sets up both grids and, for kind 1 or 2, fetches and shows that list.
    void showList(int kind);
    // What a press of a list button does: showList, then the caption colours.
    void chooseList(int kind);
    // Fetches the stock list and fills the stock grid with the entries of market.
    void loadStockList(int market, int period);
    // Writes the test file's dump into the text box.
    void dumpTestFile();
    // Disables (busy) or enables the controls that start a download.
    void lockControls(bool busy);

    int currentList() const { return m_currentList; }
    int market() const;
    int period() const;

    MoneyFlowDownloader& downloader() const { return *m_downloader; }
    MoneyFlowBusyDisplay& busyDisplay() const { return *m_busy; }
    GridView* stockGrid() const { return m_stockGrid; }
    GridView* industryGrid() const { return m_industryGrid; }
    QToolButton* listButton(int kind) const;
    QToolButton* testButton() const { return m_testButton; }
    QButtonGroup* marketGroup() const { return m_marketGroup; }
    QButtonGroup* modeGroup() const { return m_modeGroup; }
    QButtonGroup* dayGroup() const { return m_dayGroup; }
    QGroupBox* dayBox() const { return m_dayBox; }
    QWidget* industryPanel() const { return m_industryPanel; }
    QSplitter* splitter() const { return m_splitter; }
    QLabel* updateTimeLabel() const { return m_updateTimeLabel; }
    QPlainTextEdit* testText() const { return m_testText; }
    TColor captionColor(int kind) const;

private:
    QGroupBox* makeRadioGroup(QWidget* parent, const QString& objectName, const QStringList& items,
                              QButtonGroup*& group);
    void setCaptionColor(int kind, TColor color);
    void readIndustryList(int period);

    int m_currentList = 0;
    std::array<TColor, 2> m_captionColors{};

    std::unique_ptr<HttpClient> m_client;
    std::unique_ptr<MoneyFlowDownloader> m_downloader;
    MoneyFlowBusyDisplay* m_busy = nullptr;

    std::array<QToolButton*, 2> m_listButtons{};
    QToolButton* m_testButton = nullptr;
    QCheckBox* m_refreshBox = nullptr;
    QGroupBox* m_marketBox = nullptr;
    QGroupBox* m_modeBox = nullptr;
    QGroupBox* m_dayBox = nullptr;
    QButtonGroup* m_marketGroup = nullptr;
    QButtonGroup* m_modeGroup = nullptr;
    QButtonGroup* m_dayGroup = nullptr;
    QLabel* m_updateTimeLabel = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_industryPanel = nullptr;
    GridView* m_industryGrid = nullptr;
    QPlainTextEdit* m_testText = nullptr;
    QWidget* m_stockPanel = nullptr;
    GridView* m_stockGrid = nullptr;
};

} // namespace tamso
