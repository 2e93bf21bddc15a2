/*
 * GUI tests that drive a MoneyFlowView against a scripted HTTP server, each in its own temporary
 * data folder. Harness builds the view, scripts a good stock reply for each of the five periods,
 * and records into DuringDownload how the view looked at the moment the server received a request.
 * The tests click list buttons and radio groups and read the results straight after each click, so
 * every click returns only once its download is over. Then they check the requested targets, grid
 * cells, captions, the busy display, error texts and the local copies written to the data folder.
 */
#include "support/moneyflowdocuments.h"

#include "data/referencetables.h"
#include "grid/gridview.h"
#include "grid/progressdialog.h"
#include "grid/resultgrid.h"
#include "grid/themecolors.h"
#include "platform/memdatabase.h"
#include "support/scriptedhttpserver.h"
#include "views/moneyflow/moneyflowbusydisplay.h"
#include "views/moneyflow/moneyflowdownload.h"
#include "views/moneyflow/moneyflowstocklist.h"
#include "views/moneyflow/moneyflowview.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace tamso;
using namespace tamso::test;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// WCAG 2 relative luminance of an sRGB colour.
double relativeLuminance(TColor color) {
    const QColor rgb = colorFromTColor(color);
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) +
           0.0722 * channel(rgb.blue());
}

// WCAG 2 contrast ratio of two colours, from 1 to 21.
double contrastRatio(TColor a, TColor b) {
    // Adding 0.05 to both luminances keeps the ratio finite: white on black gives (1 + 0.05) / (0
    // + 0.05) = 21, and equal colours give 1.
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Stock lists of a period are fetched from this target, period 0 included; the industry list uses
// t=hy instead.
QString stocksTarget(int period) {
    return u"/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=%1"_s.arg(period);
}

// What the view looked like while its download waited for the server.
struct DuringDownload {
    // The defaults are the opposite of what a waiting download should show, so a check passes only
    // if the server's request handler actually took its snapshot.
    bool seen = false;
    bool stockButtonEnabled = true;
    bool marketBoxEnabled = true;
    bool stockGridEnabled = true;
    bool testButtonEnabled = false;
    bool dialogShown = false;
    TColor stockCaption = 0;
    TColor industryCaption = 0;
};

// A money-flow view on a scripted server and its own data folder.
class Harness {
public:
    // With no folder given the view writes its copies into the temporary dir. The 10 s inactivity
    // timeout is the bound the cancel test must stay well below. The snapshot connection uses the
    // view as its context, so it ends with the view.
    explicit Harness(const QString& dataDir = {}) {
        const QString folder = dataDir.isEmpty() ? dir.path() : dataDir;
        view = std::make_unique<MoneyFlowView>(
            ViewContext{db, tables, folder, nullptr, server.url(u"/KS/SDA/Go.asp?sn=sm"_s)});
        view->resize(900, 600);
        view->show();
        view->downloader().options().inactivityTimeout = 10s;
        for (const int period : {0, 1, 5, 10, 20})
            server.setResponse(stocksTarget(period),
                               ScriptedResponse::ok(threeItemStockDocument()));
        QObject::connect(&server, &ScriptedHttpServer::requestReceived, view.get(), [this] {
            during.seen = true;
            during.stockButtonEnabled = view->listButton(1)->isEnabled();
            during.marketBoxEnabled = view->marketGroup()->button(1)->isEnabled();
            during.stockGridEnabled = view->stockGrid()->isEnabled();
            during.testButtonEnabled = view->testButton()->isEnabled();
            during.dialogShown = view->busyDisplay().dialog().isShown();
            during.stockCaption = view->captionColor(1);
            during.industryCaption = view->captionColor(2);
        });
    }

    // Clicking a button of the group fires the same signals a user's click would; a button that is
    // already checked is clicked again too.
    void click(QButtonGroup* group, int id) { group->button(id)->click(); }
    // Always resolves inside the temporary dir, not inside a dataDir passed to the constructor.
    QString copy(const char* name) const { return QDir(dir.path()).filePath(QLatin1String(name)); }
    ResultGrid& stocks() const { return view->stockGrid()->grid(); }

    // Members are built in this order before the constructor body runs, and view is declared after
    // server, db and tables, so it is destroyed before the objects it was built on.
    QTemporaryDir dir;
    MemDatabase db{u"MEMDB"_s};
    ReferenceTables tables;
    ScriptedHttpServer server;
    std::unique_ptr<MoneyFlowView> view;
    DuringDownload during;
};

} // namespace

class MoneyFlowViewTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithNothingFetched();
    void radioClickBeforeAListFetchesNothing();
    void stockButtonListsTheChosenMarket();
    void modeAndDayGroupsChooseThePeriod();
    void captionColoursChangeWhenTheDownloadIsOver();
    void industryButtonShowsItsPanelWithHeaderOnly();
    void headerIsFixedAgainWhenAFillShowsRows();
    void emptyReplyEmptiesTheStockGrid();
    void busyGaugeWrapsAndTheDialogStaysOpen();
    void listIsShownWhateverBecomesOfTheLocalCopy();
    void exceptionDuringDownloadIsContained();
    void captionsAreReadableOnTheToolBar();
    void onlyAChangeOfChoiceFetches();
    void failedDownloadIsNamedWhereTheUpdateTimeStands();
    void cancelKeepsThePreviousListAndChoice();
    void splitterKeepsTheIndustryPanelAbove120();
    void testButtonDumpsTheTestFile();
};

// prepareFirstShow starts a deferred load. Waiting until its timer has stopped shows that even
// then no list is chosen, no request is made and the header cells are still empty.
void MoneyFlowViewTest::startsWithNothingFetched() {
    Harness h;
    h.view->prepareFirstShow();
    QTRY_VERIFY(!h.view->deferredLoadTimer().isActive());
    QCOMPARE(h.view->currentList(), 0);
    QVERIFY(h.view->industryPanel()->isVisible());
    QVERIFY(!h.view->dayBox()->isVisible());
    QCOMPARE(h.view->updateTimeLabel()->text(), u"更新时间"_s);
    QCOMPARE(h.stocks().cell(1, 0), QString());
    QVERIFY(h.server.targets().isEmpty());
}

// Radio clicks before any list button make no request, yet they lay the headers into both grids
// and show the day box for mode 1.
void MoneyFlowViewTest::radioClickBeforeAListFetchesNothing() {
    Harness h;
    h.click(h.view->marketGroup(), 1);
    h.click(h.view->modeGroup(), 1);
    QVERIFY(h.server.targets().isEmpty());
    QVERIFY(h.view->dayBox()->isVisible());
    QVERIFY(h.view->industryPanel()->isVisible());
    QCOMPARE(h.stocks().colCount(), kStockColumnCount);
    QCOMPARE(h.stocks().cell(1, 0), u"股票代码"_s);
    QCOMPARE(h.view->industryGrid()->grid().colCount(), kIndustryColumnCount);
    QCOMPARE(h.view->industryGrid()->grid().cell(2, 0), u"行业名称"_s);
}

// Grid cells are addressed as column, row. Three rows are the header plus the two Shanghai rows,
// and the local copy "10.txt" holds the reply bytes as received. A later market click fetches
// again, leaving the header plus the one Shenzhen row, and the busy display is stopped afterwards.
void MoneyFlowViewTest::stockButtonListsTheChosenMarket() {
    Harness h;
    h.view->listButton(1)->click();
    QCOMPARE(h.server.targets(), QStringList{stocksTarget(0)});
    QCOMPARE(h.view->currentList(), 1);
    QVERIFY(!h.view->industryPanel()->isVisible());
    QCOMPARE(h.stocks().rowCount(), 3);
    QCOMPARE(h.stocks().fixedRows(), 1);
    QCOMPARE(h.stocks().cell(0, 2), u"2"_s);
    QCOMPARE(h.stocks().cell(1, 2), u"600004"_s);
    QCOMPARE(h.stocks().cell(4, 1), u"123.46"_s);
    QCOMPARE(h.view->updateTimeLabel()->text(), u"2012-03-30 15:00"_s);
    QFile copy(h.copy("10.txt"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), threeItemStockDocument());

    h.click(h.view->marketGroup(), 1);
    QCOMPARE(h.server.targets().size(), 2);
    QCOMPARE(h.stocks().rowCount(), 2);
    QCOMPARE(h.stocks().cell(2, 1), u"平安银行"_s);
    QVERIFY(!h.view->busyDisplay().dialog().isShown());
    QVERIFY(!h.view->busyDisplay().timer().isActive());
}

// Mode 1 with the default day asks for period 1, day 3 asks for 20, and going back to mode 0 asks
// for 0 and hides the days while keeping day 3 checked.
void MoneyFlowViewTest::modeAndDayGroupsChooseThePeriod() {
    Harness h;
    h.view->listButton(1)->click();
    h.click(h.view->modeGroup(), 1);
    QVERIFY(h.view->dayBox()->isVisible());
    h.click(h.view->dayGroup(), 3);
    h.click(h.view->modeGroup(), 0);
    QVERIFY(!h.view->dayBox()->isVisible());
    QCOMPARE(h.server.targets(),
             (QStringList{stocksTarget(0), stocksTarget(1), stocksTarget(20), stocksTarget(0)}));
    QCOMPARE(h.view->dayGroup()->checkedId(), 3);
}

// While the request waits, the captions keep their starting colours, the list button, market
// radios and stock grid are disabled, the test button stays enabled and the busy dialog is up.
// Only after the download do the captions show chosen and normal.
void MoneyFlowViewTest::captionColoursChangeWhenTheDownloadIsOver() {
    Harness h;
    const TColor startStock = h.view->captionColor(1);
    const TColor startIndustry = h.view->captionColor(2);
    h.view->listButton(1)->click();
    QVERIFY(h.during.seen);
    QCOMPARE(h.during.stockCaption, startStock);
    QCOMPARE(h.during.industryCaption, startIndustry);
    QVERIFY(!h.during.stockButtonEnabled);
    QVERIFY(!h.during.marketBoxEnabled);
    QVERIFY(!h.during.stockGridEnabled);
    QVERIFY(h.during.testButtonEnabled);
    QVERIFY(h.during.dialogShown);
    QCOMPARE(h.view->captionColor(1), theme::kCaptionChosen);
    QCOMPARE(h.view->captionColor(2), theme::kCaptionNormal);
    QVERIFY(h.view->listButton(1)->isEnabled());
    QVERIFY(h.view->stockGrid()->isEnabled());
}

// The industry reply is JSON without any rows, so every industry cell below the header stays empty
// while the stock grid keeps its three rows. Its copy is "20.txt" (kind 2, period 0).
void MoneyFlowViewTest::industryButtonShowsItsPanelWithHeaderOnly() {
    Harness h;
    const QString target = u"/KS/SDA/Go.asp?sn=sm&a=sort&t=hy&d=0"_s;
    h.server.setResponse(target, ScriptedResponse::ok("{\"industry\":[1,2]}"));
    h.view->listButton(1)->click();
    h.view->listButton(2)->click();
    QCOMPARE(h.server.targets().last(), target);
    QVERIFY(h.view->industryPanel()->isVisible());
    QVERIFY(h.view->testText()->isVisible());
    QCOMPARE(h.view->captionColor(2), theme::kCaptionChosen);
    // The stock grid keeps its rows; the industry grid gets none.
    QCOMPARE(h.stocks().rowCount(), 3);
    const ResultGrid& industries = h.view->industryGrid()->grid();
    for (int row = 1; row < industries.rowCount(); ++row)
        for (int col = 0; col < industries.colCount(); ++col)
            QCOMPARE(industries.cell(col, row), QString());
    QVERIFY(QFile::exists(h.copy("20.txt")));
    h.view->listButton(1)->click();
    QVERIFY(!h.view->industryPanel()->isVisible());
}

// A reply with only Shenzhen items leaves the Shanghai grid with just its header and no fixed row.
// The next full reply must make the header row fixed again.
void MoneyFlowViewTest::headerIsFixedAgainWhenAFillShowsRows() {
    Harness h;
    const QByteArray onlyShenzhen =
        "<root><item><exchange>2</exchange></item><item><exchange>2</exchange></item></root>";
    h.server.setResponse(stocksTarget(0), ScriptedResponse::ok(onlyShenzhen));
    h.view->listButton(1)->click();
    QCOMPARE(h.stocks().rowCount(), 1);
    QCOMPARE(h.stocks().fixedRows(), 0);
    QCOMPARE(h.stocks().cell(1, 0), u"股票代码"_s);
    h.server.setResponse(stocksTarget(0), ScriptedResponse::ok(threeItemStockDocument()));
    h.view->listButton(1)->click();
    QCOMPARE(h.stocks().rowCount(), 3);
    QCOMPARE(h.stocks().fixedRows(), 1);
    QCOMPARE(h.stocks().cell(1, 0), u"股票代码"_s);
    QCOMPARE(h.stocks().cell(1, 1), u"600000"_s);
}

// An empty reply leaves the header plus one blank row with the fixed row kept, and the update time
// from the list before stays shown.
void MoneyFlowViewTest::emptyReplyEmptiesTheStockGrid() {
    Harness h;
    h.view->listButton(1)->click();
    h.server.setResponse(stocksTarget(0), ScriptedResponse::ok(QByteArray()));
    h.view->listButton(1)->click();
    QCOMPARE(h.stocks().rowCount(), 2);
    QCOMPARE(h.stocks().fixedRows(), 1);
    QCOMPARE(h.stocks().cell(1, 0), QString());
    QCOMPARE(h.stocks().cell(1, 1), QString());
    QCOMPARE(h.view->updateTimeLabel()->text(), u"2012-03-30 15:00"_s);
}

void MoneyFlowViewTest::busyGaugeWrapsAndTheDialogStaysOpen() {
    Harness h;
    ScriptedResponse slow = ScriptedResponse::ok(threeItemStockDocument());
    // The server holds this reply at its pause until resumePaused is called.
    slow.pauseAfter = 0;
    h.server.setResponse(stocksTarget(0), slow);
    // A tick every millisecond stands in for 100 ms; the server answers once the gauge wrapped.
    h.view->busyDisplay().timer().setInterval(1);
    int previous = 0;
    int highest = 0;
    bool wrapped = false;
    bool closedEarly = false;
    // The first step from 48 to 0 marks the wrap and releases the server. closedEarly catches any
    // step taken while the dialog was already closed.
    connect(&h.view->busyDisplay(), &MoneyFlowBusyDisplay::stepped, this, [&](int value) {
        highest = std::max(highest, value);
        closedEarly = closedEarly || !h.view->busyDisplay().dialog().isShown();
        if (previous == 48 && value == 0 && !wrapped) {
            wrapped = true;
            h.server.resumePaused();
        }
        previous = value;
    });
    // The server may reach its pause after the wrap.
    connect(&h.server, &ScriptedHttpServer::paused, this, [&] {
        if (wrapped)
            h.server.resumePaused();
    });
    h.view->listButton(1)->click();
    QVERIFY(wrapped);
    QVERIFY(!closedEarly);
    QCOMPARE(highest, 48);
    QCOMPARE(h.stocks().rowCount(), 3);
    QVERIFY(!h.view->busyDisplay().dialog().isShown());
    QVERIFY(!h.view->busyDisplay().timer().isActive());
}

void MoneyFlowViewTest::listIsShownWhateverBecomesOfTheLocalCopy() {
    // blocker is a plain file, so a Data folder beneath it cannot be created, while Data in the
    // parent is simply missing and must be made by the view.
    QTemporaryDir parent;
    QFile blocker(QDir(parent.path()).filePath(u"blocker"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct {
        const char* name;
        QString dataDir;
        bool copyKept;
    } cases[] = {
        {"missing data folder is created", QDir(parent.path()).filePath(u"Data"_s), true},
        {"data folder that cannot exist", QDir(blocker.fileName()).filePath(u"Data"_s), false},
    };
    for (const auto& c : cases) {
        Harness h(c.dataDir);
        h.view->listButton(1)->click();
        QVERIFY2(h.during.dialogShown, c.name);
        QVERIFY2(!h.view->busyDisplay().dialog().isShown(), c.name);
        QVERIFY2(!h.view->busyDisplay().timer().isActive(), c.name);
        QVERIFY2(h.view->listButton(1)->isEnabled(), c.name);
        QVERIFY2(h.view->stockGrid()->isEnabled(), c.name);
        // The reply is shown whether or not its copy could be kept.
        QCOMPARE(h.stocks().rowCount(), 3);
        QCOMPARE(h.stocks().cell(1, 1), u"600000"_s);
        QCOMPARE(h.view->updateTimeLabel()->text(), u"2012-03-30 15:00"_s);
        QCOMPARE(QFile::exists(QDir(c.dataDir).filePath(u"10.txt"_s)), c.copyKept);
        // A later choice shows its own market, not the rows of the one before.
        h.click(h.view->marketGroup(), 1);
        QCOMPARE(h.stocks().rowCount(), 2);
        QCOMPARE(h.stocks().cell(1, 1), u"000001"_s);
    }
}

void MoneyFlowViewTest::exceptionDuringDownloadIsContained() {
    Harness h;
    // Whatever throws inside the download (here the busy display's start) stays in the view: a
    // Chinese message where the update time stands, the controls usable again.
    h.view->downloader().setBusyHooks([] { throw std::runtime_error("busy display failed"); }, {});
    for (const int kind : {1, 2}) {
        // Clearing the label first means each kind must write the message itself.
        h.view->updateTimeLabel()->clear();
        h.view->showList(kind);
        QCOMPARE(h.view->updateTimeLabel()->text(), u"无法获取数据：程序内部错误"_s);
        QVERIFY(h.view->listButton(1)->isEnabled());
        QVERIFY(h.view->listButton(2)->isEnabled());
        QVERIFY(h.view->marketGroup()->button(0)->isEnabled());
        QVERIFY(h.view->modeGroup()->button(0)->isEnabled());
        QVERIFY(h.view->dayGroup()->button(0)->isEnabled());
        QVERIFY(h.view->stockGrid()->isEnabled());
        QVERIFY(h.view->industryGrid()->isEnabled());
    }
    // Through a button the same: nothing reaches the application's error box.
    h.view->listButton(1)->click();
    QCOMPARE(h.view->updateTimeLabel()->text(), u"无法获取数据：程序内部错误"_s);
}

void MoneyFlowViewTest::captionsAreReadableOnTheToolBar() {
    // Every background a tool-bar caption lies on: the bar's gradient (hover colour at the top,
    // tool-bar colour at the bottom) and a pressed button.
    const TColor backgrounds[] = {theme::kToolBar, theme::kButtonHover, theme::kButtonPressed};
    Harness h;
    struct Caption {
        QString name;
        TColor color;
    };
    // Unselected captions: both list buttons before any choice, the one not chosen after a
    // choice, and the test button in the theme's tool-bar text colour.
    QList<Caption> unselected = {{u"个股 at start"_s, h.view->captionColor(1)},
                                 {u"行业 at start"_s, h.view->captionColor(2)},
                                 {u"测试"_s, theme::kWindowText}};
    // The industry reply "{}" only has to let the download finish so that the caption colours
    // change.
    h.server.setResponse(u"/KS/SDA/Go.asp?sn=sm&a=sort&t=hy&d=0"_s, ScriptedResponse::ok("{}"));
    h.view->listButton(2)->click();
    unselected.append({u"个股 after 行业"_s, h.view->captionColor(1)});
    h.view->listButton(1)->click();
    unselected.append({u"行业 after 个股"_s, h.view->captionColor(2)});
    for (const Caption& caption : unselected)
        for (const TColor background : backgrounds)
            QVERIFY2(
                contrastRatio(caption.color, background) >= 4.5,
                qPrintable(u"%1: %2 on %3 is %4:1"_s
                               .arg(caption.name, colorHex(caption.color), colorHex(background))
                               .arg(contrastRatio(caption.color, background), 0, 'f', 2)));
    // The chosen list keeps a colour of its own.
    QCOMPARE(h.view->captionColor(1), theme::kCaptionChosen);
    for (const Caption& caption : unselected)
        QVERIFY(caption.color != theme::kCaptionChosen);
}

void MoneyFlowViewTest::onlyAChangeOfChoiceFetches() {
    Harness h;
    h.view->listButton(1)->click();
    // The third field is the total number of requests expected after each click. Choosing day 0
    // right after mode 1 fetches nothing, because mode 1 had already fetched with day 0 checked.
    const struct {
        QButtonGroup* group;
        int id;
        qsizetype requests;
    } clicks[] = {
        {h.view->marketGroup(), 0, 1}, // already chosen
        {h.view->modeGroup(), 0, 1},   // already chosen
        {h.view->marketGroup(), 1, 2}, // 深证A股
        {h.view->marketGroup(), 1, 2}, // again
        {h.view->modeGroup(), 1, 3},   // 历史统计 with 1日
        {h.view->dayGroup(), 0, 3},    // 1日 again
        {h.view->dayGroup(), 2, 4},    // 10日
        {h.view->dayGroup(), 2, 4},    // again
    };
    for (const auto& c : clicks) {
        h.click(c.group, c.id);
        QCOMPARE(h.server.targets().size(), c.requests);
    }
    QCOMPARE(h.server.targets().last(), stocksTarget(10));
    // A list button fetches its list on every press.
    h.view->listButton(1)->click();
    QCOMPARE(h.server.targets().size(), 5);
}

// Each failure replaces the update time with a Chinese reason, and a full list later restores it.
void MoneyFlowViewTest::failedDownloadIsNamedWhereTheUpdateTimeStands() {
    Harness h;
    h.view->listButton(1)->click();
    QCOMPARE(h.view->updateTimeLabel()->text(), u"2012-03-30 15:00"_s);

    // Refused with an HTTP status: the grid is emptied (as the manual says) and the reason named.
    ScriptedResponse refused = ScriptedResponse::ok("<html>not here</html>");
    refused.status = 404;
    h.server.setResponse(stocksTarget(0), refused);
    h.click(h.view->marketGroup(), 1);
    QCOMPARE(h.view->updateTimeLabel()->text(), u"无法获取数据：服务器拒绝了请求（HTTP 404）"_s);
    QCOMPARE(h.stocks().rowCount(), 2);
    QCOMPARE(h.stocks().cell(1, 1), QString());

    // A later list in full brings the update time back.
    h.server.setResponse(stocksTarget(0), ScriptedResponse::ok(threeItemStockDocument()));
    h.click(h.view->marketGroup(), 0);
    QCOMPARE(h.view->updateTimeLabel()->text(), u"2012-03-30 15:00"_s);
    QCOMPARE(h.stocks().rowCount(), 3);

    // No server at all; the industry list says so too.
    h.server.stopListening();
    h.click(h.view->marketGroup(), 1);
    QCOMPARE(h.view->updateTimeLabel()->text(), u"无法获取数据：无法连接服务器"_s);
    QCOMPARE(h.stocks().cell(1, 1), QString());
    h.view->updateTimeLabel()->clear();
    h.view->listButton(2)->click();
    QCOMPARE(h.view->updateTimeLabel()->text(), u"无法获取数据：无法连接服务器"_s);
}

void MoneyFlowViewTest::cancelKeepsThePreviousListAndChoice() {
    Harness h;
    h.view->listButton(1)->click();
    QFile copy(h.copy("10.txt"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    const QByteArray firstCopy = copy.readAll();
    copy.close();

    // A server that takes the request and never answers; 取消 is pressed once it waits.
    ScriptedResponse stalled;
    // With silent set, the server accepts the request and never answers, so only the cancel or the
    // 10 s timeout can end the download.
    stalled.silent = true;
    for (const int period : {0, 1, 5, 10, 20})
        h.server.setResponse(stocksTarget(period), stalled);
    h.server.setResponse(u"/KS/SDA/Go.asp?sn=sm&a=sort&t=hy&d=0"_s, stalled);
    QString cancelCaption;
    // The click is queued with singleShot 0 so that it runs after this handler returns, inside the
    // view's wait for the reply, where the busy dialog's button is live.
    const auto pressCancel = connect(&h.server, &ScriptedHttpServer::requestReceived, this, [&] {
        QDialog* window = h.view->busyDisplay().dialog().window();
        auto* cancel = window ? window->findChild<QPushButton*>() : nullptr;
        if (cancel == nullptr)
            return;
        cancelCaption = cancel->text();
        QTimer::singleShot(0, cancel, &QPushButton::click);
    });

    QElapsedTimer clock;
    clock.start();
    h.click(h.view->marketGroup(), 1);
    // Far below the request's 10 s time-out.
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(cancelCaption, u"取消"_s);
    // Two requests: the first list and the cancelled market change.
    QCOMPARE(h.server.targets().size(), 2);
    QVERIFY(!h.view->busyDisplay().dialog().isShown());
    QVERIFY(!h.view->busyDisplay().timer().isActive());
    QVERIFY(h.view->listButton(1)->isEnabled());
    QVERIFY(h.view->marketGroup()->button(0)->isEnabled());
    // The list before stays, and with it the choice it was fetched for.
    QCOMPARE(h.stocks().rowCount(), 3);
    QCOMPARE(h.stocks().fixedRows(), 1);
    QCOMPARE(h.stocks().cell(1, 1), u"600000"_s);
    // The market radio goes back to 0, so the choice still matches the rows shown.
    QCOMPARE(h.view->marketGroup()->checkedId(), 0);
    QCOMPARE(h.view->updateTimeLabel()->text(), u"2012-03-30 15:00"_s);
    // The local copy is not touched by a download that was cancelled.
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), firstCopy);
    copy.close();

    // Cancelling the period's change: the day group goes back out of sight.
    h.click(h.view->modeGroup(), 1);
    QCOMPARE(h.view->modeGroup()->checkedId(), 0);
    QVERIFY(!h.view->dayBox()->isVisible());

    // Cancelling the industry list: the stock list stays the chosen one.
    h.view->listButton(2)->click();
    QCOMPARE(h.server.targets().last(), u"/KS/SDA/Go.asp?sn=sm&a=sort&t=hy&d=0"_s);
    QCOMPARE(h.view->currentList(), 1);
    QVERIFY(!h.view->industryPanel()->isVisible());
    QCOMPARE(h.view->captionColor(1), theme::kCaptionChosen);
    QCOMPARE(h.stocks().rowCount(), 3);

    // A change after the cancel fetches again.
    disconnect(pressCancel);
    // The mode was reverted to 0, so this market change asks for stocksTarget(0) again.
    h.server.setResponse(stocksTarget(0), ScriptedResponse::ok(threeItemStockDocument()));
    h.click(h.view->marketGroup(), 1);
    QCOMPARE(h.stocks().cell(1, 1), u"000001"_s);
}

// The first pane of the splitter is held above 120: asking for 120 or 60 yields 121, while 121 and
// 200 are kept as asked.
void MoneyFlowViewTest::splitterKeepsTheIndustryPanelAbove120() {
    Harness h;
    QSplitter* splitter = h.view->splitter();
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    const struct {
        int asked;
        int expected;
    } cases[] = {{120, 121}, {60, 121}, {121, 121}, {200, 200}};
    for (const auto& c : cases) {
        // The total is shared out so that the second pane takes the rest.
        splitter->setSizes({c.asked, total - c.asked});
        QCOMPARE(splitter->sizes().value(0), c.expected);
    }
}

// With no "gg0.txt" the dump is the three empty lines joined by newlines. After the file is
// written into the data folder, the text shows the dump lines of moneyFlowTestDump joined the same
// way.
void MoneyFlowViewTest::testButtonDumpsTheTestFile() {
    Harness h;
    h.view->testButton()->click();
    QCOMPARE(h.view->testText()->toPlainText(), u"\n\n"_s);
    QFile file(h.copy("gg0.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"ut":"u","fd":"f","desc":"d","data":{"sz":[["a",2,3],[4]]}})");
    file.close();
    h.view->testButton()->click();
    QCOMPARE(h.view->testText()->toPlainText(), u"u\nf\nd\nsz:2\n[\"a\",2,3]\na\n2\n3"_s);
}

// QTEST_MAIN supplies main and the application object; the moc include is needed because the
// Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(MoneyFlowViewTest)
#include "moneyflowview_test.moc"
