#include "shell/passportpage.h"
#include "shell/serviceaddresses.h"
#include "testhttpserver.h"

#include <QElapsedTimer>
#include <QTest>
#include <QUrl>
#include <QWebEngineView>

using namespace tamso;

namespace {
const QByteArray kPage = "<html><head><title>passport</title></head><body>ok</body></html>";
} // namespace

class PassportTest : public QObject {
    Q_OBJECT
private slots:
    void addressTable();
    void missingAddressReadsEmpty();
    void pageLoads();
    void refusedConnectionEndsTheWait();
    void abortEndsTheWait();
};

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
    QCOMPARE(server.requests, QStringList{u"/KS/SDA/Go.asp?sn=sm&a=login"_qs});
    QCOMPARE(frame.browser()->url(), QUrl(table.address("login")));
    QTRY_COMPARE(frame.browser()->title(), u"passport"_qs);
    // A loaded document makes a later wait return at once.
    QVERIFY(frame.waitForDocument());
}

void PassportTest::refusedConnectionEndsTheWait() {
    PassportPage frame;
    frame.resize(400, 300);
    bool watchdogFired = false;
    QTimer::singleShot(30000, &frame, [&] {
        watchdogFired = true;
        frame.abortWait();
    });
    frame.navigate(QUrl(
        u"http://127.0.0.1:%1/KS/SDA/Go.asp?sn=sm&a=login"_qs.arg(TestHttpServer::refusedPort())));
    QVERIFY(frame.waitForDocument()); // the browser holds its error page
    QVERIFY(!watchdogFired);
}

void PassportTest::abortEndsTheWait() {
    // A server that accepts but answers only after a long time.
    TestHttpServer server(kPage, 60000);
    PassportPage frame;
    frame.navigate(QUrl(server.base() + u"&a=login"_qs));
    QTimer::singleShot(300, &frame, [&] { frame.stop(); });
    QElapsedTimer clock;
    clock.start();
    frame.waitForDocument();
    QVERIFY(clock.elapsed() < 10000);
}

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    PassportTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "passport_test.moc"
