// The 数据更新 hand-off: starting the updater, watching it, and installing only signed program
// files once it is gone.
#include "../platform/filefixtures.h"
#include "../update/signingkeys.h"
#include "shell/updatehandoff.h"
#include "update/programfiles.h"
#include "update/signature.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tamso;
using namespace tamso::test;

namespace {

// A window list that says whether the updater's window is open, as the test sets it.
class ScriptedWindows : public TopLevelWindowList {
public:
    // Reads the flag through a pointer, so a change the test makes to Harness::updaterWindowOpen
    // is seen on the next tick; it always gives a definite answer and never an empty optional.
    explicit ScriptedWindows(bool* open)
        : m_open(open) {}
    std::optional<bool> hasWindowTitled(const QString& title) override {
        return *m_open && title == QStringLiteral("更新");
    }

private:
    // Points into the Harness; handOff is declared after the flag and so is destroyed first, which
    // keeps this pointer and the lambdas that capture the Harness valid while the hand-off lives.
    bool* m_open;
};

struct Message {
    QString text;
    MessageIcon icon;
};

// A program directory with the client, the updater and Setting/, and a hand-off driving it.
struct Harness {
    QTemporaryDir dir;
    // Each harness makes a fresh key pair, and releaseKeys trusts only its public half, so a file
    // signed with any other key counts as foreign.
    SigningKeyPair trusted = generateSigningKeyPair();
    bool updaterWindowOpen = false;
    QList<QStringList> launches;
    QList<Message> messages;
    QStringList questions;
    bool answer = true;
    std::unique_ptr<UpdateHandOff> handOff;

    QString path(const QString& name) const { return dir.filePath(name); }

    // Pass false to leave out the Download file, which is the case of a missing updater.
    explicit Harness(bool withUpdater = true) {
        putFile(path(QStringLiteral("tamsolet")), QByteArrayLiteral("client version 1"));
        if (withUpdater)
            putFile(path(QStringLiteral("Download")), QByteArrayLiteral("updater version 1"));
        UpdateHandOff::Settings settings;
        settings.updater = path(QStringLiteral("Download"));
        settings.programFile = path(QStringLiteral("tamsolet"));
        settings.updateAddress = QStringLiteral("http://127.0.0.1:1/KS/SDA/Go.asp?sn=sm&a=update");
        settings.workFolder = dir.path();
        // Captures a copy of the public key, so a new TrustedKeys with just that key is built on
        // each call.
        settings.releaseKeys = [key = trusted.publicKey] {
            TrustedKeys keys;
            keys.add(key);
            return keys;
        };
        handOff = std::make_unique<UpdateHandOff>(std::move(settings), nullptr);
        // Records the arguments, reports pid 0 and opens the scripted window, so a tick right
        // after start() sees the updater still working until the test clears the flag.
        handOff->setLauncher([this](const QString&, const QStringList& arguments, qint64* pid) {
            launches << arguments;
            *pid = 0;
            updaterWindowOpen = true;
            return true;
        });
        handOff->setWatch(std::make_unique<UpdaterWatch>(
            std::make_unique<ScriptedWindows>(&updaterWindowOpen), updaterWindowTitle()));
        handOff->setMessageSink([this](const QString& text, MessageIcon icon) {
            messages << Message{text, icon};
        });
        // Records each question and answers with the current value of answer; set it to false to
        // get No.
        handOff->setQuestion([this](const QString& text) {
            questions << text;
            return answer;
        });
    }

    // The updater leaves a new client, signed by key.
    void leaveClientUpdate(const QByteArray& bytes, const QByteArray* secretKey) {
        // Without a key the file is left unsigned; with a key not in releaseKeys it is signed but
        // foreign.
        putFile(path(QStringLiteral("Setting/tamso.upd")), bytes);
        if (secretKey != nullptr)
            signFile(path(QStringLiteral("Setting/tamso.upd")), *secretKey);
    }
    // Runs one watch step at once, without waiting for the 1000 ms timer.
    void tick() { handOff->watchTick(); }
};

} // namespace

class UpdateHandOffTest : public QObject {
    Q_OBJECT
private slots:
    void missingUpdaterIsReportedAndNothingStarts();
    void startsTheUpdaterWithTheAddressAndWatchesUntilItsWindowCloses();
    void installsASignedClientAndAsksToRestart();
    void refusesAnUnsignedOrForeignSignedClient();
    void sameContentAsksNothing();
    void aSecondUpdateInTheSameRunIsInstalledAndAFailureIsReported();
    void theUpdatersOutcomeIsReportedOnceItsWindowIsGone();
};

void UpdateHandOffTest::missingUpdaterIsReportedAndNothingStarts() {
    // Without the updater file, the error is the only message, nothing is launched and no watch
    // starts.
    Harness h(false);
    h.handOff->start();
    QCOMPARE(h.messages.size(), 1);
    QCOMPARE(h.messages[0].text, QStringLiteral("缺失在线更新文件，请重装系统！"));
    QCOMPARE(h.messages[0].icon, MessageIcon::Error);
    QVERIFY(h.launches.isEmpty());
    QVERIFY(!h.handOff->watchTimer().isActive());
}

void UpdateHandOffTest::startsTheUpdaterWithTheAddressAndWatchesUntilItsWindowCloses() {
    Harness h;
    h.handOff->start();
    QCOMPARE(h.messages.size(), 1);
    QCOMPARE(h.messages[0].text,
             QStringLiteral("注意：要使在线更新后的文件生效，请在线更新后重新登陆系统！"));
    QCOMPARE(h.messages[0].icon, MessageIcon::Information);
    // The update address from the settings is the one argument passed to the updater.
    QCOMPARE(h.launches, (QList<QStringList>{
                             {QStringLiteral("http://127.0.0.1:1/KS/SDA/Go.asp?sn=sm&a=update")}}));
    QVERIFY(h.handOff->watchTimer().isActive());
    QCOMPARE(h.handOff->watchTimer().interval(), 1000);

    h.leaveClientUpdate(QByteArrayLiteral("client version 2"), &h.trusted.secretKey);
    // The file is already there, but an open window means the updater still runs, so the old
    // client stays.
    h.tick(); // the updater still works: nothing installed yet
    QVERIFY(h.handOff->watchTimer().isActive());
    QCOMPARE(fileBytes(h.path(QStringLiteral("tamsolet"))), QByteArrayLiteral("client version 1"));

    h.updaterWindowOpen = false;
    h.tick();
    QVERIFY(!h.handOff->watchTimer().isActive()); // the replacement runs once per press
    QCOMPARE(fileBytes(h.path(QStringLiteral("tamsolet"))), QByteArrayLiteral("client version 2"));
    QCOMPARE(h.questions.size(), 1);
}

void UpdateHandOffTest::installsASignedClientAndAsksToRestart() {
    Harness h;
    QSignalSpy restart(h.handOff.get(), &UpdateHandOff::restartRequested);
    h.handOff->start();
    // Same size as the installed client, other content: installed all the same.
    h.leaveClientUpdate(QByteArrayLiteral("client version 3"), &h.trusted.secretKey);
    putFile(h.path(QStringLiteral("Setting/Download.upd")), QByteArrayLiteral("updater version 2"));
    signFile(h.path(QStringLiteral("Setting/Download.upd")), h.trusted.secretKey);
    h.updaterWindowOpen = false;
    h.tick();
    QCOMPARE(fileBytes(h.path(QStringLiteral("tamsolet"))), QByteArrayLiteral("client version 3"));
    // The client being replaced is kept beside it as tamsolet.tmp.
    QCOMPARE(fileBytes(h.path(QStringLiteral("tamsolet.tmp"))),
             QByteArrayLiteral("client version 1"));
    // A signed Setting/Download.upd replaces the updater itself in the same step.
    QCOMPARE(fileBytes(h.path(QStringLiteral("Download"))), QByteArrayLiteral("updater version 2"));
    QCOMPARE(h.questions,
             QStringList{QStringLiteral("发现软件已有更新，请关闭后重启程序才能生效")});
    QCOMPARE(restart.count(), 1);

    // On No the program runs on.
    Harness no;
    // With answer false the question is still asked once, but restartRequested is not emitted.
    no.answer = false;
    QSignalSpy noRestart(no.handOff.get(), &UpdateHandOff::restartRequested);
    no.handOff->start();
    no.leaveClientUpdate(QByteArrayLiteral("client version 2"), &no.trusted.secretKey);
    no.updaterWindowOpen = false;
    no.tick();
    QCOMPARE(no.questions.size(), 1);
    QCOMPARE(noRestart.count(), 0);
}

void UpdateHandOffTest::refusesAnUnsignedOrForeignSignedClient() {
    const SigningKeyPair stranger = generateSigningKeyPair();
    // Two rounds: a null key leaves the update unsigned, and the stranger's key signs it with a
    // key that is not trusted.
    for (const QByteArray* key : {static_cast<const QByteArray*>(nullptr), &stranger.secretKey}) {
        Harness h;
        h.handOff->start();
        h.leaveClientUpdate(QByteArrayLiteral("tampered client"), key);
        h.updaterWindowOpen = false;
        h.tick();
        QCOMPARE(fileBytes(h.path(QStringLiteral("tamsolet"))),
                 QByteArrayLiteral("client version 1"));
        QVERIFY(
            QFileInfo::exists(h.path(QStringLiteral("Setting/tamso.upd")))); // kept for inspection
        QVERIFY(h.questions.isEmpty());
        // Two messages: the notice from start() and the refusal, which names the rejected file.
        QCOMPARE(h.messages.size(), 2);
        QVERIFY(h.messages[1].text.startsWith(
            QStringLiteral("在线更新的程序文件无法验证来源，已拒绝安装：")));
        QVERIFY(h.messages[1].text.contains(QStringLiteral("tamso.upd")));
        QCOMPARE(h.messages[1].icon, MessageIcon::Error);
    }
}

void UpdateHandOffTest::sameContentAsksNothing() {
    Harness h;
    h.handOff->start();
    // Signed bytes equal to the installed client ask nothing, say nothing more and leave no
    // tamsolet.tmp.
    h.leaveClientUpdate(QByteArrayLiteral("client version 1"), &h.trusted.secretKey);
    h.updaterWindowOpen = false;
    h.tick();
    QVERIFY(h.questions.isEmpty());
    QCOMPARE(h.messages.size(), 1); // only the notice before the start
    QVERIFY(!QFileInfo::exists(h.path(QStringLiteral("tamsolet.tmp"))));
}

// Item 11: every press of 数据更新 installs what the updater left, also the second in a run; a
// verified update that cannot be put in place is reported, not only logged.
void UpdateHandOffTest::aSecondUpdateInTheSameRunIsInstalledAndAFailureIsReported() {
    Harness h;
    // Each round presses start() again in the same hand-off, and each install asks one question,
    // so there are two in all.
    for (const QByteArray& version : {QByteArrayLiteral("client version 2"),
                                      QByteArrayLiteral("client version 3, a second one")}) {
        h.handOff->start();
        h.leaveClientUpdate(version, &h.trusted.secretKey);
        h.updaterWindowOpen = false;
        h.tick();
        QCOMPARE(fileBytes(h.path(QStringLiteral("tamsolet"))), version);
    }
    QCOMPARE(h.questions.size(), 2);

    // Neither a new file beside the program nor an aside copy can be made: folders with content
    // hold both names.
    QFile::remove(h.path(QStringLiteral("tamsolet.tmp")));
    putFile(h.path(QStringLiteral("tamsolet.new/keep")), "x");
    putFile(h.path(QStringLiteral("tamsolet.tmp/keep")), "x");
    h.messages.clear();
    h.handOff->start();
    h.leaveClientUpdate(QByteArrayLiteral("client version 4"), &h.trusted.secretKey);
    h.updaterWindowOpen = false;
    h.tick();
    QCOMPARE(fileBytes(h.path(QStringLiteral("tamsolet"))),
             QByteArrayLiteral("client version 3, a second one"));
    // A failed install asks nothing, and the client stays at the last version that was installed.
    QCOMPARE(h.questions.size(), 2);
    QCOMPARE(h.messages.size(), 2);
    QVERIFY(h.messages[1].text.startsWith(
        QStringLiteral("在线更新的程序文件未能安装，原文件保持不变：")));
    QVERIFY(h.messages[1].text.contains(QStringLiteral("tamsolet")));
    QCOMPARE(h.messages[1].icon, MessageIcon::Error);
}

void UpdateHandOffTest::theUpdatersOutcomeIsReportedOnceItsWindowIsGone() {
    // One case per kind of record; the text in shown is what outcomeReported must carry.
    const struct {
        const char* name;
        QByteArray record; // what the updater leaves; empty: nothing
        QString shown;
    } cases[] = {
        {"updated", "updated 7\n", QStringLiteral("数据已更新（第7版）")},
        {"current", "current 7\n", QStringLiteral("数据已是最新（第7版）")},
        {"failed", QStringLiteral("failed\n更新信息的签名无法验证，已拒绝更新。\n").toUtf8(),
         QStringLiteral("数据更新未完成：更新信息的签名无法验证，已拒绝更新。")},
        {"no record", {}, QStringLiteral("数据更新程序已结束，未报告结果。")},
    };
    for (const auto& c : cases) {
        Harness h;
        QSignalSpy reported(h.handOff.get(), &UpdateHandOff::outcomeReported);
        // A record of an earlier run is not this run's outcome.
        putFile(h.path(QStringLiteral("Setting/update.outcome")), "updated 1\n");
        h.handOff->start();
        if (!c.record.isEmpty())
            putFile(h.path(QStringLiteral("Setting/update.outcome")), c.record);
        h.tick();
        // While the window is open, no outcome is reported even though a record may already be
        // there.
        QVERIFY2(reported.isEmpty(), c.name); // the updater still works
        h.updaterWindowOpen = false;
        h.tick();
        // Once the window is gone, exactly one outcome is reported on that tick.
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.first().first().toString(), c.shown);
    }
}

QTEST_MAIN(UpdateHandOffTest)
#include "updatehandoff_test.moc"
