#pragma once

#include "grid/cellpaint.h"
#include "grid/dataview.h"
#include "platform/httpresult.h"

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
// Nothing is fetched until a list button is pressed; afterwards every change of market, mode or
// day fetches the current list again (a click on the choice already made fetches nothing; a list
// button fetches its list on every press). While a download runs (a local event loop) the
// controls that start one are disabled and the busy dialog's 取消 ends it: the list shown before
// stays, and so does the choice it was fetched for. A failed download says why where the update
// time stands (a failed stock list also empties the stock grid).
class MoneyFlowView : public DataView {
    Q_OBJECT
public:
    MoneyFlowView(const ViewContext& context, QWidget* parent = nullptr);
    ~MoneyFlowView() override;

    void prepareFirstShow() override;
    // Ends a running download as if cancelled.
    void stopWork() override;

    // Sets up both grids and, for kind 1 or 2, fetches and shows that list. Never throws: a fault
    // while fetching is logged and named where the update time stands. Returns false when the
    // user cancelled the download.
    bool showList(int kind);
    // What a press of a list button does: showList, then the caption colours; after a cancelled
    // download the view stays as it was.
    void chooseList(int kind);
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
    // What the market, mode and day groups show (their checked ids).
    struct Choice {
        int market = 0;
        int mode = 0;
        int day = 0;
    };

    QGroupBox* makeRadioGroup(QWidget* parent, const QString& objectName, const QStringList& items,
                              QButtonGroup*& group);
    void setCaptionColor(int kind, TColor color);
    void showPanelsFor(int kind);
    // A radio button became checked: the current list is fetched for the new choice, or the
    // choice goes back when that download is cancelled.
    void onChoiceChanged();
    // Returns false when the user cancelled the download.
    bool loadList(int kind, int market, int period);
    void fillStockList(const QString& text, int market, int period);
    void readIndustryList(const QString& text, int period);
    // The update-time label after a download: the reason of a failure, else the update time.
    void showDownloadOutcome(const HttpResult& response);
    Choice shownChoice() const;
    void restoreChoice(const Choice& choice);

    int m_currentList = 0;
    std::array<TColor, 2> m_captionColors{};
    // The choice the shown list was fetched for (or last set up without a fetch).
    Choice m_appliedChoice;
    // The update time of the last list that gave one; the label returns to it after a failure.
    QString m_updateTime;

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
