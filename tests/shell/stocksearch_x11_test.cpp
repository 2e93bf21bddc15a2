// 查股票 in the main window on a real X server: each check runs in a child process of this
// program on an Xvfb of the test's own, with typed keys going through the window system.
#include "../platform/filefixtures.h"
#include "../views/holders/historyfixtures.h"
#include "data/datafile.h"
#include "data/referencetables.h"
#include "grid/gridview.h"
#include "grid/periodchart.h"
#include "grid/resultgrid.h"
#include "platform/buildsettings.h"
#include "shell/application.h"
#include "shell/mainwindow.h"
#include "support/privatexserver.h"
#include "testhttpserver.h"
#include "views/holders/holderspanel.h"
#include "views/holders/periodholdingsdialog.h"
#include "views/holders/stocksearchfield.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tamso;
using tamso::test::putFile;

namespace {

constexpr char kChildVariable[] = "TAMSO_X11_CHILD";
const QString kKey = u"TestKey123456789"_qs;

} // namespace

class StockSearchX11Checks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void initialsOpenTheHoldersPanel();
    void stockWithoutHoldersAndNothingFound();
    void chartPeriodOpensTheQuarter();

private:
    std::unique_ptr<MainWindow> openWindow();
    std::unique_ptr<QTemporaryDir> m_dir;
};

void StockSearchX11Checks::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    // The panels keep their sizes under the current folder.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const QDir data(QDir(m_dir->path()).filePath(u"Data"_qs));
    QVERIFY(QDir().mkpath(data.path()));
    QByteArray codes;
    codes += makeCodeRecord(u"000001"_qs, u"平安银行"_qs);
    codes += makeCodeRecord(u"600519"_qs, u"贵州茅台"_qs);
    codes += makeCodeRecord(u"600132"_qs, u"重庆啤酒"_qs);
    putFile(data.filePath(u"code.dat"_qs), packDataFile(codes, kKey, true));
    putFile(data.filePath(u"bkname.dat"_qs),
            packDataFile(makeNameRecord(u"白酒"_qs, kSectorRecordSize), kKey, true));
    QByteArray holders;
    for (const QString& name : {u"甲私募"_qs, u"乙私募"_qs})
        holders += makeNameRecord(name, kHolderRecordSize);
    putFile(data.filePath(u"gdname.dat"_qs), packDataFile(holders, kKey, true));
    // 600519 (CodeID 1) held by both funds at 2012Q2; 600132 by none.
    test::writeHistFile(data.path(), {{0, 1, 20120331, 1000, 80000, 1, 1000},
                                      {0, 1, 20120630, 1500, 135000, 2, 500},
                                      {1, 1, 20120630, 300, 27000, 1, 300}});
}

std::unique_ptr<MainWindow> StockSearchX11Checks::openWindow() {
    MainWindowSettings s;
    s.dataDir = QDir(m_dir->path()).filePath(u"Data"_qs);
    s.dataKey = kKey;
    s.serviceUrl = u"http://127.0.0.1:%1/KS/SDA/Go.asp?sn=sm"_qs.arg(TestHttpServer::refusedPort());
    s.version = compiledVersion();
    s.programFile = QDir(m_dir->path()).filePath(u"tamsolet"_qs);
    auto form = std::make_unique<MainWindow>(s);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    form->activateWindow();
    // Keys are sent to the widgets directly; an inactive window only slows the check down.
    (void)QTest::qWaitForWindowActive(form.get());
    return form;
}

void StockSearchX11Checks::initialsOpenTheHoldersPanel() {
    const std::unique_ptr<MainWindow> form = openWindow();
    QVERIFY(form);
    auto* field = form->findChild<StockSearchField*>(u"stockSearchField"_qs);
    QVERIFY(field);
    QVERIFY(field->focusPolicy() & Qt::TabFocus);
    // In the Tab order where it stands in the tool bar: after 帮助, before 数据更新.
    auto* help = form->findChild<QWidget*>(u"helpButton"_qs);
    QVERIFY(help);
    help->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(help, Qt::Key_Tab);
    QTRY_COMPARE(form->focusWidget(), field);
    QTest::keyClick(field, Qt::Key_Tab);
    QTRY_COMPARE(form->focusWidget(), form->findChild<QWidget*>(u"updateButton"_qs));

    // Ctrl+F from anywhere in the window puts the cursor into the field.
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, u"gzmt"_qs);
    auto* completions = qobject_cast<QStringListModel*>(field->stockCompleter()->model());
    QVERIFY(completions);
    QCOMPARE(completions->stringList(), QStringList{u"600519 贵州茅台"_qs});
    QTRY_VERIFY(field->stockCompleter()->popup()->isVisible());
    QTest::keyClick(field->stockCompleter()->popup(), Qt::Key_Down);
    QTest::keyClick(field->stockCompleter()->popup(), Qt::Key_Return);

    HoldersPanel* panel = nullptr;
    QTRY_VERIFY((panel = form->findChild<HoldersPanel*>(u"holdersPanel"_qs)) && panel->isVisible());
    QVERIFY(panel->windowTitle().contains(u"600519 贵州茅台"_qs));
    const ResultGrid& grid = panel->holderList().grid();
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(grid.cell(1, 1), u"甲私募"_qs);
    QCOMPARE(grid.cell(1, 2), u"乙私募"_qs);
    QCOMPARE(panel->stateText(), u"持有该股票的私募：2家"_qs);
    QCOMPARE(field->text(), u"600519 贵州茅台"_qs);
}

void StockSearchX11Checks::stockWithoutHoldersAndNothingFound() {
    const std::unique_ptr<MainWindow> form = openWindow();
    QVERIFY(form);
    auto* field = form->findChild<StockSearchField*>(u"stockSearchField"_qs);
    QVERIFY(field);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // A suffixed code, then Enter: the stock has no private holder.
    QTest::keyClicks(field, u"600132.SH"_qs);
    QTest::keyClick(field, Qt::Key_Return);
    HoldersPanel* panel = nullptr;
    QTRY_VERIFY((panel = form->findChild<HoldersPanel*>(u"holdersPanel"_qs)) && panel->isVisible());
    QCOMPARE(panel->stateText(), u"截至2012年2季度，没有私募基金持有该股票"_qs);
    QCOMPARE(panel->holderList().grid().rowCount(), 1);
    panel->hide();

    // A text that names no stock says so in a message box.
    QString said;
    QTimer::singleShot(0, form.get(), [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            said = box->text();
            box->done(QMessageBox::Ok);
        }
    });
    field->activateWindow();
    field->setFocus();
    field->clear();
    field->insert(u"不存在"_qs); // typed through an input method
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(said, u"没有找到股票“不存在”：请输入代码、名称或拼音首字母"_qs);
    QVERIFY(!panel->isVisible());
}

// The drill-down from the holders panel's chart: a click on a period, then the keys.
void StockSearchX11Checks::chartPeriodOpensTheQuarter() {
    const std::unique_ptr<MainWindow> form = openWindow();
    QVERIFY(form);
    auto* field = form->findChild<StockSearchField*>(u"stockSearchField"_qs);
    QVERIFY(field);
    field->setFocus();
    QTest::keyClicks(field, u"600519"_qs);
    QTest::keyClick(field, Qt::Key_Return);
    HoldersPanel* panel = nullptr;
    QTRY_VERIFY((panel = form->findChild<HoldersPanel*>(u"holdersPanel"_qs)) && panel->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    PeriodChart& chart = panel->chart();
    QCOMPARE(chart.points().size(), std::size_t(2));
    // Two periods share the plot (64 pixels in from the left, 36 from the right): the second.
    const int plotWidth = chart.width() - 100;
    QTest::mouseClick(&chart, Qt::LeftButton, {},
                      QPoint(64 + plotWidth * 3 / 4, chart.height() / 2));
    PeriodHoldingsDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = form->findChild<PeriodHoldingsDialog*>(u"periodHoldingsDialog"_qs)) &&
                dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), u"600519 贵州茅台 2012年2季度持股私募"_qs);
    const ResultGrid& grid = dialog->holdingList().grid();
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(grid.cell(1, 1), u"甲私募"_qs);
    QCOMPARE(grid.cell(4, 1), u"+0.05"_qs);
    QCOMPARE(grid.cell(5, 1), u"加仓"_qs);
    QCOMPARE(grid.cell(5, 2), u"新进"_qs);

    // The keys: the period before, then Enter.
    panel->activateWindow();
    chart.setFocus();
    QTest::keyClick(&chart, Qt::Key_Left);
    QCOMPARE(chart.currentPeriod(), 0);
    QTest::keyClick(&chart, Qt::Key_Return);
    QTRY_COMPARE(dialog->windowTitle(), u"600519 贵州茅台 2012年1季度持股私募"_qs);
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.cell(5, 1), u"新进"_qs);
}

// Starts an Xvfb and runs each check in a child process on it with the X11 platform.
class StockSearchX11Test : public QObject {
    Q_OBJECT
private slots:
    void initialsOpenTheHoldersPanel() { runChild("initialsOpenTheHoldersPanel"); }
    void stockWithoutHoldersAndNothingFound() { runChild("stockWithoutHoldersAndNothingFound"); }
    void chartPeriodOpensTheQuarter() { runChild("chartPeriodOpensTheQuarter"); }

private:
    void runChild(const char* check);
};

void StockSearchX11Test::runChild(const char* check) {
    const PrivateXServer server;
    if (server.display().isEmpty())
        QSKIP("Xvfb is not available");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), u"1"_qs);
    environment.insert(u"DISPLAY"_qs, server.display());
    environment.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
    // Mesa's software GL keeps allocations at exit that LeakSanitizer cannot name (see the
    // x11 window test).
    if (environment.contains(u"ASAN_OPTIONS"_qs))
        environment.insert(u"ASAN_OPTIONS"_qs,
                           environment.value(u"ASAN_OPTIONS"_qs) + u":detect_leaks=0"_qs);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(check)});
    QVERIFY(child.waitForStarted(10000));
    const bool finished = child.waitForFinished(90000);
    if (!finished) {
        child.kill();
        child.waitForFinished(5000);
    }
    const QByteArray output = child.readAll();
    QVERIFY2(finished, output.constData());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        Application app(argc, argv);
        StockSearchX11Checks checks;
        return QTest::qExec(&checks, argc, argv);
    }
    QCoreApplication app(argc, argv);
    StockSearchX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "moc_testhttpserver.cpp"
#include "stocksearch_x11_test.moc"
