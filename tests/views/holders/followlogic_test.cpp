/*
 * Checks the follow list and the moves shown for followed funds. FollowStore loads the list from a
 * JSON file and rewrites it on every toggle or shown-date change. A damaged file is moved aside,
 * and a failed write throws FileWriteError while the change is kept in memory. readFollowedMoves
 * reads the latest period's holding changes from the loaded history table for the followed names.
 * followedMoveCells, followedMovesTitle, shouldShowMovesAtStart and the name-marking helpers then
 * turn those moves into what the views display.
 */
#include "../manualtext.h"
#include "historyfixtures.h"

#include "data/fileerror.h"
#include "data/followfile.h"
#include "grid/dataview.h"
#include "platform/memdatabase.h"
#include "views/follow/followedmoves.h"
#include "views/ranking/rankingfollow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace tamso;
using namespace tamso::test;

class FollowLogicTest : public QObject {
    Q_OBJECT
private slots:
    void followFileRoundTripsAndIsWrittenAtOnce();
    void damagedFileIsKeptAsideAndReportedOnce();
    void readOnlyFolderFailsLoudlyAndKeepsTheList();
    void fileForms_data();
    void fileForms();
    void movesOfFollowedFunds();
    void moveChangeIsBonusAdjusted();
    void whenTheMovesShowAtStart();
    void markOfAFollowedName();
};

namespace {

// Returns empty bytes when the file cannot be opened, so a missing file reads the same as an empty
// one.
QByteArray readAll(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY returns only from this helper on failure; the calling test carries on.
void writeAll(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// load returns a problem text, where empty means no problem. toggle returns true when the name is
// now followed and false when it was removed. Each change is written straight to disk, creating
// the Setting folder if needed, so a second store reads the same list and shown date.
void FollowLogicTest::followFileRoundTripsAndIsWrittenAtOnce() {
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("Setting/follow.json"));
    FollowStore store(fileName);
    QVERIFY(store.load().isEmpty()); // missing: an empty list, no complaint
    QVERIFY(store.toggle(QStringLiteral("私募甲")));
    QVERIFY(store.toggle(QStringLiteral("私募乙")));
    store.setShownDataTime(20120119);
    // Written at once (the folder made), read back the same by a new store.
    FollowStore again(fileName);
    QVERIFY(again.load().isEmpty());
    QCOMPARE(again.state().funds,
             (QStringList{QStringLiteral("私募甲"), QStringLiteral("私募乙")}));
    QCOMPARE(again.state().shownDataTime, 20120119);
    QVERIFY(!again.toggle(QStringLiteral("私募甲")));
    QCOMPARE(parseFollowFile(readAll(fileName))->funds, QStringList{QStringLiteral("私募乙")});
    // No temporary file left beside it.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("Setting"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("follow.json")});
}

// Since .damaged is already taken, the unreadable file is moved to the next free name, .damaged.1.
// The message reports that name, and the list starts empty. The original name is left free, so the
// next toggle writes a fresh, valid file.
void FollowLogicTest::damagedFileIsKeptAsideAndReportedOnce() {
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("follow.json"));
    writeAll(fileName, "{\"funds\": [\"私募甲\",");
    writeAll(fileName + QStringLiteral(".damaged"), "an older damaged copy");
    FollowStore store(fileName);
    const QString problem = store.load();
    QVERIFY(problem.contains(QStringLiteral("损坏")));
    QVERIFY(problem.contains(QStringLiteral("follow.json.damaged.1")));
    QVERIFY(store.state().funds.isEmpty());
    // The damaged bytes are kept as they were, the older copy untouched, the name free.
    QCOMPARE(readAll(fileName + QStringLiteral(".damaged.1")),
             QByteArray("{\"funds\": [\"私募甲\","));
    QCOMPARE(readAll(fileName + QStringLiteral(".damaged")), QByteArray("an older damaged copy"));
    QVERIFY(!QFile::exists(fileName));
    // Following again starts a new file; the next start finds nothing wrong.
    store.toggle(QStringLiteral("私募丙"));
    FollowStore next(fileName);
    QVERIFY(next.load().isEmpty());
    QCOMPARE(next.state().funds, QStringList{QStringLiteral("私募丙")});
}

// A plain file named "blocked" stands where the folder should be, so creating the folder fails
// whatever the user's rights. toggle throws FileWriteError, yet follows still reports the new
// state. The second half depends on permission bits, which root ignores, so it is skipped for
// root.
void FollowLogicTest::readOnlyFolderFailsLoudlyAndKeepsTheList() {
    QTemporaryDir dir;
    // A folder that cannot be made (a file holds its name): fails for every user, root too.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    writeAll(blocked, "not a folder");
    FollowStore nowhere(blocked + QStringLiteral("/follow.json"));
    QVERIFY(nowhere.load().isEmpty());
    QVERIFY_THROWS_EXCEPTION(FileWriteError, nowhere.toggle(QStringLiteral("私募甲")));
    QVERIFY(nowhere.follows(QStringLiteral("私募甲")));
    if (geteuid() == 0)
        QSKIP("root writes into read-only folders");
    const QString folder = dir.filePath(QStringLiteral("Setting"));
    QVERIFY(QDir().mkpath(folder));
    const QString fileName = folder + QStringLiteral("/follow.json");
    writeAll(fileName, serializeFollowFile({{QStringLiteral("私募甲")}, 0}));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    FollowStore store(fileName);
    QVERIFY(store.load().isEmpty());
    QVERIFY_THROWS_EXCEPTION(FileWriteError, store.toggle(QStringLiteral("私募乙")));
    // The change holds for this run; the file on disk is as it was.
    QVERIFY(store.follows(QStringLiteral("私募乙")));
    QCOMPARE(parseFollowFile(readAll(fileName))->funds, QStringList{QStringLiteral("私募甲")});
    // Write permission is restored so the temporary folder and its file can be removed.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A missing shownDataTime is accepted, but a missing funds key is not. Repeated and empty names
// are dropped: ["a","a",""] keeps one fund. A date given as text or as a negative number, a bare
// array, non-JSON bytes and empty input are all rejected.
void FollowLogicTest::fileForms_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("funds");
    QTest::newRow("full") << QByteArray(R"({"funds":["a","b"],"shownDataTime":20120331})") << true
                          << 2;
    QTest::newRow("no date") << QByteArray(R"({"funds":[]})") << true << 0;
    QTest::newRow("duplicates and empties") << QByteArray(R"({"funds":["a","a",""]})") << true << 1;
    QTest::newRow("not json") << QByteArray("funds=a") << false << 0;
    QTest::newRow("array") << QByteArray(R"(["a"])") << false << 0;
    QTest::newRow("no funds") << QByteArray(R"({"shownDataTime":1})") << false << 0;
    QTest::newRow("name not text") << QByteArray(R"({"funds":[1]})") << false << 0;
    QTest::newRow("date text") << QByteArray(R"({"funds":[],"shownDataTime":"x"})") << false << 0;
    QTest::newRow("date negative")
        << QByteArray(R"({"funds":[],"shownDataTime":-1})") << false << 0;
    QTest::newRow("empty") << QByteArray() << false << 0;
}

void FollowLogicTest::fileForms() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(int, funds);
    const std::optional<FollowState> state = parseFollowFile(bytes);
    QCOMPARE(state.has_value(), valid);
    if (state)
        QCOMPARE(state->funds.size(), funds);
}

// Moves come from the latest report date, 20120630. They follow the order of the given names, 私募2
// before 私募1, and within a fund they are ordered by stock code. Unknown names, unfollowed funds
// and unchanged holdings produce no moves. Each move's change code and share change come straight
// from the fixture rows.
void FollowLogicTest::movesOfFollowedFunds() {
    QTemporaryDir dir;
    // Fund 1 at stock 1: 100 -> 250 (added); at stock 2: 80 -> gone (left); new in stock 0 with
    // 30; unchanged in stock 3 (no move). Fund 2 reduced stock 1: 500 -> 200. Fund 3 not followed.
    writeHistFile(dir.path(), {{1, 1, 20120331, 1000000, 9, 1, 1000000},
                               {1, 1, 20120630, 2500000, 25000000, 2, 1500000},
                               {1, 2, 20120331, 800000, 8, 1, 800000},
                               {1, 2, 20120630, 0, 0, 5, -800000},
                               {1, 0, 20120630, 300000, 3000000, 1, 300000},
                               {1, 3, 20120331, 5, 5, 1, 5},
                               {1, 3, 20120630, 5, 5, 3},
                               {2, 1, 20120331, 5000000, 50, 1, 5000000},
                               {2, 1, 20120630, 2000000, 20000000, 4, -3000000},
                               {3, 1, 20120630, 1, 1, 1, 1}});
    MemDatabase db(QStringLiteral("followtest"));
    const std::array tables = {kHoldingHistoryTable};
    loadViewTables(db, dir.path(), tables);
    ReferenceTables names;
    fillHistoryNames(names, 4, 4);
    const FollowedMoves moves = readFollowedMoves(
        db, names, {QStringLiteral("私募2"), QStringLiteral("私募1"), QStringLiteral("无此私募")});
    QCOMPARE(moves.reportDate, 20120630);
    QCOMPARE(moves.moves.size(), std::size_t(4));
    struct Expected {
        const char16_t* fund;
        qint32 code;
        int change;
        double shareChange;
    };
    const Expected expected[] = {{u"私募2", 1, 4, -3000000},
                                 {u"私募1", 0, 1, 300000},
                                 {u"私募1", 1, 2, 1500000},
                                 {u"私募1", 2, 5, -800000}};
    for (std::size_t i = 0; i < 4; ++i) {
        QCOMPARE(moves.moves[i].fund, QString::fromUtf16(expected[i].fund));
        QCOMPARE(moves.moves[i].codeId, expected[i].code);
        QCOMPARE(moves.moves[i].change, expected[i].change);
        QCOMPARE(moves.moves[i].shareChange.value_or(-1), expected[i].shareChange);
    }
    // The share change 1500000 is shown in units of ten thousand as "+150.00", and the holding
    // value 25000000 as "2500.00万".
    const std::array<QString, 6> cells = followedMoveCells(moves.moves[2], names);
    QCOMPARE(cells,
             (std::array<QString, 6>{QStringLiteral("私募1"), QStringLiteral("加仓"),
                                     QStringLiteral("600001"), QStringLiteral("股1"),
                                     QStringLiteral("+150.00"), QStringLiteral("2500.00万")}));
    // A holding that was sold off shows its negative change, but leaves the value cell empty.
    QCOMPARE(followedMoveCells(moves.moves[3], names)[4], QStringLiteral("-80.00"));
    QVERIFY(followedMoveCells(moves.moves[3], names)[5].isEmpty());
    QCOMPARE(followedMovesTitle(moves.reportDate), QStringLiteral("关注私募动向（2012年2季度）"));
    // No followed fund: no moves, the period still known.
    QVERIFY(readFollowedMoves(db, names, {}).moves.empty());
}

// A 10-for-10 bonus doubled the shares of stock 1; fund 1 then sold a part: 1,000,000 shares
// became 1,200,000, a reduction of 800,000 in the new shares. The word and the number agree, and
// the column says in which units the number is.
void FollowLogicTest::moveChangeIsBonusAdjusted() {
    // The second row's adjusted change is -800000, although the raw holding rose from 1000000 to
    // 1200000. The word and the number must both follow the adjusted value: a reduction, shown as
    // -80.00.
    const std::vector<HistFixture> rows = {{1, 1, 20120331, 1000000, 9, 1, 1000000},
                                           {1, 1, 20120630, 1200000, 12000000, 4, -800000}};
    ReferenceTables names;
    fillHistoryNames(names, 2, 2);
    QTemporaryDir dir;
    writeHistFile(dir.path(), rows);
    MemDatabase db(QStringLiteral("bonustest"));
    const std::array tables = {kHoldingHistoryTable};
    loadViewTables(db, dir.path(), tables);
    const FollowedMoves moves = readFollowedMoves(db, names, {QStringLiteral("私募1")});
    QCOMPARE(moves.moves.size(), std::size_t(1));
    const std::array<QString, 6> cells = followedMoveCells(moves.moves[0], names);
    QCOMPARE(cells[1], QStringLiteral("减仓"));
    QCOMPARE(cells[4], QStringLiteral("-80.00"));
    const QStringList header = QString::fromUtf16(kFollowedMovesHeader).split(u',');
    QCOMPARE(header[5], QStringLiteral("复权持股变动(万股)"));
    QVERIFY(QString::fromUtf16(kShareChangeNote).contains(QStringLiteral("送转")));
    QVERIFY(manualText().contains(QStringLiteral("复权持股变动")));

    // Data from before the column: the change stays empty rather than contradict the word.
    QTemporaryDir oldDir;
    // The same rows written without the share-change column still give one move, but its change
    // cell stays empty.
    writeHistFileWithoutShareChange(oldDir.path(), rows);
    MemDatabase oldDb(QStringLiteral("bonustestold"));
    loadViewTables(oldDb, oldDir.path(), tables);
    const FollowedMoves oldMoves = readFollowedMoves(oldDb, names, {QStringLiteral("私募1")});
    QCOMPARE(oldMoves.moves.size(), std::size_t(1));
    QVERIFY(followedMoveCells(oldMoves.moves[0], names)[4].isEmpty());
}

// The moves show at start only when the data has a date, that date differs from the one already
// shown, and at least one move exists. A stored shown date of 0 counts as never shown.
void FollowLogicTest::whenTheMovesShowAtStart() {
    FollowedMoves some;
    some.moves.push_back({});
    const FollowedMoves none;
    QVERIFY(shouldShowMovesAtStart(20120630, 20120331, some));
    QVERIFY(shouldShowMovesAtStart(20120630, 0, some));
    QVERIFY(!shouldShowMovesAtStart(20120630, 20120630, some)); // shown for this data already
    QVERIFY(!shouldShowMovesAtStart(20120630, 20120331, none)); // nothing moved
    QVERIFY(!shouldShowMovesAtStart(0, 20120331, some));        // no data date
}

// A followed name gets a star prefix, and fundNameOfCell strips it again, leaving unmarked names
// as they are, so a cell's text maps back to the fund name.
void FollowLogicTest::markOfAFollowedName() {
    QCOMPARE(markedFundName(QStringLiteral("私募甲"), true), QStringLiteral("★私募甲"));
    QCOMPARE(markedFundName(QStringLiteral("私募甲"), false), QStringLiteral("私募甲"));
    QCOMPARE(fundNameOfCell(QStringLiteral("★私募甲")), QStringLiteral("私募甲"));
    QCOMPARE(fundNameOfCell(QStringLiteral("私募甲")), QStringLiteral("私募甲"));
}

QTEST_MAIN(FollowLogicTest)
#include "followlogic_test.moc"
