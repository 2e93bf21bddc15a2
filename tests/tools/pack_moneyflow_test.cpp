/*
 * Tests the tool's moneyflow command against a ScriptedHttpServer running in this same process.
 * Each test scripts replies for query targets below a base URL, then runs the tool with three
 * numeric arguments and a --data folder. It checks the exit code, stdout and the copy of the reply
 * saved in that folder; the copy's name joins the first two arguments, so 1 and 10 give 110.txt.
 * The server only answers while this thread's event loop runs, which is why pack() here pumps
 * events instead of blocking.
 */
#include "support/scriptedhttpserver.h"

#include "support/moneyflowdocuments.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tamso::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// out and err are filled only after the process ends normally in time; otherwise the result keeps
// exitCode -1 and empty output.
struct PackRun {
    int exitCode = -1; // -1: crashed or not finished in time
    QByteArray out;
    QByteArray err;
};

// Runs tamso-pack while this thread's event loop serves the scripted server.
PackRun pack(const QStringList& arguments) {
    // A blocking waitForFinished would stop this thread's event loop, and with it the scripted
    // server, leaving the tool waiting for replies until it timed out.
    QProcess process;
    process.start(QStringLiteral(TAMSO_PACK_PATH), arguments);
    const QDeadlineTimer deadline(60000);
    // The 20 ms timer keeps events arriving, so processEvents returns often enough for the state
    // and the 60 s deadline to be checked again.
    QTimer wakeUp;
    wakeUp.start(20);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    PackRun run;
    // A run still going at the deadline is killed, given up to 5 s to end and reported as -1.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    // A crash also reports -1, so a test can never mistake it for exit code 0.
    if (process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// A missing file reads as the marker text, so comparing it with an expected copy fails visibly
// instead of matching empty bytes.
QByteArray fileBytes(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class PackMoneyFlowTest : public ::testing::Test {
protected:
    // Every scripted target starts with this URL, and the tool appends the parameters that pick
    // the list, such as &a=sort&t=gg&d=10.
    QString base() const { return server.url(u"/KS/SDA/Go.asp?sn=sm"_s).toString(); }
    QString copy(const char* name) const { return QDir(dir.path()).filePath(QLatin1String(name)); }
    // The command, base URL and folder are fixed, so a test passes only the three numeric
    // arguments.
    PackRun run(const QStringList& arguments) {
        return pack(QStringList{u"moneyflow"_s, base()} + arguments +
                    QStringList{u"--data"_s, dir.path()});
    }

    ScriptedHttpServer server;
    QTemporaryDir dir;
};

// The tab-separated column titles, printed on the line after the update time.
const char kHeaderLine[] =
    "序号\t股票代码\t股票名称\t当日涨幅\t资金净流入（百万）\t相对资金净流入\t"
    "内外盘资金比例\t动力能量\t主力占盘比变化%\t主力占盘比增速%\t市盈率\t"
    "市净率\t每股收益\n";

} // namespace

TEST_F(PackMoneyFlowTest, PrintsTheStockGridOfAMarket) {
    // The tool maps arguments 1 and 10 onto t=gg and d=10. A target with no scripted reply fails
    // the run, so this proves the URL is built exactly.
    server.setResponse(u"/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=10"_s,
                       ScriptedResponse::ok(threeItemStockDocument()));
    const PackRun shanghai = run({u"1"_s, u"10"_s, u"1"_s});
    ASSERT_EQ(shanghai.exitCode, 0) << shanghai.err.constData();
    // The first line is the update time taken from the document. Numbers print with two decimals,
    // and a stock without a name prints an empty field.
    EXPECT_EQ(
        shanghai.out,
        QByteArray("2012-03-30 15:00\n") + kHeaderLine +
            "1\t600000\t浦发银行\t1.23\t123.46\t0.50\t2.00\t-3.34\t4.00\t5.00\t6.00\t7.00\t0.13\n"
            "2\t600004\t\t0.00\t-5.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\n");
    // The reply is saved byte for byte, not reformatted.
    EXPECT_EQ(fileBytes(copy("110.txt")), threeItemStockDocument());

    // A third argument of 2 selects other rows of the same document; the line ends with a row
    // numbered 1, so numbering restarts within the selected rows.
    const PackRun shenzhen = run({u"1"_s, u"10"_s, u"2"_s});
    ASSERT_EQ(shenzhen.exitCode, 0);
    EXPECT_TRUE(shenzhen.out.endsWith(
        "\n1\t000001\t平安银行\t0.00\t-5.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\n"));
}

TEST_F(PackMoneyFlowTest, StockListWithoutUpdateTimesShowsTheLabelDefault) {
    server.setResponse(u"/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=0"_s,
                       ScriptedResponse::ok("<r><item><exchange>2</exchange></item>"
                                            "<item><exchange>2</exchange></item></r>"));
    const PackRun result = run({u"1"_s, u"0"_s, u"1"_s});
    ASSERT_EQ(result.exitCode, 0);
    // Without an update time in the reply, the first line is only the label, followed by the
    // header and no rows.
    EXPECT_EQ(result.out, QByteArray("更新时间\n") + kHeaderLine);
}

TEST_F(PackMoneyFlowTest, FailuresExitWith1AndKeepTheLastGoodCopy) {
    // A reply with HTTP status 404 stands for a failed request.
    ScriptedResponse missing = ScriptedResponse::ok("gone");
    missing.status = 404;
    // A failed request leaves the earlier copy as it was; an unusable but successful reply is
    // kept as it arrived.
    QFile earlier(copy("15.txt"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier list");
    earlier.close();
    server.setResponse(u"/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=5"_s, missing);
    server.setResponse(u"/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=1"_s,
                       ScriptedResponse::ok("<r><item/></r>"));
    server.setResponse(u"/KS/SDA/Go.asp?sn=sm&a=sort&t=hy&d=0"_s,
                       ScriptedResponse::ok("{not json"));
    server.setResponse(u"/KS/SDA/Go.asp?sn=sm&a=sort&t=hy&d=20"_s,
                       ScriptedResponse::ok("{\"ok\":true}"));
    const struct {
        QStringList arguments;
        int exitCode;
        const char* copyName;
        QByteArray copy;
    } cases[] = {
        {{u"1"_s, u"5"_s, u"1"_s}, 1, "15.txt", "earlier list"},
        {{u"1"_s, u"1"_s, u"1"_s}, 1, "11.txt", "<r><item/></r>"},
        {{u"2"_s, u"0"_s, u"1"_s}, 1, "20.txt", "{not json"},
        {{u"2"_s, u"20"_s, u"1"_s}, 0, "220.txt", "{\"ok\":true}"},
    };
    // The cases are the 404 that keeps the earlier 15.txt, an item with no fields, a reply that is
    // not JSON, and a usable JSON reply. The second and third exit 1 yet keep the reply as it
    // arrived.
    for (const auto& c : cases) {
        const PackRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.copyName;
        // stderr is empty exactly when the exit code is 0, so each failure has to explain itself.
        EXPECT_EQ(result.exitCode == 0, result.err.isEmpty()) << c.copyName;
        // None of these cases prints to stdout, the successful fourth one included.
        EXPECT_TRUE(result.out.isEmpty()) << c.copyName;
        EXPECT_EQ(fileBytes(copy(c.copyName)), c.copy) << c.copyName;
    }
}

TEST_F(PackMoneyFlowTest, UsageErrorsExitWith2) {
    // The cases are a missing third argument, a first argument of 3, a second argument of 7 and a
    // third argument of 0; each must be a usage error.
    const QStringList cases[] = {
        {u"1"_s, u"10"_s},
        {u"3"_s, u"10"_s, u"1"_s},
        {u"1"_s, u"7"_s, u"1"_s},
        {u"1"_s, u"10"_s, u"0"_s},
    };
    for (const QStringList& arguments : cases)
        EXPECT_EQ(run(arguments).exitCode, 2) << arguments.join(u' ').toStdString();
    // An unparsable base address is also a usage error.
    EXPECT_EQ(pack({u"moneyflow"_s, u"not an address"_s, u"1"_s, u"0"_s, u"1"_s}).exitCode, 2);
    // No request reached the server, so all these arguments are checked before anything is
    // fetched.
    EXPECT_TRUE(server.targets().isEmpty());
}
