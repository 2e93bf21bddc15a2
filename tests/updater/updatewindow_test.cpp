// The updater's window against a scripted server on 127.0.0.1, offscreen.
#include "platform/filefixtures.h"
#include "servedchannel.h"
#include "update/fakechannel.h"
#include "update/outcomerecord.h"
#include "updater/updatewindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace tamso;
using namespace tamso::test;

// Qt Test calls init before each test function, so every test starts with a fresh folder, server
// and published channel.
class UpdateWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void showsItsTitleWhileItWorksAndCancelsFromTheButton();
    void saysWhatWasUpdatedAndClosesItself();
    void aFailureStaysOnScreenUntilClosedAndIsLeftForTheClient();

private:
    // Points the updater at the temporary program folder and at the channel's update address on
    // the scripted server.
    UpdaterArguments arguments() const {
        UpdaterArguments result;
        result.programDir = m_dir->path();
        result.updateAddress = m_channel->updateAddress();
        return result;
    }
    QString path(const QString& relative) const { return QDir(m_dir->path()).filePath(relative); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<ServedChannel> m_channel;
    // The big file is 400000 bytes, large enough for the server to pause partway through it.
    const QByteArray m_big = QByteArray(400000, 'b');
};

// Puts the trusted root public key where the updater looks for it, so the served keys verify. It
// writes an old copy of Data/smphb.mem for the update to replace, then publishes version 3, signed
// by the release key, with two files.
void UpdateWindowTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<ScriptedHttpServer>();
    m_channel = std::make_unique<ServedChannel>(*m_server);
    putFile(path(QStringLiteral("Setting/update.pub")), encodeKeyText(trustedKeyPair().publicKey));
    putFile(path(QStringLiteral("Data/smphb.mem")), "old ranking");
    m_channel->publish({{QStringLiteral("Data/smphb.mem"), m_big},
                        {QStringLiteral("Data/smcg.mem"), "a new table"}},
                       3, releaseKeyPair().secretKey);
}

void UpdateWindowTest::showsItsTitleWhileItWorksAndCancelsFromTheButton() {
    // The transfer of the big file hangs after 100000 of its 400000 bytes, so the window is still
    // working when paused fires.
    ScriptedResponse paused = ScriptedResponse::ok(m_big);
    paused.pauseAfter = 100000;
    m_server->setResponse(ServedChannel::fileTarget(m_big), paused);
    // This snapshot is compared after the cancel to show that no file in the program folder
    // changed.
    const auto before = treeOf(m_dir->path());
    UpdateWindow window(arguments(), 50);
    QSignalSpy finished(&window, &UpdateWindow::updateFinished);
    // The update runs in event loops nested in this test's wait, so the window is looked at and
    // its button pressed from there, while the transfer hangs half-way.
    bool pausedWhileWorking = false;
    QString titleWhileWorking;
    int filesListed = 0;
    // Runs inside the nested event loops of the spy's wait. It records whether the window is
    // working and visible, its title and the number of listed files, then presses the button only
    // while it still carries the cancel label, so a later pause cannot press it once it has turned
    // into a close button.
    connect(m_server.get(), &ScriptedHttpServer::paused, &window, [&] {
        pausedWhileWorking = window.isWorking() && window.isVisible();
        titleWhileWorking = window.windowTitle();
        filesListed = window.findChild<QTreeWidget*>(QStringLiteral("files"))->topLevelItemCount();
        auto* cancel = window.findChild<QPushButton*>(QStringLiteral("cancel"));
        if (cancel->text() == QStringLiteral("取消"))
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    window.show();
    window.startSoon();

    // updateFinished carries the exit code, and 1 stands for the cancelled update.
    QVERIFY(finished.wait(20000));
    QVERIFY(pausedWhileWorking);
    QCOMPARE(titleWhileWorking, QStringLiteral("更新"));
    QCOMPARE(filesListed, 2);
    QCOMPARE(finished.first().first().toInt(), 1);
    QCOMPARE(window.exitCode(), 1);
    QVERIFY(window.findChild<QLabel*>(QStringLiteral("status"))
                ->text()
                .contains(QStringLiteral("已取消")));
    // Nothing changed but the outcome left for the client.
    const std::optional<OutcomeRecord> record = readOutcomeRecord(m_dir->path());
    QVERIFY(record && record->result == OutcomeRecord::Result::Failed);
    QVERIFY(record->reason.contains(QStringLiteral("已取消")));
    // The outcome record is the only new file; removing it lets the tree match the snapshot taken
    // before the update.
    QVERIFY(QFile::remove(outcomeRecordFile(m_dir->path())));
    QCOMPARE(treeOf(m_dir->path()), before);
    // After a cancel the window hides by itself, unlike the unreachable-service failure below,
    // which waits for the close button.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 5000);
}

// A full run replaces the big file, names the changed files and their count in the status label,
// and leaves an outcome record of "updated 3", carrying the published version 3.
void UpdateWindowTest::saysWhatWasUpdatedAndClosesItself() {
    UpdateWindow window(arguments(), 50);
    QSignalSpy finished(&window, &UpdateWindow::updateFinished);
    window.show();
    window.startSoon();

    QVERIFY(finished.wait(20000));
    QCOMPARE(window.exitCode(), 0);
    const QString status = window.findChild<QLabel*>(QStringLiteral("status"))->text();
    QVERIFY2(status.contains(QStringLiteral("已更新 2 个文件")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("Data/smcg.mem")), qPrintable(status));
    QCOMPARE(fileBytes(path(QStringLiteral("Data/smphb.mem"))), m_big);
    QCOMPARE(fileBytes(outcomeRecordFile(m_dir->path())), QByteArrayLiteral("updated 3\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 5000);
}

// refusedPort gives a port where nothing accepts connections, so every try fails. The outcome
// record's reason must equal the status label text word for word, and the button's label must have
// changed to the close label.
void UpdateWindowTest::aFailureStaysOnScreenUntilClosedAndIsLeftForTheClient() {
    UpdaterArguments unreachable = arguments();
    unreachable.updateAddress =
        QUrl(QStringLiteral("http://127.0.0.1:%1/KS/SDA/Go.asp?sn=sm&a=update")
                 .arg(ScriptedHttpServer::refusedPort()));
    UpdateWindow window(unreachable, 50);
    QSignalSpy finished(&window, &UpdateWindow::updateFinished);
    window.show();
    window.startSoon();

    QVERIFY(finished.wait(20000));
    QCOMPARE(window.exitCode(), 1);
    const QString status = window.findChild<QLabel*>(QStringLiteral("status"))->text();
    // Well past the pause after which a success closes the window.
    QTest::qWait(500);
    // Still visible after the wait: a failure keeps the window open until the user closes it.
    QVERIFY(window.isVisible());
    const std::optional<OutcomeRecord> record = readOutcomeRecord(m_dir->path());
    QVERIFY(record);
    QCOMPARE(record->result, OutcomeRecord::Result::Failed);
    QCOMPARE(record->reason, status);
    auto* close = window.findChild<QPushButton*>(QStringLiteral("cancel"));
    QCOMPARE(close->text(), QStringLiteral("关闭"));
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 5000);
}

QTEST_MAIN(UpdateWindowTest)
#include "updatewindow_test.moc"
