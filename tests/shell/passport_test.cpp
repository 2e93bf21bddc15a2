/*
 * Tests the passport frame: the service address table built from one base address, loading a page
 * and waiting for its document, ending that wait on a refused connection or a stop, the language
 * of the browser's error page, and where new-window requests go. Each page test starts a local
 * TestHttpServer or aims at a refused port, navigates a PassportPage and blocks on
 * waitForDocument. Only then does it check the server's recorded requests, the view's address, its
 * title or its text. The new-window tests route http and https through QDesktopServices to a
 * UrlCatcher so that no real browser opens. main sets an English locale before building
 * Application, so every test runs without a Chinese locale.
 */
#include "shell/application.h"
#include "shell/newwindowtarget.h"
#include "shell/passportpage.h"
#include "shell/serviceaddresses.h"
#include "testhttpserver.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLocale>
#include <QScopeGuard>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace tamso;

namespace {
// Tests poll for the title "passport" to know that this document has rendered.
const QByteArray kPage = "<html><head><title>passport</title></head><body>ok</body></html>";

// Addresses handed to the user's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // setUrlHandler names this slot "open". Addresses are appended in arrival order, so a test can
    // compare the whole list.
    void open(const QUrl& url) { urls.append(url); }
};
} // namespace

class PassportTest : public QObject {
    Q_OBJECT
private slots:
    void addressTable();
    void missingAddressReadsEmpty();
    void pageLoads();
    void refusedConnectionEndsTheWait();
    void errorPageIsChineseWhateverTheLocale();
    void abortEndsTheWait();
    void newWindowTargets();
    void newWindowRequestsOpenInThePageOrTheBrowser_data();
    void newWindowRequestsOpenInThePageOrTheBrowser();
    void newWindowWithoutBrowserShowsTheAddress();
};

// The base already carries the query sn=sm. "go" is the base itself, while the other keys append
// "&a=<key>". Parsing each result with QUrl shows that the suffix lands in the query and leaves
// the scheme, host, port and path unchanged.
void PassportTest::addressTable() {
    const QString base = u"http://host.example:8080/KS/SDA/Go.asp?sn=sm"_qs;
    const ServiceAddresses table(base);
    QCOMPARE(table.address("go"), base);
    QCOMPARE(table.address("help"), base + u"&a=help"_qs);
    QCOMPARE(table.address("login"), base + u"&a=login"_qs);
    QCOMPARE(table.address("update"), base + u"&a=update"_qs);
    QCOMPARE(table.address("login").count(u"a="_qs), 1);
    for (const char* key : {"help", "login", "update"}) {
        const QUrl url(table.address(key));
        QCOMPARE(url.scheme(), u"http"_qs);
        QCOMPARE(url.host(), u"host.example"_qs);
        QCOMPARE(url.port(), 8080);
        QCOMPARE(url.path(), u"/KS/SDA/Go.asp"_qs);
    }
    // Member order as built.
    QCOMPARE(QString::fromStdString(table.run.dump()),
             u"{\"url\":{\"go\":\"%1\",\"help\":\"%1&a=help\",\"login\":\"%1&a=login\","
             "\"update\":\"%1&a=update\"}}"_qs.arg(base));
}

// address returns an empty string when run has no "url" member, when "url" is not an object (5),
// and when the key's value is not a string (7).
void PassportTest::missingAddressReadsEmpty() {
    ServiceAddresses table;
    QCOMPARE(table.address("login"), QString());
    table.run["url"] = 5;
    QCOMPARE(table.address("login"), QString());
    table.run["url"] = {{"login", 7}};
    QCOMPARE(table.address("login"), QString());
}

void PassportTest::pageLoads() {
    TestHttpServer server(kPage);
    const ServiceAddresses table(server.base());
    PassportPage frame;
    frame.resize(400, 300);
    frame.navigate(QUrl(table.address("login")));
    QVERIFY(frame.waitForDocument());
    // Exactly one request is expected, and it is the path and query of the login address.
    QCOMPARE(server.requests, QStringList{u"/KS/SDA/Go.asp?sn=sm&a=login"_qs});
    QCOMPARE(frame.browser()->url(), QUrl(table.address("login")));
    // QTRY is used because the title can still change after waitForDocument has returned.
    QTRY_COMPARE(frame.browser()->title(), u"passport"_qs);
    // A loaded document makes a later wait return at once.
    QVERIFY(frame.waitForDocument());
}

void PassportTest::refusedConnectionEndsTheWait() {
    PassportPage frame;
    frame.resize(400, 300);
    bool watchdogFired = false;
    // The 30 s watchdog aborts the wait so that a hang shows up as watchdogFired instead of a
    // stalled run. With frame as the context object, the timer dies with the frame.
    QTimer::singleShot(30000, &frame, [&] {
        watchdogFired = true;
        frame.abortWait();
    });
    frame.navigate(QUrl(
        u"http://127.0.0.1:%1/KS/SDA/Go.asp?sn=sm&a=login"_qs.arg(TestHttpServer::refusedPort())));
    QVERIFY(frame.waitForDocument()); // the browser holds its error page
    // The wait must have ended on its own, before the watchdog fired.
    QVERIFY(!watchdogFired);
}

void PassportTest::errorPageIsChineseWhateverTheLocale() {
    // main() starts the program's own application object under a locale that is not Chinese.
    QVERIFY(QLocale::system().language() != QLocale::Chinese);
    PassportPage frame;
    frame.resize(600, 400);
    frame.show();
    frame.navigate(QUrl(
        u"http://127.0.0.1:%1/KS/SDA/Go.asp?sn=sm&a=login"_qs.arg(TestHttpServer::refusedPort())));
    QVERIFY(frame.waitForDocument());
    // The error page is drawn after the load ends: ask for its text until it is there.
    QString text;
    QElapsedTimer clock;
    clock.start();
    // toPlainText answers asynchronously through its callback. Each round waits up to 5 s for an
    // answer, then pauses 200 ms before asking again. The loop gives up after 20 s.
    while (!text.contains(u"无法访问"_qs) && clock.elapsed() < 20000) {
        bool answered = false;
        frame.browser()->page()->toPlainText([&](const QString& plain) {
            text = plain;
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 5000);
        if (!text.contains(u"无法访问"_qs))
            QTest::qWait(200);
    }
    QVERIFY2(text.contains(u"无法访问"_qs), qPrintable(text));
    // If the English wording is absent, the error page did not follow the English locale set in
    // main.
    QVERIFY2(!text.contains(u"can't be reached"_qs), qPrintable(text));
}

void PassportTest::abortEndsTheWait() {
    // A server that accepts but answers only after a long time.
    TestHttpServer server(kPage, 60000);
    PassportPage frame;
    frame.navigate(QUrl(server.base() + u"&a=login"_qs));
    // The server answers only after 60 s. Stopping after 300 ms must end the wait within 10 s.
    // Only the timing is checked, not the wait's result.
    QTimer::singleShot(300, &frame, [&] { frame.stop(); });
    QElapsedTimer clock;
    clock.start();
    frame.waitForDocument();
    QVERIFY(clock.elapsed() < 10000);
}

void PassportTest::newWindowTargets() {
    const QString service = u"Service.Example"_qs;
    // Host matching ignores case and port, so 8443 still gives SamePage. A host that merely begins
    // with the service name goes to the browser. Empty addresses, about, file, javascript and
    // mailto go nowhere.
    const struct {
        const char* address;
        NewWindowTarget target;
    } cases[] = {
        {"http://service.example/KS/SDA/Go.asp?sn=sm&a=news", NewWindowTarget::SamePage},
        {"https://SERVICE.example:8443/other", NewWindowTarget::SamePage},
        {"http://other.example/", NewWindowTarget::SystemBrowser},
        {"https://service.example.other.example/", NewWindowTarget::SystemBrowser},
        {"", NewWindowTarget::Nowhere},
        {"about:blank", NewWindowTarget::Nowhere},
        {"file:///etc/passwd", NewWindowTarget::Nowhere},
        {"javascript:alert(1)", NewWindowTarget::Nowhere},
        {"mailto:someone@service.example", NewWindowTarget::Nowhere},
    };
    for (const auto& c : cases)
        QVERIFY2(newWindowTarget(QUrl(QString::fromLatin1(c.address)), service) == c.target,
                 c.address);
    // Before the page knows its service every web address goes to the browser.
    QCOMPARE(newWindowTarget(QUrl(u"http://service.example/"_qs), QString()),
             NewWindowTarget::SystemBrowser);
}

// Each row opens a new window, either by clicking a target=_blank link or by calling window.open.
// Exactly one of inPage and inBrowser is set.
void PassportTest::newWindowRequestsOpenInThePageOrTheBrowser_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("inPage");    // request target the page then loads, or empty
    QTest::addColumn<QString>("inBrowser"); // address handed to the user's browser, or empty
    QTest::newRow("target=_blank, service host") << u"document.getElementById('same').click()"_qs
                                                 << u"/KS/SDA/Go.asp?sn=sm&a=news"_qs << QString();
    QTest::newRow("window.open, service host") << u"window.open('/KS/SDA/Go.asp?sn=sm&a=opened')"_qs
                                               << u"/KS/SDA/Go.asp?sn=sm&a=opened"_qs << QString();
    QTest::newRow("target=_blank, other host") << u"document.getElementById('other').click()"_qs
                                               << QString() << u"http://other.example/page"_qs;
    QTest::newRow("window.open, other host") << u"window.open('https://other.example/x?y=1')"_qs
                                             << QString() << u"https://other.example/x?y=1"_qs;
}

void PassportTest::newWindowRequestsOpenInThePageOrTheBrowser() {
    QFETCH(QString, script);
    QFETCH(QString, inPage);
    QFETCH(QString, inBrowser);
    TestHttpServer server(
        "<html><head><title>passport</title></head><body>"
        "<a id=\"same\" target=\"_blank\" href=\"/KS/SDA/Go.asp?sn=sm&amp;a=news\">"
        "news</a><a id=\"other\" target=\"_blank\" "
        "href=\"http://other.example/page\">other</a></body></html>");
    UrlCatcher browser;
    // The scope guard removes both handlers even when a failed check returns early from the test.
    QDesktopServices::setUrlHandler(u"http"_qs, &browser, "open");
    QDesktopServices::setUrlHandler(u"https"_qs, &browser, "open");
    const auto unset = qScopeGuard([] {
        QDesktopServices::unsetUrlHandler(u"http"_qs);
        QDesktopServices::unsetUrlHandler(u"https"_qs);
    });
    const QUrl login(ServiceAddresses(server.base()).address("login"));
    PassportPage frame;
    frame.resize(400, 300);
    frame.show();
    frame.navigate(login);
    QVERIFY(frame.waitForDocument());
    QTRY_COMPARE(frame.browser()->title(), u"passport"_qs);

    frame.browser()->page()->runJavaScript(script);
    if (!inPage.isEmpty()) {
        QTRY_COMPARE(server.requests.size(), 2);
        QCOMPARE(server.requests.last(), inPage);
        QTRY_COMPARE(frame.browser()->url(), QUrl(server.base().section(u'/', 0, 2) + inPage));
        QVERIFY(browser.urls.isEmpty());
    } else {
        QTRY_COMPARE(browser.urls, QList<QUrl>{QUrl(inBrowser)});
        // The pause gives a stray in-page load time to reach the server before the test asserts
        // that only one request was made.
        QTest::qWait(200);
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(frame.browser()->url(), login);
    }
}

void PassportTest::newWindowWithoutBrowserShowsTheAddress() {
    TestHttpServer server(kPage);
    // A handler whose slot does not exist: no browser takes the address.
    UrlCatcher browser;
    // The slot "missing" does not exist on UrlCatcher, so handing off the address fails.
    QDesktopServices::setUrlHandler(u"http"_qs, &browser, "missing");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"http"_qs); });
    PassportPage frame;
    QStringList messages;
    // The sink collects each message text and ignores its icon.
    frame.setMessageSink([&](const QString& text, MessageIcon) { messages << text; });
    frame.resize(400, 300);
    frame.show();
    frame.navigate(QUrl(server.base() + u"&a=login"_qs));
    QVERIFY(frame.waitForDocument());
    frame.browser()->page()->runJavaScript(u"window.open('http://other.example/page')"_qs);
    QTRY_COMPARE(messages.size(), 1);
    // The test expects exactly one message, starting with the Chinese phrase and naming the
    // address that could not be opened.
    QVERIFY(messages.first().startsWith(u"无法打开网页"_qs));
    QVERIFY(messages.first().contains(u"http://other.example/page"_qs));
}

int main(int argc, char** argv) {
    // The packaged default: no Chinese locale. The program must not depend on one.
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LANGUAGE", "en_US");
    // Qt WebEngine needs this attribute set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Application app(argc, argv);
    PassportTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "moc_testhttpserver.cpp"
#include "passport_test.moc"
