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
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace tamso;
using namespace tamso::test;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString stocksTarget(int period) {
    return u"/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=%1"_s.arg(period);
}

// What the view looked like while its download waited for the server.
struct DuringDownload {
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

    void click(QButtonGroup* group, int id) { group->button(id)->click(); }
    QString copy(const char* name) const { return QDir(dir.path()).filePath(QLatin1String(name)); }
    ResultGrid& stocks() const { return view->stockGrid()->grid(); }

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
    void listWithoutRowsOfTheMarketLeavesTheHeaderUnfixed();
    void emptyReplyEmptiesTheStockGrid();
    void busyGaugeWrapsAndTheDialogStaysOpen();
    void failedLocalCopyUnlocksTheView();
    void exceptionDuringDownloadUnlocksTheView();
    void splitterKeepsTheIndustryPanelAbove120();
    void testButtonDumpsTheTestFile();
};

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

void MoneyFlowViewTest::listWithoutRowsOfTheMarketLeavesTheHeaderUnfixed() {
    Harness h;
    const QByteArray onlyShenzhen =
        "<root><item><exchange>2</exchange></item><item><exchange>2</exchange></item></root>";
    h.server.setResponse(stocksTarget(0), ScriptedResponse::ok(onlyShenzhen));
    h.view->listButton(1)->click();
    QCOMPARE(h.stocks().rowCount(), 1);
    QCOMPARE(h.stocks().fixedRows(), 0);
    QCOMPARE(h.stocks().cell(1, 0), u"股票代码"_s);
    h.server.setResponse(stocksTarget(0), ScriptedResponse::ok(threeItemStockDocument()));
    h.click(h.view->marketGroup(), 0);
    QCOMPARE(h.stocks().rowCount(), 3);
    QCOMPARE(h.stocks().fixedRows(), 0);
}

void MoneyFlowViewTest::emptyReplyEmptiesTheStockGrid() {
    Harness h;
    h.view->listButton(1)->click();
    h.server.setResponse(stocksTarget(0), ScriptedResponse::ok(QByteArray()));
    h.click(h.view->marketGroup(), 0);
    QCOMPARE(h.stocks().rowCount(), 2);
    QCOMPARE(h.stocks().fixedRows(), 1);
    QCOMPARE(h.stocks().cell(1, 0), QString());
    QCOMPARE(h.stocks().cell(1, 1), QString());
    QCOMPARE(h.view->updateTimeLabel()->text(), u"2012-03-30 15:00"_s);
}

void MoneyFlowViewTest::busyGaugeWrapsAndTheDialogStaysOpen() {
    Harness h;
    ScriptedResponse slow = ScriptedResponse::ok(threeItemStockDocument());
    slow.pauseAfter = 0;
    h.server.setResponse(stocksTarget(0), slow);
    // A tick every millisecond stands in for 100 ms; the server answers once the gauge wrapped.
    h.view->busyDisplay().timer().setInterval(1);
    int previous = 0;
    int highest = 0;
    bool wrapped = false;
    bool closedEarly = false;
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

void MoneyFlowViewTest::failedLocalCopyUnlocksTheView() {
    QTemporaryDir parent;
    Harness h(QDir(parent.path()).filePath(u"missing"_s));
    h.view->listButton(1)->click();
    QVERIFY(h.during.dialogShown);
    QVERIFY(!h.view->busyDisplay().dialog().isShown());
    QVERIFY(!h.view->busyDisplay().timer().isActive());
    QVERIFY(h.view->listButton(1)->isEnabled());
    QVERIFY(h.view->marketGroup()->button(0)->isEnabled());
    QVERIFY(h.view->stockGrid()->isEnabled());
    // The list update is abandoned: the grid still holds only its header.
    QCOMPARE(h.stocks().cell(1, 1), QString());
    QCOMPARE(h.view->updateTimeLabel()->text(), u"更新时间"_s);
}

void MoneyFlowViewTest::exceptionDuringDownloadUnlocksTheView() {
    Harness h;
    // Whatever throws inside the download (here the busy display's start), the controls that
    // were locked for it are usable again.
    h.view->downloader().setBusyHooks([] { throw std::runtime_error("busy display failed"); }, {});
    for (const int kind : {1, 2}) {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, h.view->showList(kind));
        QVERIFY(h.view->listButton(1)->isEnabled());
        QVERIFY(h.view->listButton(2)->isEnabled());
        QVERIFY(h.view->marketGroup()->button(0)->isEnabled());
        QVERIFY(h.view->modeGroup()->button(0)->isEnabled());
        QVERIFY(h.view->dayGroup()->button(0)->isEnabled());
        QVERIFY(h.view->stockGrid()->isEnabled());
        QVERIFY(h.view->industryGrid()->isEnabled());
    }
}

void MoneyFlowViewTest::splitterKeepsTheIndustryPanelAbove120() {
    Harness h;
    QSplitter* splitter = h.view->splitter();
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    const struct {
        int asked;
        int expected;
    } cases[] = {{120, 121}, {60, 121}, {121, 121}, {200, 200}};
    for (const auto& c : cases) {
        splitter->setSizes({c.asked, total - c.asked});
        QCOMPARE(splitter->sizes().value(0), c.expected);
    }
}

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

QTEST_MAIN(MoneyFlowViewTest)
#include "moneyflowview_test.moc"
