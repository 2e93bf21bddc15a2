/*
 * Builds the money-flow view. It has a tool bar with the two list buttons and a test button, an
 * option row with market, mode and day radio groups, and a vertical splitter holding the industry
 * and stock grids. A list button or a changed choice calls showList, which sets both grid headers,
 * locks the controls and downloads through MoneyFlowDownloader, whose busy hooks drive the busy
 * display; it then fills the stock grid. m_appliedChoice records the radio state of the last
 * accepted list. A cancelled download puts the radios back to that state, and chooseList keeps the
 * earlier list.
 */
#include "views/moneyflow/moneyflowview.h"

#include "data/jsonfile.h"
#include "grid/cjkfont.h"
#include "grid/gridview.h"
#include "grid/resultgrid.h"
#include "grid/themecolors.h"
#include "grid/uilog.h"
#include "grid/viewparts.h"
#include "platform/httpclient.h"
#include "views/holders/holdersentry.h"
#include "views/moneyflow/moneyflowbusydisplay.h"
#include "views/moneyflow/moneyflowchoice.h"
#include "views/moneyflow/moneyflowdownload.h"
#include "views/moneyflow/moneyflowdump.h"
#include "views/moneyflow/moneyflowfailure.h"
#include "views/moneyflow/moneyflowgrid.h"
#include "views/moneyflow/moneyflowstocklist.h"
#include "views/pools/poolpainter.h"

#include "data/xmltojson.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace tamso {

namespace {

constexpr int kOptionPanelHeight = 40;
constexpr int kIndustryPanelHeight = 200;
constexpr int kSplitterHeight = 10;
// The test box sits outside the panel's layout, placed by this rectangle over the industry grid.
// It keeps this spot and size however the panel is resized.
constexpr QRect kTestTextRect{24, 0, 785, 204}; // over the industry grid

} // namespace

MoneyFlowView::MoneyFlowView(const ViewContext& context, QWidget* parent)
    : DataView(context, parent)
    , m_client(std::make_unique<HttpClient>())
    , m_downloader(
          std::make_unique<MoneyFlowDownloader>(*m_client, context.serviceBase, context.dataDir))
    , m_busy(new MoneyFlowBusyDisplay(this)) {
    setObjectName(QStringLiteral("moneyFlowView"));
    setFont(cjkFont(12));
    // The busy display is up for exactly the span of each download. Its cancel signal arrives
    // while download() waits in its local event loop, so cancel() reaches the transfer that is
    // running.
    m_downloader->setBusyHooks([this] { m_busy->begin(); }, [this] { m_busy->end(); });
    connect(m_busy, &MoneyFlowBusyDisplay::cancelRequested, this,
            [this] { m_downloader->cancel(); });

    // Tool bar: the two list buttons and the test button, left to right.
    auto* toolBar = makeToolBar(this, QStringLiteral("moneyFlowToolBar"), kViewToolBarHeight);
    const struct {
        const char* name;
        QString caption;
        int width;
    } buttons[] = {{"stockListButton", QStringLiteral("个股"), 81},
                   {"industryListButton", QStringLiteral("行业"), 81},
                   {"testButton", QStringLiteral("测试"), 79}};
    int left = 0;
    for (int i = 0; i < 3; ++i) {
        auto* button = new QToolButton(toolBar);
        button->setObjectName(QLatin1String(buttons[i].name));
        button->setText(buttons[i].caption);
        button->setGeometry(left, 0, buttons[i].width, kViewToolBarHeight);
        left += buttons[i].width;
        // The first two buttons are the list buttons. Index i + 1 is the list kind each loads,
        // which matches the kind - 1 index that listButton and captionColor use.
        if (i < 2) {
            const int kind = i + 1;
            m_listButtons[std::size_t(i)] = button;
            connect(button, &QToolButton::clicked, this, [this, kind] { chooseList(kind); });
        } else {
            m_testButton = button;
            connect(button, &QToolButton::clicked, this, &MoneyFlowView::dumpTestFile);
        }
    }
    // Only the stock button is painted now. The industry colour is stored without touching its
    // button until chooseList paints both.
    setCaptionColor(kStockListKind, theme::kListCaptionStocks);
    m_captionColors[1] = theme::kListCaptionIndustries;

    // Option panel: refresh box, the three radio groups, the update time at the right edge.
    auto* options = new QWidget(this);
    options->setObjectName(QStringLiteral("moneyFlowOptions"));
    options->setFixedHeight(kOptionPanelHeight);
    auto* optionRow = new QHBoxLayout(options);
    optionRow->setContentsMargins(4, 0, 4, 0);
    m_refreshBox = new QCheckBox(QStringLiteral("刷新"), options);
    m_refreshBox->setObjectName(QStringLiteral("refreshBox"));
    m_marketBox =
        makeRadioGroup(options, QStringLiteral("marketGroup"),
                       {QStringLiteral("上证A股"), QStringLiteral("深证A股")}, m_marketGroup);
    m_modeBox =
        makeRadioGroup(options, QStringLiteral("modeGroup"),
                       {QStringLiteral("实时查看"), QStringLiteral("历史统计")}, m_modeGroup);
    m_dayBox = makeRadioGroup(options, QStringLiteral("dayGroup"),
                              {QStringLiteral("1日"), QStringLiteral("5日"), QStringLiteral("10日"),
                               QStringLiteral("20日")},
                              m_dayGroup);
    // Days matter only in 历史统计 mode, and mode starts at 实时查看, so the day group starts hidden.
    m_dayBox->setVisible(false);
    // m_updateTime keeps the last good update time. A failure message replaces the label but not
    // this field, so the next successful fetch shows it again even if its reply carries no time.
    m_updateTime = QStringLiteral("更新时间");
    m_updateTimeLabel = new QLabel(m_updateTime, options);
    m_updateTimeLabel->setObjectName(QStringLiteral("updateTimeLabel"));
    m_updateTimeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    optionRow->addWidget(m_refreshBox);
    optionRow->addWidget(m_marketBox);
    optionRow->addWidget(m_modeBox);
    optionRow->addWidget(m_dayBox);
    optionRow->addStretch(1);
    optionRow->addWidget(m_updateTimeLabel);
    // Only a change of choice fetches: a click on the checked button toggles nothing.
    connect(m_marketGroup, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // idToggled fires for the button losing its check as well as for the one gaining it.
        // Acting only on the checked one keeps a single click to a single fetch.
        if (checked)
            onChoiceChanged();
    });
    connect(m_dayGroup, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            onChoiceChanged();
    });
    connect(m_modeGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked)
            return;
        // Mode id 1 is 历史统计, the only mode that uses the day group.
        m_dayBox->setVisible(id == 1);
        onChoiceChanged();
    });
    // The defaults (item 0 of each group) are the state restoreChoice returns to if the very first
    // fetch is cancelled.
    m_appliedChoice = shownChoice();

    // Industry panel (its grid with the test text box over it), splitter, stock panel.
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("moneyFlowSplitter"));
    m_splitter->setHandleWidth(kSplitterHeight);
    m_splitter->setChildrenCollapsible(false);

    m_industryPanel = new QWidget(m_splitter);
    m_industryPanel->setObjectName(QStringLiteral("industryPanel"));
    // The + 1 keeps the panel strictly above kIndustryPanelMinimumHeight. Together with
    // non-collapsible children, the panel can never be dragged to zero.
    m_industryPanel->setMinimumHeight(kIndustryPanelMinimumHeight + 1);
    auto* industryLayout = new QVBoxLayout(m_industryPanel);
    industryLayout->setContentsMargins(0, 0, 0, 0);
    m_industryGrid = makePoolStyleGrid(m_industryPanel, QStringLiteral("industryGrid"));
    industryLayout->addWidget(m_industryGrid);
    m_testText = new QPlainTextEdit(m_industryPanel);
    m_testText->setObjectName(QStringLiteral("testText"));
    m_testText->setGeometry(kTestTextRect);
    m_testText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_testText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_testText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The box is created after the grid, and raise keeps it drawn above the grid.
    m_testText->raise();

    m_stockPanel = new QWidget(m_splitter);
    m_stockPanel->setObjectName(QStringLiteral("stockPanel"));
    auto* stockLayout = new QVBoxLayout(m_stockPanel);
    stockLayout->setContentsMargins(0, 0, 0, 0);
    m_stockGrid = makePoolStyleGrid(m_stockPanel, QStringLiteral("stockGrid"));
    setUpStockList(m_stockGrid, DataView::context());
    stockLayout->addWidget(m_stockGrid);

    m_splitter->addWidget(m_industryPanel);
    m_splitter->addWidget(m_stockPanel);
    // Extra height goes to the stock panel. The initial split is 200 to 400.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({kIndustryPanelHeight, kIndustryPanelHeight * 2});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(options);
    layout->addWidget(m_splitter, 1);
}

MoneyFlowView::~MoneyFlowView() = default;

QGroupBox* MoneyFlowView::makeRadioGroup(QWidget* parent, const QString& objectName,
                                         const QStringList& items, QButtonGroup*& group) {
    auto* box = new QGroupBox(parent);
    box->setObjectName(objectName);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(4, 0, 4, 0);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], box);
        radio->setObjectName(objectName + QString::number(i));
        group->addButton(radio, i);
        row->addWidget(radio);
    }
    // Starting each group checked makes checkedId give 0 rather than -1 before the user chooses
    // anything.
    group->button(0)->setChecked(true);
    return box;
}

void MoneyFlowView::prepareFirstShow() {
    // Nothing is fetched until the user asks; the deferred tick has nothing to load.
    armDeferredLoad();
}

void MoneyFlowView::stopWork() {
    DataView::stopWork();
    // Ends a download that may be waiting in showList's local event loop, so stopping does not
    // wait for the network.
    m_downloader->cancel();
}

QToolButton* MoneyFlowView::listButton(int kind) const {
    // Kinds outside 1..2 get nullptr here and colour 0 from captionColor.
    if (kind < kStockListKind || kind > kIndustryListKind)
        return nullptr;
    return m_listButtons[std::size_t(kind - 1)];
}

TColor MoneyFlowView::captionColor(int kind) const {
    if (kind < kStockListKind || kind > kIndustryListKind)
        return 0;
    return m_captionColors[std::size_t(kind - 1)];
}

void MoneyFlowView::setCaptionColor(int kind, TColor color) {
    QToolButton* button = listButton(kind);
    m_captionColors[std::size_t(kind - 1)] = color;
    setButtonTextColor(button, color);
}

int MoneyFlowView::market() const {
    return moneyFlowMarket(m_marketGroup->checkedId());
}

int MoneyFlowView::period() const {
    return moneyFlowPeriod(m_modeGroup->checkedId(), m_dayGroup->checkedId());
}

MoneyFlowView::Choice MoneyFlowView::shownChoice() const {
    return {m_marketGroup->checkedId(), m_modeGroup->checkedId(), m_dayGroup->checkedId()};
}

// The signal blockers keep the restored checks from firing idToggled, which would call
// onChoiceChanged and start another fetch. An id with no button, such as -1, leaves that group as
// it is. The day box is shown or hidden directly because the mode handler does not run.
void MoneyFlowView::restoreChoice(const Choice& choice) {
    const std::pair<QButtonGroup*, int> groups[] = {
        {m_marketGroup, choice.market}, {m_modeGroup, choice.mode}, {m_dayGroup, choice.day}};
    for (const auto& [group, id] : groups) {
        const QSignalBlocker quiet(group);
        if (QAbstractButton* button = group->button(id))
            button->setChecked(true);
    }
    m_dayBox->setVisible(choice.mode == 1);
}

// showList returns false only for a cancelled download. The radios then return to the last
// accepted choice, so they match what the grid shows. With no list chosen yet, showList fetches
// nothing and returns true, so the new choice is simply kept.
void MoneyFlowView::onChoiceChanged() {
    if (showList(m_currentList))
        m_appliedChoice = shownChoice();
    else
        restoreChoice(m_appliedChoice);
}

void MoneyFlowView::chooseList(int kind) {
    const int previous = m_currentList;
    m_currentList = kind;
    // showList has already switched the panels to kind. After a cancel, both the current kind and
    // its panels go back to the previous list.
    if (!showList(kind)) {
        m_currentList = previous;
        showPanelsFor(previous);
        return;
    }
    m_appliedChoice = shownChoice();
    // The colours follow the list once its download is over.
    setCaptionColor(kStockListKind, theme::kCaptionNormal);
    setCaptionColor(kIndustryListKind, theme::kCaptionNormal);
    setCaptionColor(kind, theme::kCaptionChosen);
}

void MoneyFlowView::showPanelsFor(int kind) {
    // The stock list takes the whole area; before any list both panels show.
    const bool industries = kind != kStockListKind;
    m_industryPanel->setVisible(industries);
    m_splitter->handle(1)->setVisible(industries);
}

bool MoneyFlowView::showList(int kind) {
    // Headers are reset on every call, before the kind check, so even a call with no list kind
    // gives both grids their columns.
    setMoneyFlowHeader(m_stockGrid->grid(), kStockColumnCount, stockGridHeader());
    setMoneyFlowHeader(m_industryGrid->grid(), kIndustryColumnCount, industryGridHeader());
    if (kind != kStockListKind && kind != kIndustryListKind)
        return true;
    showPanelsFor(kind);
    const int chosenMarket = market();
    const int chosenPeriod = period();
    lockControls(true);
    // Whichever way the download ends, an exception included, the controls are usable again;
    // not when the view itself went during the wait.
    const QPointer<MoneyFlowView> self(this);
    // The self guard is needed because the download waits in a local event loop, during which the
    // view may be deleted.
    const auto unlock = qScopeGuard([this, self] {
        if (self)
            lockControls(false);
    });
    // After an exception the choice is still accepted (true), and the label shows the
    // internal-error text instead of a network reason.
    try {
        return loadList(kind, chosenMarket, chosenPeriod);
    } catch (const std::exception& error) {
        qCWarning(lcUi) << "money-flow list" << kind << "of period" << chosenPeriod
                        << "failed:" << error.what();
    } catch (...) {
        qCWarning(lcUi) << "money-flow list" << kind << "of period" << chosenPeriod
                        << "failed with an unknown exception";
    }
    if (self)
        m_updateTimeLabel->setText(moneyFlowInternalErrorText());
    return true;
}

bool MoneyFlowView::loadList(int kind, int market, int period) {
    const MoneyFlowDownload download = m_downloader->download(kind, period);
    // A cancel leaves the label and grids as they were and makes the caller restore the old
    // choice.
    if (download.cancelled())
        return false;
    showDownloadOutcome(download.response);
    // The stock grid is filled even after a failed download: the empty text holds no list, so the
    // grid is emptied. Industry text is only read when usable.
    if (kind == kStockListKind)
        fillStockList(download.text, market, period);
    else if (download.usable())
        readIndustryList(download.text, period);
    return true;
}

void MoneyFlowView::showDownloadOutcome(const HttpResult& response) {
    m_updateTimeLabel->setText(response.ok ? m_updateTime : moneyFlowFailureText(response));
}

void MoneyFlowView::fillStockList(const QString& text, int market, int period) {
    // A failed download gives an empty text, which holds no list: the grid is emptied.
    try {
        const StockList list = readStockList(xmlToJson(text), market);
        // Without an update time, the label keeps what showDownloadOutcome set: the last good time
        // or the failure text.
        if (list.updateTime) {
            m_updateTime = *list.updateTime;
            m_updateTimeLabel->setText(m_updateTime);
        }
        fillStockGrid(m_stockGrid->grid(), list);
    } catch (const std::exception& error) {
        qCWarning(lcUi) << "stock list of period" << period << "not shown:" << error.what();
    }
}

void MoneyFlowView::readIndustryList(const QString& text, int period) {
    // The industry reply is only checked for strict JSON; none of it is shown.
    const auto document = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (document.is_discarded())
        qCWarning(lcUi) << "industry list of period" << period << "is not JSON";
}

void MoneyFlowView::lockControls(bool busy) {
    // The test button and the refresh box are not in this set, so they stay enabled while a
    // download runs.
    for (QToolButton* button : m_listButtons)
        button->setEnabled(!busy);
    m_marketBox->setEnabled(!busy);
    m_modeBox->setEnabled(!busy);
    m_dayBox->setEnabled(!busy);
    m_stockGrid->setEnabled(!busy);
    m_industryGrid->setEnabled(!busy);
}

void MoneyFlowView::dumpTestFile() {
    // The dump reads a fixed file, gg0.txt, in the data folder. Whatever readJsonFile returns is
    // passed straight to moneyFlowTestDump, which accepts any shape.
    const QString fileName = QDir(context().dataDir).filePath(QStringLiteral("gg0.txt"));
    const QStringList lines = moneyFlowTestDump(readJsonFile(fileName, false, {}));
    // One block per line, empty lines included.
    m_testText->setPlainText(lines.join(QLatin1Char('\n')));
}

} // namespace tamso

#include "moc_moneyflowview.cpp"
