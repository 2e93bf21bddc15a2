/*
 * Tests TMainForm over a new temporary folder for each test. It checks the tool bar's layout, the
 * removal of leftover temporary files by the constructor, that data views are built once and
 * reused, the help address, and the start sequence, which reads code.dat, bkname.dat and
 * gdname.dat before Timer1 asks the service for the passport page. CountingView is installed
 * through setDataViewFactory, so tests can count how often views are built and first shown.
 * BoxCloser answers message boxes raised inside nested event loops, and UrlCatcher keeps the URLs
 * the form opens. init and cleanup give each test its own Data folder and reset the shared
 * creation counter.
 */
#include "data/datafile.h"
#include "data/referencetables.h"
#include "platform/memdatabase.h"
#include "shell/application.h"
#include "shell/dataviews.h"
#include "shell/loginframe.h"
#include "shell/mainform.h"
#include "shell/mainpanel.h"
#include "testhttpserver.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <stdexcept>

using namespace tamso;

namespace {

// The key the form gets in its settings and every fixture file is packed with, so the form can
// read what the tests write.
const QString kKey = u"TestKey123456789"_qs;

// A data view that counts its set-up and keeps some state of its own.
class CountingView : public DataView {
public:
    // Keeps the context's database and tables as references, so a test can compare their addresses
    // with the form's own; each construction adds one to created.
    CountingView(const ViewContext& context, QWidget* parent)
        : DataView(parent)
        , db(context.db)
        , tables(context.tables)
        , dataDir(context.dataDir)
        , edit(new QLineEdit(this)) {
        ++created;
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(edit);
    }
    // The tests expect exactly one call per view, however often the view is shown again.
    void MyShow() override { ++myShows; }

    // One counter shared by all instances, reset by init, so it counts the views built during the
    // current test.
    static inline int created = 0;
    MemDatabase& db;
    ReferenceTables& tables;
    QString dataDir;
    QLineEdit* edit;
    int myShows = 0;
};

// Closes message boxes as they appear and keeps their texts.
class BoxCloser : public QObject {
public:
    // Every 20 ms, a message box that is the active modal widget has its text kept and is closed
    // with Ok. A box shown by exec() during a test call is closed from that nested loop, so the
    // call returns.
    BoxCloser() {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.append(box->text());
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start(20);
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// setUrlHandler names the slot to call as a string, so open has to be a real slot of a Q_OBJECT
// class.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// A failing QVERIFY returns from this helper only, but the failure is still recorded against the
// running test. The QFile closes the file when it goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class MainFormTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowLayout();
    void leftoversAreDeletedAtStart();
    void dataViewIsCreatedOnceAndKeepsItsState();
    void helpOpensTheHelpAddress();
    void startShowsPassportAfterReferenceTables();
    void unreadableReferenceFileStopsTheStart();
    void otherViewDuringPassportWait();
    void closeReleasesSharedData();
    void uncaughtExceptionEndsOnlyTheEvent();

private:
    // An empty serviceUrl gives a Go.asp address on the port TestHttpServer::refusedPort()
    // returns.
    MainFormSettings settings(const QString& serviceUrl = {}) const;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before each test: a new temporary folder with an empty Data folder, and the view counter
// set to zero.
void MainFormTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_dir->path()).mkpath(u"Data"_qs));
    CountingView::created = 0;
}

void MainFormTest::cleanup() {
    m_dir.reset();
}

MainFormSettings MainFormTest::settings(const QString& serviceUrl) const {
    MainFormSettings s;
    s.dataDir = QDir(m_dir->path()).filePath(u"Data"_qs);
    s.dataKey = kKey;
    s.serviceUrl =
        serviceUrl.isEmpty()
            ? u"http://127.0.0.1:%1/KS/SDA/Go.asp?sn=sm"_qs.arg(TestHttpServer::refusedPort())
            : serviceUrl;
    s.version = u"1.2.5.7"_qs;
    s.programFile = QDir(m_dir->path()).filePath(u"tamsolet"_qs);
    return s;
}

// The geometry is checked without a show: WA_DontShowOnScreen and the activated layouts lay the
// form out at 900×600. 通行证 starts at 0 and 帮助 at 300, three 100-wide buttons in, and 数据更新 ends on
// the tool bar's last pixel.
void MainFormTest::windowLayout() {
    const MainFormSettings s = settings();
    TMainForm form(s);
    QCOMPARE(form.windowTitle(), u"Tamsolet V1.2.5.7"_qs);
    QVERIFY(form.windowState().testFlag(Qt::WindowMaximized));
    form.resize(900, 600);
    form.setWindowState(Qt::WindowNoState);
    form.setAttribute(Qt::WA_DontShowOnScreen); // layout only; FormShow stays out of it
    form.layout()->activate();
    form.centralWidget()->layout()->activate();

    auto* toolBar = form.findChild<QWidget*>(u"bsSkinToolBar1"_qs);
    QVERIFY(toolBar);
    QCOMPARE(toolBar->height(), 49);
    toolBar->layout()->activate();
    const struct {
        const char* name;
        QString caption;
        int width;
        bool visible;
    } buttons[] = {
        {"LoginButton", u"通行证"_qs, 100, true},
        {"PHBButton", u"排行榜"_qs, 100, true},
        {"XGCButton", u"选股池"_qs, 100, true},
        {"HelpButton", u"帮助"_qs, 100, true},
        {"bsSkinSpeedButton1", u"数据更新"_qs, 100, true},
        {"ZGLHBButton", u"庄股龙虎榜"_qs, 120, false},
    };
    // Starts below 0, so a first button at x 0 passes the strictly increasing check.
    int left = -1;
    for (const auto& b : buttons) {
        auto* button = toolBar->findChild<QToolButton*>(QString::fromLatin1(b.name));
        QVERIFY2(button, b.name);
        QCOMPARE(button->text(), b.caption);
        QCOMPARE(button->width(), b.width);
        QCOMPARE(button->height(), 49);
        QCOMPARE(button->iconSize(), QSize(32, 32));
        QVERIFY(!button->icon().isNull());
        // isHidden rather than isVisible, because the form is never shown and isVisible would be
        // false for every button.
        QCOMPARE(!button->isHidden(), b.visible);
        if (b.visible) {
            QVERIFY2(button->x() > left, b.name); // left to right in this order
            left = button->x();
        }
    }
    auto* update = toolBar->findChild<QToolButton*>(u"bsSkinSpeedButton1"_qs);
    QCOMPARE(update->geometry().right(), toolBar->width() - 1); // at the right edge
    QCOMPARE(toolBar->findChild<QToolButton*>(u"LoginButton"_qs)->x(), 0);
    QCOMPARE(toolBar->findChild<QToolButton*>(u"HelpButton"_qs)->x(), 300);

    QCOMPARE(form.statusBar()->height(), 21);
    QVERIFY(!form.statusBar()->isSizeGripEnabled());
    QCOMPARE(form.MainPanel()->caption(), u"正在载入数据，请稍候..."_qs);
    QCOMPARE(form.CurFrame(), nullptr);
    QCOMPARE(form.MyDB().name(), u"MEMDB"_qs);
    // The database is found under MemDB, although its own name is MEMDB.
    QCOMPARE(MemDatabase::find(u"MemDB"), &form.MyDB());
    QCOMPARE(form.KSJson().Url("go"), s.serviceUrl);
    QCOMPARE(form.KSJson().Url("login"), s.serviceUrl + u"&a=login"_qs);
}

void MainFormTest::leftoversAreDeletedAtStart() {
    const QDir dir(m_dir->path());
    for (const char* name : {"tamsolet.tmp", "Download.tmp", "other.tmp"})
        writeFile(dir.filePath(QString::fromLatin1(name)), "x");
    TMainForm form(settings());
    QVERIFY(!dir.exists(u"tamsolet.tmp"_qs));
    QVERIFY(!dir.exists(u"Download.tmp"_qs));
    QVERIFY(dir.exists(u"other.tmp"_qs));
}

// The first 排行榜 click builds and prepares one view. A second click builds nothing, and 选股池 builds
// a second view and hides the first. Going back reuses the first view with its typed text, so
// created stays at 2.
void MainFormTest::dataViewIsCreatedOnceAndKeepsItsState() {
    TMainForm form(settings());
    form.setDataViewFactory(DataViewSlot::PHB, MakeDataViewFactory<CountingView>());
    form.setDataViewFactory(DataViewSlot::XGC, MakeDataViewFactory<CountingView>());
    auto* phbButton = form.findChild<QToolButton*>(u"PHBButton"_qs);
    auto* xgcButton = form.findChild<QToolButton*>(u"XGCButton"_qs);

    phbButton->click();
    auto* phb = static_cast<CountingView*>(form.dataView(DataViewSlot::PHB));
    QVERIFY(phb);
    QCOMPARE(CountingView::created, 1);
    QCOMPARE(phb->myShows, 1);
    QCOMPARE(form.CurFrame(), phb);
    QCOMPARE(phb->parentWidget(), form.MainPanel());
    QVERIFY(!phb->isHidden());
    QCOMPARE(&phb->db, &form.MyDB());
    QCOMPARE(&phb->tables, &form.tables());
    QCOMPARE(phb->dataDir, settings().dataDir);
    phb->edit->setText(u"kept"_qs);

    phbButton->click(); // only shown again
    QCOMPARE(CountingView::created, 1);
    QCOMPARE(phb->myShows, 1);

    xgcButton->click();
    auto* xgc = static_cast<CountingView*>(form.dataView(DataViewSlot::XGC));
    QVERIFY(xgc && xgc != phb);
    QCOMPARE(form.CurFrame(), xgc);
    QVERIFY(phb->isHidden());

    phbButton->click();
    QCOMPARE(form.dataView(DataViewSlot::PHB), phb);
    QCOMPARE(CountingView::created, 2);
    QCOMPARE(phb->myShows, 1);
    QCOMPARE(xgc->myShows, 1);
    QCOMPARE(phb->edit->text(), u"kept"_qs);
    QVERIFY(xgc->isHidden());
    QCOMPARE(form.CurFrame(), phb);

    // A slot without a view does nothing.
    form.findChild<QToolButton*>(u"ZGLHBButton"_qs)->click();
    QCOMPARE(form.CurFrame(), phb);
}

void MainFormTest::helpOpensTheHelpAddress() {
    UrlCatcher catcher;
    // Sends http URLs to catcher instead of a browser. It is unset right after the click so that
    // no later test is caught.
    QDesktopServices::setUrlHandler(u"http"_qs, &catcher, "open");
    TMainForm form(settings());
    form.setDataViewFactory(DataViewSlot::PHB, MakeDataViewFactory<CountingView>());
    form.PHBButtonClick();
    QWidget* before = form.CurFrame();
    form.findChild<QToolButton*>(u"HelpButton"_qs)->click();
    QDesktopServices::unsetUrlHandler(u"http"_qs);
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(form.KSJson().Url("help"))});
    QVERIFY(catcher.urls.first().toString().endsWith(u"&a=help"_qs));
    QCOMPARE(form.CurFrame(), before);
}

// These sizes give two code records, two sector records and no holder record, as the counts below
// confirm.
void MainFormTest::startShowsPassportAfterReferenceTables() {
    const QDir data(settings().dataDir);
    writeFile(data.filePath(u"code.dat"_qs), PackDataFile(QByteArray(32, 'c'), kKey, true));
    writeFile(data.filePath(u"bkname.dat"_qs), PackDataFile(QByteArray(149, 's'), kKey, true));
    writeFile(data.filePath(u"gdname.dat"_qs), PackDataFile(QByteArray(99, 'h'), kKey, true));

    TestHttpServer server("<html><head><title>passport</title></head></html>");
    TMainForm form(settings(server.base()));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.tables().codes.recordCount(), 2);
    QCOMPARE(form.tables().sectors.recordCount(), 2);
    QCOMPARE(form.tables().holders.recordCount(), 0);
    auto* timer = form.findChild<QTimer*>(u"Timer1"_qs);
    // The 100 ms timer may already have fired by the time the window is exposed, so either state
    // passes.
    QVERIFY(timer->isActive() || form.loginFrame());
    QCOMPARE(timer->interval(), 100);
    QCOMPARE(form.CurFrame(), nullptr); // the panel's caption shows meanwhile

    // Once the tables are read, the timer asks the service for the login address once and stops;
    // the passport frame becomes current when its page has loaded.
    QTRY_VERIFY_WITH_TIMEOUT(form.CurFrame() && form.CurFrame() == form.loginFrame(), 20000);
    QCOMPARE(server.requests, QStringList{u"/KS/SDA/Go.asp?sn=sm&a=login"_qs});
    QVERIFY(!timer->isActive());

    // Pressing 通行证 again shows the same page without asking the service again.
    form.setDataViewFactory(DataViewSlot::PHB, MakeDataViewFactory<CountingView>());
    form.PHBButtonClick();
    TLoginFrame* passport = form.loginFrame();
    form.LoginButtonClick();
    QCOMPARE(form.loginFrame(), passport);
    QCOMPARE(form.CurFrame(), passport);
    QTest::qWait(100);
    QCOMPARE(server.requests.size(), 1);

    // The window shown again: a table still empty is tried again, loaded ones are kept.
    QFile::remove(data.filePath(u"code.dat"_qs));
    form.hide();
    form.show();
    QCOMPARE(form.tables().codes.recordCount(), 2);
}

// bkname.dat is made a folder, so reading it fails. One box names it, code.dat, read before it,
// stays loaded, gdname.dat after it is never read, and no start timer runs.
void MainFormTest::unreadableReferenceFileStopsTheStart() {
    const QDir data(settings().dataDir);
    writeFile(data.filePath(u"code.dat"_qs), PackDataFile(QByteArray(32, 'c'), kKey, true));
    QVERIFY(data.mkdir(u"bkname.dat"_qs)); // exists, cannot be read
    writeFile(data.filePath(u"gdname.dat"_qs), PackDataFile(QByteArray(200, 'h'), kKey, true));

    BoxCloser boxes;
    TMainForm form(settings());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY(boxes.texts.first().contains(u"bkname.dat"_qs));
    QCOMPARE(form.tables().codes.recordCount(), 2);
    QCOMPARE(form.tables().holders.recordCount(), 0); // not reached
    QVERIFY(!form.findChild<QTimer*>(u"Timer1"_qs)->isActive());
    // Waits past the 100 ms timer interval so that a late passport frame would show up.
    QTest::qWait(300);
    QCOMPARE(form.loginFrame(), nullptr);
}

// The server answers after 800 ms. LoginButtonClick waits in a nested loop, and the 200 ms timer
// switches views inside that wait. When the page has loaded, the passport frame goes on top
// whatever was shown meanwhile.
void MainFormTest::otherViewDuringPassportWait() {
    TestHttpServer server("<html><head><title>slow</title></head></html>", 800);
    TMainForm form(settings(server.base()));
    form.setDataViewFactory(DataViewSlot::PHB, MakeDataViewFactory<CountingView>());
    QList<QWidget*> seen;
    QTimer::singleShot(200, &form, [&] {
        form.PHBButtonClick(); // runs inside the wait
        seen.append(form.CurFrame());
        form.LoginButtonClick(); // the view exists already: shown at once, before its page
        seen.append(form.CurFrame());
        form.PHBButtonClick();
        seen.append(form.CurFrame());
    });
    form.LoginButtonClick();
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0], form.dataView(DataViewSlot::PHB));
    QCOMPARE(seen[1], form.loginFrame());
    QCOMPARE(seen[2], form.dataView(DataViewSlot::PHB));
    QVERIFY(form.loginFrame()->documentLoaded());
    QCOMPARE(form.CurFrame(), form.loginFrame()); // the page loaded: the passport view on top
}

void MainFormTest::closeReleasesSharedData() {
    const QDir data(settings().dataDir);
    writeFile(data.filePath(u"code.dat"_qs), PackDataFile(QByteArray(32, 'c'), kKey, true));
    writeFile(data.filePath(u"bkname.dat"_qs), PackDataFile(QByteArray(100, 's'), kKey, true));
    writeFile(data.filePath(u"gdname.dat"_qs), PackDataFile(QByteArray(100, 'h'), kKey, true));
    TMainForm form(settings());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The table is made directly through the sqlite handle, so only close can be what removes it.
    QCOMPARE(
        sqlite3_exec(form.MyDB().handle(), "create table T_smPHB(x)", nullptr, nullptr, nullptr),
        SQLITE_OK);
    QVERIFY(form.MyDB().hasTable(u"T_smPHB"));

    form.close();
    QVERIFY(!form.MyDB().hasTable(u"T_smPHB"));
    QVERIFY(form.tables().sectors.isEmpty());
    QVERIFY(form.tables().holders.isEmpty());
    // Close drops the table and empties sectors and holders, while codes keeps its records.
    QCOMPARE(form.tables().codes.recordCount(), 2); // released when the program ends
}

// The exception leaves a timer slot; its what() text appears in a box and the event loop goes on,
// so the 50 ms timer still fires.
void MainFormTest::uncaughtExceptionEndsOnlyTheEvent() {
    BoxCloser boxes;
    bool after = false;
    QTimer::singleShot(0, [] { throw std::runtime_error("数据库错误"); });
    QTimer::singleShot(50, [&] { after = true; });
    QTRY_VERIFY(after);
    QCOMPARE(boxes.texts, QStringList{u"数据库错误"_qs});
}

// The attribute has to be set before the application object is built.
int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Application app(argc, argv);
    MainFormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "mainform_test.moc"
