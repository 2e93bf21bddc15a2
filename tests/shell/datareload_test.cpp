// Data files that change under the running client: a headless Download, run beside it as a
// scheduler would, applies a publication whose record numbers differ from those loaded. Every name
// the client shows afterwards must be the one `tamso-pack lookup` gives on the new files.
#include "data/referencetables.h"
#include "grid/gridview.h"
#include "grid/resultgrid.h"
#include "platform/buildsettings.h"
#include "platform/memdatabase.h"
#include "shell/application.h"
#include "shell/mainwindow.h"
#include "support/privatexserver.h"
#include "views/pools/poolcandidates.h"
#include "views/pools/pooldefinition.h"
#include "views/pools/poolsview.h"
#include "views/ranking/rankingfollow.h"
#include "views/ranking/rankingview.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <map>
#include <memory>

using namespace tamso;

namespace {

struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ProgramRun runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForFinished(180000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(5000);
        run.err = process.readAllStandardError();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

ProgramRun pack(const QStringList& arguments) {
    return runProgram(QStringLiteral(TAMSO_PACK_PATH), arguments);
}

// `tamso-pack lookup KIND FILE 0 1 ... count-1`: the lines it prints, one per record number.
QStringList lookUp(const QString& kind, const QString& file, int count) {
    QStringList arguments = {QStringLiteral("lookup"), kind, file};
    for (int i = 0; i < count; ++i)
        arguments << QString::number(i);
    const ProgramRun run = pack(arguments);
    if (run.exitCode != 0)
        return {};
    QStringList lines = QString::fromUtf8(run.out).split(u'\n');
    lines.removeLast();
    return lines;
}

// Closes message boxes as they appear.
class BoxCloser : public QObject {
public:
    BoxCloser() {
        connect(&m_timer, &QTimer::timeout, this, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Ok);
        });
        m_timer.start(50);
    }

private:
    QTimer m_timer;
};

// tamso-service over a content folder, on a free loopback port, ended with the test.
class Service {
public:
    explicit Service(const QString& root) {
        m_process.start(QStringLiteral(TAMSO_SERVICE_PATH),
                        {QStringLiteral("--root"), root, QStringLiteral("--listen"),
                         QStringLiteral("127.0.0.1:0")});
        if (!m_process.waitForStarted(10000))
            return;
        for (int wait = 0; wait < 100 && !m_process.canReadLine(); ++wait)
            m_process.waitForReadyRead(100);
        address = QString::fromLatin1(m_process.readLine()).trimmed();
    }
    ~Service() {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString address; // "127.0.0.1:PORT", empty when it did not start

private:
    QProcess m_process;
};

} // namespace

class DataReloadTest : public QObject {
    Q_OBJECT
private slots:
    void namesFollowAnUpdateAppliedUnderTheRunningClient();
};

void DataReloadTest::namesFollowAnUpdateAppliedUnderTheRunningClient() {
    QTemporaryDir dir;
    const QDir root(dir.path());
    const QString work = root.filePath(QStringLiteral("work"));
    const QString data = QDir(work).filePath(QStringLiteral("Data"));
    const QStringList size = {QStringLiteral("--stocks"), QStringLiteral("300"),
                              QStringLiteral("--funds"), QStringLiteral("40")};
    // Installed: seed 7. Published: seed 8, whose stocks and funds are numbered otherwise.
    ProgramRun run = pack(
        QStringList{QStringLiteral("demo"), data, QStringLiteral("--seed"), QStringLiteral("7")} +
        size);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QString passphrase = root.filePath(QStringLiteral("passphrase"));
    QFile secret(passphrase);
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("a passphrase for the test's channel\n");
    secret.close();
    const QString key = root.filePath(QStringLiteral("update.key"));
    const QString publicKey = root.filePath(QStringLiteral("update.pub"));
    run = pack({QStringLiteral("keygen"), key, publicKey, QStringLiteral("--passphrase-file"),
                passphrase});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QString content = root.filePath(QStringLiteral("content"));
    run = pack(QStringList{QStringLiteral("demo"), root.filePath(QStringLiteral("published")),
                           QStringLiteral("--seed"), QStringLiteral("8"),
                           QStringLiteral("--service"), content, QStringLiteral("--update-key"),
                           key, QStringLiteral("--passphrase-file"), passphrase} +
               size);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY(QDir().mkpath(QDir(work).filePath(QStringLiteral("Setting"))));
    QVERIFY(QFile::copy(publicKey, QDir(work).filePath(QStringLiteral("Setting/update.pub"))));
    const QStringList oldCodes =
        lookUp(QStringLiteral("code"), QDir(data).filePath(QStringLiteral("code.dat")), 2000);

    BoxCloser boxes;
    MainWindowSettings settings;
    settings.dataDir = data;
    settings.dataKey = compiledDataKey();
    settings.serviceUrl = QStringLiteral("http://127.0.0.1:1/KS/SDA/Go.asp?sn=sm");
    settings.programFile = QDir(work).filePath(QStringLiteral("tamsolet"));
    MainWindow window(settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // 排行榜 only, before the update.
    window.openRanking();
    auto* ranking = qobject_cast<RankingView*>(window.dataView(DataViewKind::Ranking));
    QVERIFY(ranking);
    QTRY_VERIFY_WITH_TIMEOUT(ranking->rankGrid().rowCount() > 1 && !ranking->isFilling(), 30000);

    const Service service(content);
    QVERIFY(!service.address.isEmpty());
    run =
        runProgram(QStringLiteral(TAMSO_DOWNLOAD_PATH),
                   {QStringLiteral("--headless"), QStringLiteral("--program-dir"), work,
                    QStringLiteral("http://%1/KS/SDA/Go.asp?sn=sm&a=update").arg(service.address)});
    QVERIFY2(run.exitCode == 0, run.err.constData());

    const QStringList codes =
        lookUp(QStringLiteral("code"), QDir(data).filePath(QStringLiteral("code.dat")), 2000);
    const QStringList funds =
        lookUp(QStringLiteral("holder"), QDir(data).filePath(QStringLiteral("gdname.dat")), 2000);
    QVERIFY(!codes.isEmpty() && !funds.isEmpty());
    const auto fundName = [&](int smID) {
        return smID >= 0 && smID < funds.size() ? funds[smID] : QString();
    };

    // The ranking view, open during the update, lists the new funds under their new names.
    const auto rankingMatches = [&] {
        ResultGrid& grid = ranking->rankGrid();
        if (ranking->isFilling() || grid.rowCount() < 2)
            return false;
        for (int row = 1; row < grid.rowCount(); ++row)
            if (fundNameOfCell(grid.cell(1, row)) != fundName(grid.object(0, row)))
                return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(rankingMatches(), 30000);
    // Its profile names the fund selected.
    const int current = ranking->rankGrid().currentRow();
    QVERIFY(current >= 1);
    const QString title = window.findChild<QLabel*>(QStringLiteral("profileTitle"))->text();
    // The title names the fund by the start of its name, between blanks.
    const QStringList titleParts = title.split(QStringLiteral("  "), Qt::SkipEmptyParts);
    QVERIFY2(titleParts.size() > 1, qPrintable(title));
    QVERIFY2(fundName(ranking->rankGrid().object(0, current)).startsWith(titleParts[1]),
             qPrintable(title));

    // 选股池, opened after the update: every stock under the name of its new record number.
    window.openPools();
    auto* pools = qobject_cast<PoolsView*>(window.dataView(DataViewKind::Pools));
    QVERIFY(pools);
    QTRY_VERIFY_WITH_TIMEOUT(pools->currentPool() == 1, 30000);
    const PoolCandidates candidates = readPoolCandidates(window.database(), *findPool(1));
    ResultGrid& grid = pools->grid()->grid();
    QCOMPARE(grid.rowCount() - 1, int(candidates.records.size()));
    int shifted = 0;
    for (int row = 1; row < grid.rowCount(); ++row) {
        const int codeId = candidates.records[std::size_t(row - 1)].codeId;
        QVERIFY(codeId >= 0 && codeId < codes.size());
        const QStringList expected = codes[codeId].split(u'\t');
        QCOMPARE(grid.cell(1, row), expected.value(0));
        QCOMPARE(grid.cell(2, row), expected.value(1));
        if (codeId >= oldCodes.size() || oldCodes[codeId] != codes[codeId])
            ++shifted;
    }
    // The fixture is what it claims: the old names would have been wrong.
    QVERIFY(shifted > 0);
}

int main(int argc, char** argv) {
    // Under a private X server where there is one, as the user sees the client.
    const PrivateXServer server;
    if (!server.display().isEmpty()) {
        qputenv("DISPLAY", server.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Application app(argc, argv);
    DataReloadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "datareload_test.moc"
