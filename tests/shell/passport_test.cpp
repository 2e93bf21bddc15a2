#include "shell/ksjson.h"
#include "shell/loginframe.h"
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
    const TKSJson table(base);
    QCOMPARE(table.Url("go"), base);
    QCOMPARE(table.Url("help"), base + u"&a=help"_qs);
    QCOMPARE(table.Url("login"), base + u"&a=login"_qs);
    QCOMPARE(table.Url("update"), base + u"&a=update"_qs);
    QCOMPARE(table.Url("login").count(u"a="_qs), 1);
    for (const char* key : {"help", "login", "update"}) {
        const QUrl url(table.Url(key));
        QCOMPARE(url.scheme(), u"http"_qs);
        QCOMPARE(url.host(), u"host.example"_qs);
        QCOMPARE(url.port(), 8080);
        QCOMPARE(url.path(), u"/KS/SDA/Go.asp"_qs);
    }
    // Member order as built.
    QCOMPARE(QString::fromStdString(table.Run.dump()),
             u"{\"url\":{\"go\":\"%1\",\"help\":\"%1&a=help\",\"login\":\"%1&a=login\","
             "\"update\":\"%1&a=update\"}}"_qs.arg(base));
}

void PassportTest::missingAddressReadsEmpty() {
    TKSJson table;
    QCOMPARE(table.Url("login"), QString());
    table.Run["url"] = 5;
    QCOMPARE(table.Url("login"), QString());
    table.Run["url"] = {{"login", 7}};
    QCOMPARE(table.Url("login"), QString());
}

void PassportTest::pageLoads() {
    TestHttpServer server(kPage);
    const TKSJson table(server.base());
    TLoginFrame frame;
    frame.resize(400, 300);
    frame.Navigate(QUrl(table.Url("login")));
    QVERIFY(frame.WaitForDocument());
    QCOMPARE(server.requests, QStringList{u"/KS/SDA/Go.asp?sn=sm&a=login"_qs});
    QCOMPARE(frame.WB1->url(), QUrl(table.Url("login")));
    QTRY_COMPARE(frame.WB1->title(), u"passport"_qs);
    // A loaded document makes a later wait return at once.
    QVERIFY(frame.WaitForDocument());
}

void PassportTest::refusedConnectionEndsTheWait() {
    TLoginFrame frame;
    frame.resize(400, 300);
    bool watchdogFired = false;
    QTimer::singleShot(30000, &frame, [&] {
        watchdogFired = true;
        frame.AbortWait();
    });
    frame.Navigate(QUrl(
        u"http://127.0.0.1:%1/KS/SDA/Go.asp?sn=sm&a=login"_qs.arg(TestHttpServer::refusedPort())));
    QVERIFY(frame.WaitForDocument()); // the browser holds its error page
    QVERIFY(!watchdogFired);
}

void PassportTest::abortEndsTheWait() {
    // A server that accepts but answers only after a long time.
    TestHttpServer server(kPage, 60000);
    TLoginFrame frame;
    frame.Navigate(QUrl(server.base() + u"&a=login"_qs));
    QTimer::singleShot(300, &frame, [&] { frame.Stop(); });
    QElapsedTimer clock;
    clock.start();
    frame.WaitForDocument();
    QVERIFY(clock.elapsed() < 10000);
}

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    PassportTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "passport_test.moc"
