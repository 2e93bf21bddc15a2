// The main window as the X11 window system sees it: each test runs in a child process of this
// program on an Xvfb of the test's own (the offscreen platform has no native windows to check).
#include "../platform/filefixtures.h"
#include "data/datafile.h"
#include "grid/messagebox.h"
#include "grid/progressdialog.h"
#include "platform/buildsettings.h"
#include "platform/windowlist.h"
#include "shell/application.h"
#include "shell/mainwindow.h"
#include "shell/passportpage.h"
#include "support/privatexserver.h"
#include "testhttpserver.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tamso;
using tamso::test::putFile;

namespace {

constexpr char kChildVariable[] = "TAMSO_X11_CHILD";
const QString kKey = u"TestKey123456789"_qs;

// Counts the native window changes of one widget after it was first given a native window.
class WinIdWatch : public QObject {
public:
    explicit WinIdWatch(QWidget* widget) { widget->installEventFilter(this); }
    int changes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WinIdChange)
            ++changes;
        return QObject::eventFilter(watched, event);
    }
};

// Whether the window system lists a top-level window of this title within a bounded wait.
bool windowSystemListsTitle(TopLevelWindowList& list, const QString& title) {
    for (int i = 0; i < 100; ++i) {
        if (list.hasWindowTitled(title) == true)
            return true;
        QTest::qWait(20);
    }
    return false;
}

} // namespace

// The checks that need the X11 platform; run in the child process only.
class X11WindowChecks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void nativeWindowIsCreatedOnce();
    void titlesAreTheProgramsOwn();

private:
    MainWindowSettings settings(const QString& serviceUrl) const;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void X11WindowChecks::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    const QDir dir(m_dir->path());
    QVERIFY(dir.mkpath(u"Data"_qs));
    const QDir data(dir.filePath(u"Data"_qs));
    putFile(data.filePath(u"code.dat"_qs), packDataFile(QByteArray(32, 'c'), kKey, true));
    putFile(data.filePath(u"bkname.dat"_qs), packDataFile(QByteArray(100, 's'), kKey, true));
    putFile(data.filePath(u"gdname.dat"_qs), packDataFile(QByteArray(100, 'h'), kKey, true));
}

MainWindowSettings X11WindowChecks::settings(const QString& serviceUrl) const {
    MainWindowSettings s;
    s.dataDir = QDir(m_dir->path()).filePath(u"Data"_qs);
    s.dataKey = kKey;
    s.serviceUrl = serviceUrl;
    s.version = compiledVersion();
    s.programFile = QDir(m_dir->path()).filePath(u"tamsolet"_qs);
    return s;
}

void X11WindowChecks::nativeWindowIsCreatedOnce() {
    TestHttpServer server("<html><head><title>passport</title></head><body>p</body></html>");
    MainWindow form(settings(server.base()));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const WId shown = form.winId();
    WinIdWatch watch(&form);

    // The passport page is made on the start timer's tick and then loads its first document.
    QTRY_VERIFY_WITH_TIMEOUT(form.passportPage() && form.passportPage()->documentLoaded(), 30000);
    QTRY_COMPARE(form.currentView(), form.passportPage());
    QTest::qWait(200);
    QCOMPARE(watch.changes, 0);
    QCOMPARE(form.winId(), shown);
}

void X11WindowChecks::titlesAreTheProgramsOwn() {
    const std::unique_ptr<TopLevelWindowList> list = TopLevelWindowList::open();
    QVERIFY(list != nullptr);
    const QString mainTitle = u"Tamsolet V"_qs + compiledVersion();
    QCOMPARE(mainTitle, u"Tamsolet V1.0.0.1"_qs);

    MainWindow form(
        settings(u"http://127.0.0.1:%1/KS/SDA/Go.asp?sn=sm"_qs.arg(TestHttpServer::refusedPort())));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(windowSystemListsTitle(*list, mainTitle));

    ProgressDialog progress(&form);
    progress.setMaximum(10);
    progress.show();
    QVERIFY(windowSystemListsTitle(*list, u"数据处理进度"_qs));
    progress.close();

    bool boxListed = false;
    QTimer::singleShot(0, &form, [&] {
        boxListed = windowSystemListsTitle(*list, u"提示信息"_qs);
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->done(QMessageBox::Ok);
    });
    showMessageBox(&form, u"message"_qs, MessageIcon::Information);
    QVERIFY(boxListed);
}

// Starts an Xvfb and runs each check in a child process on it with the X11 platform.
class X11WindowTest : public QObject {
    Q_OBJECT
private slots:
    void nativeWindowIsCreatedOnce() { runChild("nativeWindowIsCreatedOnce"); }
    void titlesAreTheProgramsOwn() { runChild("titlesAreTheProgramsOwn"); }

private:
    void runChild(const char* check);
};

void X11WindowTest::runChild(const char* check) {
    const PrivateXServer server;
    if (server.display().isEmpty())
        QSKIP("Xvfb is not available");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), u"1"_qs);
    environment.insert(u"DISPLAY"_qs, server.display());
    environment.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
    // Under AddressSanitizer: Mesa's software GL driver, loaded for the real X11 surface and
    // unloaded again, keeps allocations at exit that LeakSanitizer cannot name by library, so no
    // suppression reaches them. This child checks what the window system sees; our own code's
    // leaks are checked by the offscreen window tests.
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
        X11WindowChecks checks;
        return QTest::qExec(&checks, argc, argv);
    }
    QCoreApplication app(argc, argv);
    X11WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "moc_testhttpserver.cpp"
#include "x11window_test.moc"
