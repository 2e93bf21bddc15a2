/*
 * Tests MainWindow over a new temporary folder for each test. It covers the tool bar's layout and
 * keys, that data views are built once and reused, the help address with and without a browser,
 * the title, the Qt texts, the smallest window size, and the status bar note on unreadable data.
 * It also covers the start sequence, which reads code.dat, bkname.dat and gdname.dat before
 * startTimer asks the service for the passport page. Several tests end the window during a nested
 * wait, a ranking fill or a passport request, in each of the three WindowEnd ways, and check that
 * the wait returns and the shared data are released. CountingView is registered through
 * setDataViewFactory to count creations and first shows.
 */
#include "../platform/filefixtures.h"
#include "../views/manualtext.h"
#include "../views/ranking/rankingfixtures.h"
#include "data/datafile.h"
#include "data/referencetables.h"
#include "grid/progressdialog.h"
#include "grid/progressloop.h"
#include "grid/viewparts.h"
#include "platform/memdatabase.h"
#include "shell/application.h"
#include "shell/dataviews.h"
#include "shell/mainwindow.h"
#include "shell/passportpage.h"
#include "shell/viewhost.h"
#include "testhttpserver.h"
#include "views/moneyflow/moneyflowview.h"
#include "views/ranking/rankingview.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <sqlite3.h>

#include <stdexcept>

using namespace tamso;
using tamso::test::putFile;

namespace {

// The key the window gets in its settings and every fixture file is packed with.
const QString kKey = u"TestKey123456789"_qs;

// A data view that counts its set-up and keeps some state of its own.
class CountingView : public DataView {
public:
    // Keeps the context's database and tables as references, so tests can compare their addresses
    // with the window's own; each construction adds one to created.
    CountingView(const ViewContext& context, QWidget* parent)
        : DataView(context, parent)
        , db(context.db)
        , tables(context.tables)
        , dataDir(context.dataDir)
        , edit(new QLineEdit(this)) {
        ++created;
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(edit);
    }
    // Counts first shows and reports the static error list then, so a test can set errors before
    // the view exists.
    void prepareFirstShow() override {
        ++myShows;
        reportDataErrors(errorsToReport);
    }
    // Lets a test report again later; an empty list is a full read, and it clears the status bar
    // note.
    void report(const QStringList& errors) { reportDataErrors(errors); }

    static inline int created = 0;
    // Static and not reset by init, so the test that sets it also clears it.
    static inline QStringList errorsToReport;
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
    // with Ok. A box shown by exec() inside a test call is closed from that nested loop, so the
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

// How a test ends the main window while one of its waits runs.
enum class WindowEnd {
    Close,         // closed and kept, as main() keeps its window until the program ends
    CloseToDelete, // closed with WA_DeleteOnClose: deleted once events are processed
    Delete,        // deleted at once
};

// Taken by reference as a QPointer, so a window already deleted is left alone. Delete destroys it
// at once, while both other ends call close(); whether close deletes depends on the
// WA_DeleteOnClose the caller set.
void endWindow(QPointer<MainWindow>& window, WindowEnd end) {
    if (!window)
        return;
    if (end == WindowEnd::Delete)
        delete window.data();
    else
        window->close();
}

// The shared data rows for tests that only vary how the window ends: one row per WindowEnd value.
void addWindowEndRows() {
    QTest::addColumn<WindowEnd>("end");
    QTest::newRow("close") << WindowEnd::Close;
    QTest::newRow("close to delete") << WindowEnd::CloseToDelete;
    QTest::newRow("delete") << WindowEnd::Delete;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowLayout();
    void leftoversAreDeletedAtStart();
    void dataViewIsCreatedOnceAndKeepsItsState();
    void moneyFlowButtonShownWhenAsked();
    void toolBarWorksFromTheKeyboard();
    void helpOpensTheHelpAddress();
    void helpWithoutBrowserShowsTheAddress();
    void titlesAreTheProgramsOwn();
    void qtTextsAreChinese();
    void statusBarNamesUnreadableFiles();
    void windowKeepsAUsableSize();
    void startShowsPassportAfterReferenceTables();
    void unreadableReferenceFileStopsTheStart();
    void dataErrorNoteGoesAfterALaterFullRead();
    void otherViewDuringPassportWait();
    void closeReleasesSharedData();
    void closeDuringRankingFill_data();
    void closeDuringRankingFill();
    void closeDuringPassportWait_data();
    void closeDuringPassportWait();
    void uncaughtExceptionEndsOnlyTheEvent();

private:
    MainWindowSettings settings(const QString& serviceUrl = {}) const;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before each test: a new temporary folder with an empty Data folder, and the view counter
// set to zero.
void MainWindowTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_dir->path()).mkpath(u"Data"_qs));
    CountingView::created = 0;
}

// Removes the folder after each test.
void MainWindowTest::cleanup() {
    m_dir.reset();
}

// An empty serviceUrl gives a Go.asp address on the port TestHttpServer::refusedPort() returns.
MainWindowSettings MainWindowTest::settings(const QString& serviceUrl) const {
    MainWindowSettings s;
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

// Layout is checked without a show, at 900×600. passportButton starts at 0 and helpButton at 300,
// three 100-wide buttons in, and updateButton ends on the tool bar's last pixel.
void MainWindowTest::windowLayout() {
    const MainWindowSettings s = settings();
    MainWindow form(s);
    QCOMPARE(form.windowTitle(), u"Tamsolet V1.2.5.7"_qs);
    QVERIFY(form.windowState().testFlag(Qt::WindowMaximized));
    form.resize(900, 600);
    form.setWindowState(Qt::WindowNoState);
    form.setAttribute(Qt::WA_DontShowOnScreen); // layout only; onFirstShow stays out of it
    form.layout()->activate();
    form.centralWidget()->layout()->activate();

    auto* toolBar = form.findChild<QWidget*>(u"mainToolBar"_qs);
    QVERIFY(toolBar);
    QCOMPARE(toolBar->height(), 49);
    toolBar->layout()->activate();
    const struct {
        const char* name;
        QString caption;
        int width;
        bool visible;
    } buttons[] = {
        {"passportButton", u"通行证"_qs, 100, true},
        {"rankingButton", u"排行榜"_qs, 100, true},
        {"poolsButton", u"选股池"_qs, 100, true},
        {"helpButton", u"帮助"_qs, 100, true},
        {"updateButton", u"数据更新"_qs, 100, true},
        {"moneyFlowButton", u"庄股龙虎榜"_qs, 120, false},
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
        // isHidden, because the window is never shown and isVisible would be false for every
        // button.
        QCOMPARE(!button->isHidden(), b.visible);
        if (b.visible) {
            QVERIFY2(button->x() > left, b.name); // left to right in this order
            left = button->x();
        }
    }
    auto* update = toolBar->findChild<QToolButton*>(u"updateButton"_qs);
    QCOMPARE(update->geometry().right(), toolBar->width() - 1); // at the right edge
    QCOMPARE(toolBar->findChild<QToolButton*>(u"passportButton"_qs)->x(), 0);
    QCOMPARE(toolBar->findChild<QToolButton*>(u"helpButton"_qs)->x(), 300);

    QCOMPARE(form.statusBar()->height(), 21);
    QVERIFY(!form.statusBar()->isSizeGripEnabled());
    QCOMPARE(form.viewHost()->caption(), u"正在载入数据，请稍候..."_qs);
    QCOMPARE(form.currentView(), nullptr);
    QCOMPARE(form.database().name(), u"MEMDB"_qs);
    // The database is found under MemDB, although its own name is MEMDB.
    QCOMPARE(MemDatabase::find(u"MemDB"), &form.database());
    QCOMPARE(form.serviceAddresses().address("go"), s.serviceUrl);
    // Named addresses are the service URL with &a= and the name appended; go is the URL itself.
    QCOMPARE(form.serviceAddresses().address("login"), s.serviceUrl + u"&a=login"_qs);
}

// The constructor alone removes tamsolet.tmp and Download.tmp from the folder of programFile and
// leaves other .tmp files.
void MainWindowTest::leftoversAreDeletedAtStart() {
    const QDir dir(m_dir->path());
    for (const char* name : {"tamsolet.tmp", "Download.tmp", "other.tmp"})
        putFile(dir.filePath(QString::fromLatin1(name)), "x");
    MainWindow form(settings());
    QVERIFY(!dir.exists(u"tamsolet.tmp"_qs));
    QVERIFY(!dir.exists(u"Download.tmp"_qs));
    QVERIFY(dir.exists(u"other.tmp"_qs));
}

// The first 排行榜 click builds and prepares one view, and a second click builds nothing. 选股池 builds
// a second view and hides the first. Going back reuses the first with its typed text, so created
// stays at 2 and each view was prepared once.
void MainWindowTest::dataViewIsCreatedOnceAndKeepsItsState() {
    MainWindow form(settings());
    form.setDataViewFactory(DataViewKind::Ranking, makeDataViewFactory<CountingView>());
    form.setDataViewFactory(DataViewKind::Pools, makeDataViewFactory<CountingView>());
    auto* phbButton = form.findChild<QToolButton*>(u"rankingButton"_qs);
    auto* xgcButton = form.findChild<QToolButton*>(u"poolsButton"_qs);

    phbButton->click();
    auto* phb = static_cast<CountingView*>(form.dataView(DataViewKind::Ranking));
    QVERIFY(phb);
    QCOMPARE(CountingView::created, 1);
    QCOMPARE(phb->myShows, 1);
    QCOMPARE(form.currentView(), phb);
    QCOMPARE(phb->parentWidget(), form.viewHost());
    QVERIFY(!phb->isHidden());
    QCOMPARE(&phb->db, &form.database());
    QCOMPARE(&phb->tables, &form.tables());
    QCOMPARE(phb->dataDir, settings().dataDir);
    phb->edit->setText(u"kept"_qs);

    phbButton->click(); // only shown again
    QCOMPARE(CountingView::created, 1);
    QCOMPARE(phb->myShows, 1);

    xgcButton->click();
    auto* xgc = static_cast<CountingView*>(form.dataView(DataViewKind::Pools));
    QVERIFY(xgc && xgc != phb);
    QCOMPARE(form.currentView(), xgc);
    QVERIFY(phb->isHidden());

    phbButton->click();
    QCOMPARE(form.dataView(DataViewKind::Ranking), phb);
    QCOMPARE(CountingView::created, 2);
    QCOMPARE(phb->myShows, 1);
    QCOMPARE(xgc->myShows, 1);
    QCOMPARE(phb->edit->text(), u"kept"_qs);
    QVERIFY(xgc->isHidden());
    QCOMPARE(form.currentView(), phb);

    // The money-flow button opens the registered money-flow view.
    form.findChild<QToolButton*>(u"moneyFlowButton"_qs)->click();
    QVERIFY(qobject_cast<MoneyFlowView*>(form.currentView()));
    QVERIFY(phb->isHidden());
}

// Every tool bar button has a key of its own, named in its tooltip and in the manual, and the
// tool bar is in the Tab order.
void MainWindowTest::toolBarWorksFromTheKeyboard() {
    // The money-flow button is shown, so all six buttons take part in the key and Tab checks.
    MainWindowSettings s = settings();
    s.showMoneyFlowButton = true;
    MainWindow form(s);
    form.setDataViewFactory(DataViewKind::Ranking, makeDataViewFactory<CountingView>());
    form.setDataViewFactory(DataViewKind::Pools, makeDataViewFactory<CountingView>());
    form.setWindowState(Qt::WindowNoState);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.findChild<QTimer*>(u"startTimer"_qs)->stop(); // no passport page in this test
    // Shortcuts only reach an active window, so the test waits for activation.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    const QString manual = test::manualText();
    QVERIFY(!manual.isEmpty());
    const char* names[] = {"passportButton",  "rankingButton", "poolsButton",
                           "moneyFlowButton", "helpButton",    "updateButton"};
    QList<QKeySequence> keys;
    for (const char* name : names) {
        auto* button = form.findChild<QToolButton*>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        const QKeySequence key = button->shortcut();
        // Each key must be set and differ from those of the buttons checked before it.
        QVERIFY2(!key.isEmpty() && !keys.contains(key), name);
        keys.append(key);
        QCOMPARE(button->toolTip(), toolButtonTip(button->text(), key));
        QVERIFY2(button->toolTip().contains(key.toString(QKeySequence::NativeText)), name);
        QVERIFY2(button->focusPolicy() & Qt::TabFocus, name);
        // As the manual writes keys: <kbd>Ctrl</kbd>+<kbd>2</kbd>.
        const QString inManual =
            button->text() + u"（<kbd>"_qs +
            key.toString(QKeySequence::PortableText).split(u'+').join(u"</kbd>+<kbd>"_qs) +
            u"</kbd>）"_qs;
        QVERIFY2(manual.contains(inManual), qPrintable(inManual));
    }

    // The keys open the views (sent to the window, as the keyboard does, for the shortcut map).
    QTest::keyClick(form.windowHandle(), Qt::Key_3, Qt::ControlModifier);
    QTRY_VERIFY(form.currentView() && form.currentView() == form.dataView(DataViewKind::Pools));
    QTest::keyClick(form.windowHandle(), Qt::Key_2, Qt::ControlModifier);
    QTRY_VERIFY(form.currentView() && form.currentView() == form.dataView(DataViewKind::Ranking));

    // Tab walks along the tool bar; Space presses the button that has the focus.
    auto* passport = form.findChild<QToolButton*>(u"passportButton"_qs);
    auto* pools = form.findChild<QToolButton*>(u"poolsButton"_qs);
    passport->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(passport->hasFocus());
    // Two Tabs from passportButton pass rankingButton and land on poolsButton.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(pools->hasFocus());
    // Ranking is made current first, so the Space press has a view to change.
    form.findChild<QToolButton*>(u"rankingButton"_qs)->click();
    pools->setFocus(Qt::TabFocusReason);
    QTest::keyClick(pools, Qt::Key_Space);
    QTRY_VERIFY(form.currentView() == form.dataView(DataViewKind::Pools));
}

// With showMoneyFlowButton set, the button is not hidden.
void MainWindowTest::moneyFlowButtonShownWhenAsked() {
    MainWindowSettings asked = settings();
    asked.showMoneyFlowButton = true;
    MainWindow form(asked);
    auto* button = form.findChild<QToolButton*>(u"moneyFlowButton"_qs);
    QVERIFY(button);
    QVERIFY(!button->isHidden());
}

// http URLs go to catcher instead of a browser, and the handler is unset right after the click so
// later tests are not caught. Help leaves the current view as it was.
void MainWindowTest::helpOpensTheHelpAddress() {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(u"http"_qs, &catcher, "open");
    MainWindow form(settings());
    form.setDataViewFactory(DataViewKind::Ranking, makeDataViewFactory<CountingView>());
    form.openRanking();
    QWidget* before = form.currentView();
    form.findChild<QToolButton*>(u"helpButton"_qs)->click();
    QDesktopServices::unsetUrlHandler(u"http"_qs);
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(form.serviceAddresses().address("help"))});
    QVERIFY(catcher.urls.first().toString().endsWith(u"&a=help"_qs));
    QCOMPARE(form.currentView(), before);
}

void MainWindowTest::helpWithoutBrowserShowsTheAddress() {
    // A handler whose slot does not exist: the URL cannot be opened.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(u"http"_qs, &catcher, "missing");
    MainWindow form(settings());
    BoxCloser boxes;
    form.findChild<QToolButton*>(u"helpButton"_qs)->click();
    QDesktopServices::unsetUrlHandler(u"http"_qs);
    // Checked without waiting: the box runs in an exec() inside the click, where BoxCloser's timer
    // closes it, so it is gone when click returns.
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY(boxes.texts.first().contains(form.serviceAddresses().address("help")));
}

void MainWindowTest::titlesAreTheProgramsOwn() {
    // A display name, once set, is what the window system appends to every title; none is set,
    // so the display name follows the application name.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(u"probe"_qs);
    const QString displayName = QGuiApplication::applicationDisplayName();
    QCoreApplication::setApplicationName(name);
    QCOMPARE(displayName, u"probe"_qs);

    MainWindow form(settings());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The window system's title is exactly the program's, with no application name appended.
    QCOMPARE(form.windowHandle()->title(), u"Tamsolet V1.2.5.7"_qs);
}

void MainWindowTest::qtTextsAreChinese() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    // The Cancel button of a standard box shows the Chinese text, so Qt's own texts are translated
    // in this application.
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), u"取消"_qs);
}

void MainWindowTest::windowKeepsAUsableSize() {
    MainWindow form(settings());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A resize below the minimum is clamped: the smallest view size, plus 49 for the tool bar and
    // 21 for the status bar on the height.
    form.resize(400, 300);
    // The views' smallest usable room, with the tool bar and the status bar.
    QCOMPARE(form.size(), QSize(kSmallestViewSize.width(), kSmallestViewSize.height() + 49 + 21));
    // The manual names the smallest size.
    QVERIFY(test::manualText().contains(
        u"窗口最小可以缩到 %1×%2 像素"_qs.arg(form.width()).arg(form.height())));
}

void MainWindowTest::statusBarNamesUnreadableFiles() {
    // Set before the view exists, so prepareFirstShow reports it during openRanking.
    CountingView::errorsToReport = {u"small.mem 无法读取（file is not a database）"_qs};
    MainWindow form(settings());
    form.setDataViewFactory(DataViewKind::Ranking, makeDataViewFactory<CountingView>());
    auto* label = form.statusBar()->findChild<QLabel*>(u"dataErrorLabel"_qs);
    QVERIFY(label != nullptr);
    QCOMPARE(label->text(), QString());
    form.openRanking();
    // Cleared at once: the list is static, and any view prepared later would report it too.
    CountingView::errorsToReport.clear();
    // The note is the reported text after the prefix 数据不完整：.
    QCOMPARE(label->text(), u"数据不完整：small.mem 无法读取（file is not a database）"_qs);
    // Read again in full: the note goes.
    static_cast<CountingView*>(form.dataView(DataViewKind::Ranking))->report({});
    QCOMPARE(label->text(), QString());
}

// These sizes give two code records, two sector records and no holder record, as the counts below
// confirm.
void MainWindowTest::startShowsPassportAfterReferenceTables() {
    const QDir data(settings().dataDir);
    putFile(data.filePath(u"code.dat"_qs), packDataFile(QByteArray(32, 'c'), kKey, true));
    putFile(data.filePath(u"bkname.dat"_qs), packDataFile(QByteArray(149, 's'), kKey, true));
    putFile(data.filePath(u"gdname.dat"_qs), packDataFile(QByteArray(99, 'h'), kKey, true));

    TestHttpServer server("<html><head><title>passport</title></head></html>");
    MainWindow form(settings(server.base()));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.tables().codes.recordCount(), 2);
    QCOMPARE(form.tables().sectors.recordCount(), 2);
    QCOMPARE(form.tables().holders.recordCount(), 0);
    auto* timer = form.findChild<QTimer*>(u"startTimer"_qs);
    // The 100 ms timer may already have fired by the time the window is exposed, so either state
    // passes.
    QVERIFY(timer->isActive() || form.passportRequested());
    QCOMPARE(timer->interval(), 100);
    QCOMPARE(form.currentView(), nullptr); // the panel's caption shows meanwhile

    QTRY_VERIFY_WITH_TIMEOUT(form.currentView() && form.currentView() == form.passportPage(),
                             20000);
    // Exactly one request, for the login address, and the timer stops after it.
    QCOMPARE(server.requests, QStringList{u"/KS/SDA/Go.asp?sn=sm&a=login"_qs});
    QVERIFY(!timer->isActive());

    // Pressing 通行证 again shows the same page without asking the service again.
    form.setDataViewFactory(DataViewKind::Ranking, makeDataViewFactory<CountingView>());
    form.openRanking();
    PassportPage* passport = form.passportPage();
    form.openPassport();
    QCOMPARE(form.passportPage(), passport);
    QCOMPARE(form.currentView(), passport);
    QTest::qWait(100);
    QCOMPARE(server.requests.size(), 1);

    // The window shown again: a table still empty is tried again, loaded ones are kept.
    QFile::remove(data.filePath(u"code.dat"_qs));
    form.hide();
    form.show();
    QCOMPARE(form.tables().codes.recordCount(), 2);
}

// bkname.dat is made a folder, so reading it fails. One box names it, code.dat stays loaded,
// gdname.dat is never reached, and no passport request follows.
void MainWindowTest::unreadableReferenceFileStopsTheStart() {
    const QDir data(settings().dataDir);
    putFile(data.filePath(u"code.dat"_qs), packDataFile(QByteArray(32, 'c'), kKey, true));
    QVERIFY(data.mkdir(u"bkname.dat"_qs)); // exists, cannot be read
    putFile(data.filePath(u"gdname.dat"_qs), packDataFile(QByteArray(200, 'h'), kKey, true));

    BoxCloser boxes;
    MainWindow form(settings());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY(boxes.texts.first().contains(u"bkname.dat"_qs));
    QCOMPARE(form.tables().codes.recordCount(), 2);
    QCOMPARE(form.tables().holders.recordCount(), 0); // not reached
    QVERIFY(!form.findChild<QTimer*>(u"startTimer"_qs)->isActive());
    QTest::qWait(300);
    QVERIFY(!form.passportRequested());
    // The passport page object exists even though no request was made; it stays hidden.
    QVERIFY(form.passportPage()->isHidden());
}

// At first only code.dat and a folder named bkname.dat exist, so the start stops with one box and
// a note naming bkname.dat.
void MainWindowTest::dataErrorNoteGoesAfterALaterFullRead() {
    const QDir data(settings().dataDir);
    putFile(data.filePath(u"code.dat"_qs), packDataFile(QByteArray(32, 'c'), kKey, true));
    QVERIFY(data.mkdir(u"bkname.dat"_qs)); // exists, cannot be read
    BoxCloser boxes;
    MainWindow form(settings());
    auto* label = form.statusBar()->findChild<QLabel*>(u"dataErrorLabel"_qs);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY(label->text().startsWith(u"数据不完整："_qs));
    QVERIFY(label->text().contains(u"bkname.dat"_qs));

    // The file repaired, the window shown again: the tables are read in full, the note goes.
    QVERIFY(data.rmdir(u"bkname.dat"_qs));
    // After the repair, 100-byte files give two sector records and one holder record when the
    // window is shown again. The note and its tooltip clear, and the start timer runs.
    putFile(data.filePath(u"bkname.dat"_qs), packDataFile(QByteArray(100, 's'), kKey, true));
    putFile(data.filePath(u"gdname.dat"_qs), packDataFile(QByteArray(100, 'h'), kKey, true));
    form.hide();
    form.show();
    QCOMPARE(form.tables().sectors.recordCount(), 2);
    QCOMPARE(form.tables().holders.recordCount(), 1);
    QCOMPARE(label->text(), QString());
    QCOMPARE(label->toolTip(), QString());
    QVERIFY(form.findChild<QTimer*>(u"startTimer"_qs)->isActive()); // the start goes on
}

// The server answers after 800 ms, and the 200 ms timer switches views inside openPassport's wait.
// Once the page has loaded, the passport view goes on top whatever was shown meanwhile.
void MainWindowTest::otherViewDuringPassportWait() {
    TestHttpServer server("<html><head><title>slow</title></head></html>", 800);
    MainWindow form(settings(server.base()));
    form.setDataViewFactory(DataViewKind::Ranking, makeDataViewFactory<CountingView>());
    QList<QWidget*> seen;
    QTimer::singleShot(200, &form, [&] {
        form.openRanking(); // runs inside the wait
        seen.append(form.currentView());
        form.openPassport(); // the view exists already: shown at once, before its page
        seen.append(form.currentView());
        form.openRanking();
        seen.append(form.currentView());
    });
    form.openPassport();
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0], form.dataView(DataViewKind::Ranking));
    QCOMPARE(seen[1], form.passportPage());
    QCOMPARE(seen[2], form.dataView(DataViewKind::Ranking));
    QVERIFY(form.passportPage()->documentLoaded());
    QCOMPARE(form.currentView(), form.passportPage()); // the page loaded: the passport view on top
}

void MainWindowTest::closeReleasesSharedData() {
    const QDir data(settings().dataDir);
    putFile(data.filePath(u"code.dat"_qs), packDataFile(QByteArray(32, 'c'), kKey, true));
    putFile(data.filePath(u"bkname.dat"_qs), packDataFile(QByteArray(100, 's'), kKey, true));
    putFile(data.filePath(u"gdname.dat"_qs), packDataFile(QByteArray(100, 'h'), kKey, true));
    MainWindow form(settings());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The table is made directly through the sqlite handle, so only close can be what removes it.
    QCOMPARE(sqlite3_exec(form.database().handle(), "create table T_smPHB(x)", nullptr, nullptr,
                          nullptr),
             SQLITE_OK);
    QVERIFY(form.database().hasTable(u"T_smPHB"));

    form.close();
    QVERIFY(!form.database().hasTable(u"T_smPHB"));
    QVERIFY(form.tables().sectors.isEmpty());
    QVERIFY(form.tables().holders.isEmpty());
    // Close drops the table and empties sectors and holders, while codes keeps its records.
    QCOMPARE(form.tables().codes.recordCount(), 2); // released when the program ends
}

// Six rows: each way of ending the window, run either straight from the row observer or from a
// zero-delay timer.
void MainWindowTest::closeDuringRankingFill_data() {
    QTest::addColumn<WindowEnd>("end");
    QTest::addColumn<bool>("fromTimer");
    const struct {
        const char* name;
        WindowEnd end;
        bool fromTimer;
    } cases[] = {
        {"close from the row observer", WindowEnd::Close, false},
        {"close to delete from the row observer", WindowEnd::CloseToDelete, false},
        {"delete from the row observer", WindowEnd::Delete, false},
        {"close from a timer", WindowEnd::Close, true},
        {"close to delete from a timer", WindowEnd::CloseToDelete, true},
        {"delete from a timer", WindowEnd::Delete, true},
    };
    for (const auto& c : cases)
        QTest::newRow(c.name) << c.end << c.fromTimer;
}

void MainWindowTest::closeDuringRankingFill() {
    QFETCH(WindowEnd, end);
    QFETCH(bool, fromTimer);
    const QString dataDir = settings().dataDir;
    // Forty funds, so that ending at row 3 leaves most rows unfilled and rowsFilled < 40 shows the
    // fill stopped early.
    std::vector<test::FundFixture> funds(40);
    for (int i = 0; i < 40; ++i) {
        funds[std::size_t(i)].smID = i;
        funds[std::size_t(i)].smName = u"基金%1"_qs.arg(i + 1);
    }
    test::writePhbFile(dataDir, funds);
    const QDir data(dataDir);
    putFile(data.filePath(u"code.dat"_qs), packDataFile(QByteArray(32, 'c'), kKey, true));
    putFile(data.filePath(u"bkname.dat"_qs), packDataFile(QByteArray(100, 's'), kKey, true));
    putFile(data.filePath(u"gdname.dat"_qs), packDataFile(QByteArray(100, 'h'), kKey, true));

    QPointer<MainWindow> form(new MainWindow(settings()));
    // Deletes the window if the test ends with it still alive; once it has been deleted the
    // QPointer is null, and deleting null does nothing.
    const auto release = qScopeGuard([&form] { delete form.data(); });
    // Only the CloseToDelete row sets the attribute, so plain Close keeps the object after close.
    form->setAttribute(Qt::WA_DeleteOnClose, end == WindowEnd::CloseToDelete);
    form->show(); // a window that was never shown gets no close event
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->openRanking();
    QPointer<RankingView> view = qobject_cast<RankingView*>(form->dataView(DataViewKind::Ranking));
    QVERIFY(view);
    int rowsFilled = 0;
    // Called for every filled row; at row 3 the window is ended, either inside the fill or at its
    // next event processing.
    view->setFillRowObserver([&](int row) {
        ++rowsFilled;
        if (row != 3)
            return;
        // The fill processes events once the event interval has passed: after this row has
        // taken that long, a timer's end runs at the next row.
        if (fromTimer) {
            QTimer::singleShot(0, [&form, end] { endWindow(form, end); });
            // The zero-delay timer can run only once the fill processes events, and sleeping past
            // kProgressEventIntervalMs makes that happen at the next row.
            QThread::msleep(kProgressEventIntervalMs + 5);
        } else
            endWindow(form, end);
    });
    QTRY_VERIFY(rowsFilled >= 3); // the fill starts on the view's deferred tick
    // The lambda is written inside QTRY_VERIFY and evaluated on every retry, reading the view
    // through its QPointer because the view may already be gone.
    QTRY_VERIFY([&view] {
        const RankingView* alive = view.data();
        return alive == nullptr || !alive->isFilling();
    }());
    // The fill ends with the window, whether the window stays or goes.
    QVERIFY2(rowsFilled < 40, qPrintable(QString::number(rowsFilled)));
    // Close keeps both objects: the ranking table is dropped from the database, and the progress
    // dialog is no longer shown.
    if (end == WindowEnd::Close) {
        // The window stays until the program ends; its shared data are released.
        QVERIFY(form);
        QVERIFY(view);
        QVERIFY(!form->database().hasTable(u"T_smPHB"));
        QVERIFY(!view->progressDialog().isShown());
    } else {
        // CloseToDelete needs events processed before the deletion, so QTRY waits; with Delete the
        // pointer is already null. The view goes with the window.
        QTRY_VERIFY(form.isNull());
        QVERIFY(view.isNull());
    }
}

// Uses the three rows shared with other window-end tests.
void MainWindowTest::closeDuringPassportWait_data() {
    addWindowEndRows();
}

// The server answers after 1500 ms, and the window is ended at 300 ms, inside openPassport's wait.
void MainWindowTest::closeDuringPassportWait() {
    QFETCH(WindowEnd, end);
    TestHttpServer server("<html><head><title>slow</title></head></html>", 1500);
    QPointer<MainWindow> form(new MainWindow(settings(server.base())));
    const auto release = qScopeGuard([&form] { delete form.data(); });
    form->setAttribute(Qt::WA_DeleteOnClose, end == WindowEnd::CloseToDelete);
    // Ends the window while openPassport is still waiting for the page.
    QTimer::singleShot(300, [&form, end] { endWindow(form, end); });
    form->openPassport(); // returns when the wait ends
    if (end == WindowEnd::Close) {
        QVERIFY(form);
        QVERIFY(form->passportPage());
        QVERIFY(!form->passportPage()->documentLoaded());
        QCOMPARE(form->currentView(), nullptr); // a closed window shows no page it waited for
    } else {
        // CloseToDelete needs events processed before the deletion, so QTRY waits; Delete has
        // already nulled the pointer.
        QTRY_VERIFY(form.isNull());
    }
    // Whatever arrives later finds no window to show it in.
    QTest::qWait(1700);
}

// The exception leaves a timer slot; its what() text appears in a box and the event loop goes on,
// so the 50 ms timer still fires.
void MainWindowTest::uncaughtExceptionEndsOnlyTheEvent() {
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
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "mainwindow_test.moc"
#include "moc_testhttpserver.cpp"
