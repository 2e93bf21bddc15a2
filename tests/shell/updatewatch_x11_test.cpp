// The update hand-off against a real updater process and a real window list: a stand-in updater
// (standinupdater.cpp) runs on an Xvfb of the test's own and shows its "更新" window late or not
// at all. The program files may be installed only once it has ended.
#include "shell/updatehandoff.h"
#include "support/privatexserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tamso;

namespace {

const QString kUpdaterTitle = QStringLiteral("更新");

// How the stand-in behaves; times in ms from its start.
struct StandIn {
    int windowAfter; // < 0: it shows no window at all
    int windowFor;
    int lifetime; // it leaves its marker and ends then
};

// The updater file the hand-off starts: a script that runs the stand-in under the same process.
QString writeUpdaterScript(const QString& file, const QString& display, const StandIn& standIn,
                           const QString& marker) {
    const QString script = QStringLiteral("#!/bin/sh\nexec '%1' '%2' %3 %4 %5 '%6' \"$@\"\n")
                               .arg(QStringLiteral(TAMSO_STAND_IN_UPDATER), display)
                               .arg(standIn.windowAfter)
                               .arg(standIn.windowFor)
                               .arg(standIn.lifetime)
                               .arg(marker);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(script.toUtf8()) < 0)
        return QString();
    out.close();
    out.setPermissions(out.permissions() | QFileDevice::ExeOwner);
    return file;
}

} // namespace

Q_DECLARE_METATYPE(StandIn)

class UpdateWatchX11Test : public QObject {
    Q_OBJECT
private slots:
    void installsOnlyAfterTheUpdaterEnded_data();
    void installsOnlyAfterTheUpdaterEnded();
};

void UpdateWatchX11Test::installsOnlyAfterTheUpdaterEnded_data() {
    QTest::addColumn<StandIn>("standIn");
    // The first tick comes 1 s after the start: the window is not there yet.
    QTest::newRow("window after 2 s") << StandIn{2000, 1500, 4000};
    QTest::newRow("no window at all") << StandIn{-1, 0, 2500};
}

void UpdateWatchX11Test::installsOnlyAfterTheUpdaterEnded() {
    QFETCH(StandIn, standIn);
    const PrivateXServer server;
    if (server.display().isEmpty())
        QSKIP("Xvfb is not available");
    const QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("updater-finished"));
    UpdateHandOff::Settings settings;
    settings.updater = writeUpdaterScript(dir.filePath(QStringLiteral("Download")),
                                          server.display(), standIn, marker);
    QVERIFY(!settings.updater.isEmpty());
    settings.programFile = dir.filePath(QStringLiteral("tamsolet"));
    settings.updateAddress = QStringLiteral("http://127.0.0.1:1/KS/SDA/Go.asp?sn=sm&a=update");

    UpdateHandOff handOff(std::move(settings), nullptr);
    QStringList messages;
    handOff.setMessageSink([&](const QString& text, MessageIcon) { messages << text; });
    handOff.setQuestion([](const QString&) { return false; });
    // The real launcher and the real window list, on the private server.
    handOff.setWatch(
        std::make_unique<UpdaterWatch>(TopLevelWindowList::open(server.display()), kUpdaterTitle));
    const std::unique_ptr<TopLevelWindowList> windows = TopLevelWindowList::open(server.display());
    QVERIFY(windows != nullptr);

    QElapsedTimer clock;
    clock.start();
    handOff.start();
    QCOMPARE(messages.size(), 1); // the notice before the start
    QVERIFY(handOff.watchTimer().isActive());
    bool windowSeen = false;
    while (handOff.watchTimer().isActive() && clock.elapsed() < 30000) {
        windowSeen = windowSeen || windows->hasWindowTitled(kUpdaterTitle) == true;
        QTest::qWait(50);
    }
    QVERIFY2(!handOff.watchTimer().isActive(), "the watch never saw the updater end");
    QVERIFY2(QFile::exists(marker), qPrintable(QStringLiteral("installed after %1 ms while the "
                                                              "updater still ran")
                                                   .arg(clock.elapsed())));
    QCOMPARE(windowSeen, standIn.windowAfter >= 0);
    QCOMPARE(messages.size(), 1); // nothing left to install, nothing to say
}

QTEST_MAIN(UpdateWatchX11Test)
#include "updatewatch_x11_test.moc"
