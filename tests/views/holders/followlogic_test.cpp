#include "../manualtext.h"
#include "historyfixtures.h"

#include "data/fileerror.h"
#include "data/followfile.h"
#include "grid/dataview.h"
#include "grid/gridview.h"
#include "grid/resultgrid.h"
#include "platform/memdatabase.h"
#include "views/follow/followedmoves.h"
#include "views/follow/followmovesdialog.h"
#include "views/holders/stockfollow.h"
#include "views/ranking/rankingfollow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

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
    void stocksAndSeenPeriodKeepTheOlderForm();
    void periodsToList_data();
    void periodsToList();
    void movesOfEveryUnseenPeriodAndFollowedStocks();
    void namesNoLongerInTheData();
    void stockListFollowsTheCurrentRow();
    void dialogListsPeriodsAndRemovesMissingNames();
};

namespace {

QByteArray readAll(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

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
    writeAll(fileName, serializeFollowFile({{QStringLiteral("私募甲")}, 0, {}, 0}));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    FollowStore store(fileName);
    QVERIFY(store.load().isEmpty());
    QVERIFY_THROWS_EXCEPTION(FileWriteError, store.toggle(QStringLiteral("私募乙")));
    // The change holds for this run; the file on disk is as it was.
    QVERIFY(store.follows(QStringLiteral("私募乙")));
    QCOMPARE(parseFollowFile(readAll(fileName))->funds, QStringList{QStringLiteral("私募甲")});
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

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
    QTest::newRow("with stocks")
        << QByteArray(R"({"funds":["a"],"stocks":["600519","600519"],"seenReportDate":20120630})")
        << true << 1;
    QTest::newRow("stocks not a list")
        << QByteArray(R"({"funds":[],"stocks":"600519"})") << false << 0;
    QTest::newRow("stock not text")
        << QByteArray(R"({"funds":[],"stocks":[600519]})") << false << 0;
    QTest::newRow("seen period text")
        << QByteArray(R"({"funds":[],"seenReportDate":"20120630"})") << false << 0;
    QTest::newRow("seen period too large")
        << QByteArray(R"({"funds":[],"seenReportDate":100000000})") << false << 0;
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
    const std::array<QString, 6> cells = followedMoveCells(moves.moves[2], names);
    QCOMPARE(cells,
             (std::array<QString, 6>{QStringLiteral("私募1"), QStringLiteral("加仓"),
                                     QStringLiteral("600001"), QStringLiteral("股1"),
                                     QStringLiteral("+150.00"), QStringLiteral("2500.00万")}));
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
    QCOMPARE(header[6], QStringLiteral("复权持股变动(万股)"));
    QVERIFY(QString::fromUtf16(kShareChangeNote).contains(QStringLiteral("送转")));
    QVERIFY(manualText().contains(QStringLiteral("复权持股变动")));

    // Data from before the column: the change stays empty rather than contradict the word.
    QTemporaryDir oldDir;
    writeHistFileWithoutShareChange(oldDir.path(), rows);
    MemDatabase oldDb(QStringLiteral("bonustestold"));
    loadViewTables(oldDb, oldDir.path(), tables);
    const FollowedMoves oldMoves = readFollowedMoves(oldDb, names, {QStringLiteral("私募1")});
    QCOMPARE(oldMoves.moves.size(), std::size_t(1));
    QVERIFY(followedMoveCells(oldMoves.moves[0], names)[4].isEmpty());
}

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

void FollowLogicTest::markOfAFollowedName() {
    QCOMPARE(markedFundName(QStringLiteral("私募甲"), true), QStringLiteral("★私募甲"));
    QCOMPARE(markedFundName(QStringLiteral("私募甲"), false), QStringLiteral("私募甲"));
    QCOMPARE(fundNameOfCell(QStringLiteral("★私募甲")), QStringLiteral("私募甲"));
    QCOMPARE(fundNameOfCell(QStringLiteral("私募甲")), QStringLiteral("私募甲"));
}

// Stocks and the period last seen are members added beside the funds: a file of the older form
// reads with none, and the newer file keeps the older members as they were, so the program
// before them still reads the funds and the data date from it.
void FollowLogicTest::stocksAndSeenPeriodKeepTheOlderForm() {
    const std::optional<FollowState> older =
        parseFollowFile(R"({"funds":["私募甲"],"shownDataTime":20120331})");
    QVERIFY(older);
    QVERIFY(older->stocks.isEmpty());
    QCOMPARE(older->seenReportDate, 0);

    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("Setting/follow.json"));
    FollowStore store(fileName);
    QVERIFY(store.load().isEmpty());
    QVERIFY(store.toggle(QStringLiteral("私募甲")));
    QVERIFY(store.toggleStock(QStringLiteral("600519")));
    QVERIFY(store.toggleStock(QStringLiteral("000001")));
    store.setShownDataTime(20120705);
    store.setSeenReportDate(20120630);
    const nlohmann::json doc = nlohmann::json::parse(readAll(fileName).toStdString());
    QVERIFY(doc.at("funds").is_array());
    QCOMPARE(doc.at("funds").at(0).get<std::string>(), std::string("私募甲"));
    QCOMPARE(doc.at("shownDataTime").get<int>(), 20120705);
    QCOMPARE(doc.at("stocks").size(), std::size_t(2));

    FollowStore again(fileName);
    QVERIFY(again.load().isEmpty());
    QCOMPARE(again.state().stocks,
             (QStringList{QStringLiteral("600519"), QStringLiteral("000001")}));
    QCOMPARE(again.state().seenReportDate, 20120630);
    QVERIFY(again.followsStock(QStringLiteral("000001")));
    QVERIFY(!again.follows(QStringLiteral("000001"))); // a code is not a fund name
    QVERIFY(!again.toggleStock(QStringLiteral("600519")));
    again.unfollow({QStringLiteral("私募甲"), QStringLiteral("无此私募")},
                   {QStringLiteral("000001")});
    const std::optional<FollowState> last = parseFollowFile(readAll(fileName));
    QVERIFY(last);
    QVERIFY(last->funds.isEmpty());
    QVERIFY(last->stocks.isEmpty());
    QCOMPARE(last->seenReportDate, 20120630);
}

void FollowLogicTest::periodsToList_data() {
    QTest::addColumn<QList<qint32>>("periods");
    QTest::addColumn<qint32>("seen");
    QTest::addColumn<QList<qint32>>("expected");
    const QList<qint32> four = {20111231, 20120630, 20110930, 20120331};
    QTest::newRow("never seen: the latest alone") << four << 0 << QList<qint32>{20120630};
    QTest::newRow("two missed, newest first")
        << four << 20111231 << QList<qint32>{20120630, 20120331};
    QTest::newRow("seen a period not in the data")
        << four << 20111115 << QList<qint32>{20120630, 20120331, 20111231};
    QTest::newRow("all seen: the latest again") << four << 20120630 << QList<qint32>{20120630};
    QTest::newRow("seen one newer than the data") << four << 20121231 << QList<qint32>{20120630};
    QTest::newRow("no periods") << QList<qint32>{} << 20111231 << QList<qint32>{};
    QTest::newRow("repeats count once") << QList<qint32>{20120630, 20120630, 20120331} << 20111231
                                        << QList<qint32>{20120630, 20120331};
}

void FollowLogicTest::periodsToList() {
    QFETCH(QList<qint32>, periods);
    QFETCH(qint32, seen);
    QFETCH(QList<qint32>, expected);
    const std::vector<qint32> listed =
        tamso::periodsToList(std::vector<qint32>(periods.begin(), periods.end()), seen);
    QCOMPARE(QList<qint32>(listed.begin(), listed.end()), expected);
}

namespace {

// Three periods. Fund 1 (followed) adds stock 1 at 0630 and is new in stock 2 at 0331; fund 2
// (not followed) reduces stock 3 (followed) at 0630 and is new in it at 1231; fund 3 leaves
// stock 3 at 0630 and fund 1 is new in it at 0630 too (listed once, with its fund).
const std::vector<HistFixture> kThreePeriods = {{1, 1, 20111231, 1000000, 10000000, 1, 1000000},
                                                {1, 1, 20120331, 1000000, 11000000, 3},
                                                {1, 1, 20120630, 1500000, 18000000, 2, 500000},
                                                {1, 2, 20120331, 200000, 2000000, 1, 200000},
                                                {1, 2, 20120630, 200000, 2000000, 3},
                                                {1, 3, 20120630, 100000, 1000000, 1, 100000},
                                                {2, 3, 20111231, 900000, 9000000, 1, 900000},
                                                {2, 3, 20120331, 900000, 9000000, 3},
                                                {2, 3, 20120630, 400000, 4000000, 4, -500000},
                                                {3, 3, 20120331, 300000, 3000000, 1, 300000},
                                                {3, 3, 20120630, 0, 0, 5, -300000}};

struct LoadedHistory {
    QTemporaryDir dir;
    MemDatabase db{QStringLiteral("followperiods")};
    ReferenceTables names;
    explicit LoadedHistory(const std::vector<HistFixture>& rows) {
        writeHistFile(dir.path(), rows);
        const std::array tables = {kHoldingHistoryTable};
        loadViewTables(db, dir.path(), tables);
        fillHistoryNames(names, 4, 4);
    }
};

QStringList movesAsText(const FollowedMoves& moves) {
    QStringList lines;
    for (const FundMove& move : moves.moves)
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(move.reportDate)
                     .arg(move.fund)
                     .arg(move.codeId)
                     .arg(move.change);
    return lines;
}

} // namespace

// Every period after the one seen is listed, newest first; in each the followed funds' moves,
// then what any fund did in the followed stocks.
void FollowLogicTest::movesOfEveryUnseenPeriodAndFollowedStocks() {
    LoadedHistory h(kThreePeriods);
    const QStringList funds = {QStringLiteral("私募1")};
    const QStringList stocks = {QStringLiteral("600003")};
    const FollowedMoves moves = readFollowedMoves(h.db, h.names, funds, stocks, 20111231);
    QCOMPARE(moves.reportDate, 20120630);
    QCOMPARE(moves.periods, (std::vector<qint32>{20120630, 20120331}));
    QCOMPARE(
        movesAsText(moves),
        (QStringList{QStringLiteral("20120630 私募1 3 1"), QStringLiteral("20120630 私募1 1 2"),
                     QStringLiteral("20120630 私募2 3 4"), QStringLiteral("20120630 私募3 3 5"),
                     QStringLiteral("20120331 私募1 2 1"), QStringLiteral("20120331 私募3 3 1")}));
    QCOMPARE(followedMovesTitle(moves), QStringLiteral("关注私募动向（2012年1季度至2012年2季度）"));
    QCOMPARE(followedPeriodsText(moves), QStringLiteral("2012年1季度至2012年2季度"));
    // A stock followed with a market prefix is the same stock.
    QCOMPARE(
        movesAsText(readFollowedMoves(h.db, h.names, {}, {QStringLiteral("sh600003")}, 20120331)),
        (QStringList{QStringLiteral("20120630 私募1 3 1"), QStringLiteral("20120630 私募2 3 4"),
                     QStringLiteral("20120630 私募3 3 5")}));

    // Never seen (an older file): the latest period alone, as before.
    const FollowedMoves first = readFollowedMoves(h.db, h.names, funds, stocks, 0);
    QCOMPARE(first.periods, std::vector<qint32>{20120630});
    QCOMPARE(followedMovesTitle(first), QStringLiteral("关注私募动向（2012年2季度）"));
    QCOMPARE(first.moves.size(), std::size_t(4));
    // At a start on newer data: shown while a period is unseen, not again once it was.
    QVERIFY(shouldShowMovesAtStart(20120705, 20120701, moves, 20111231));
    QVERIFY(shouldShowMovesAtStart(20120705, 20120701, first, 0));
    const FollowedMoves seen = readFollowedMoves(h.db, h.names, funds, stocks, 20120630);
    QCOMPARE(seen.periods, std::vector<qint32>{20120630}); // the button still shows the latest
    QVERIFY(!shouldShowMovesAtStart(20120705, 20120701, seen, 20120630));
    // Only a followed stock, no fund: its moves show at start too.
    const FollowedMoves onlyStock = readFollowedMoves(h.db, h.names, {}, stocks, 20120331);
    QVERIFY(shouldShowMovesAtStart(20120705, 20120701, onlyStock, 20120331));
}

// Followed names the data no longer has are listed apart; the others are read as usual.
void FollowLogicTest::namesNoLongerInTheData() {
    LoadedHistory h(kThreePeriods);
    const FollowedMoves moves = readFollowedMoves(
        h.db, h.names, {QStringLiteral("已清盘私募"), QStringLiteral("私募1")},
        {QStringLiteral("600009"), QStringLiteral("600002"), QStringLiteral("xyz")}, 20120331);
    QCOMPARE(moves.missingFunds, QStringList{QStringLiteral("已清盘私募")});
    QCOMPARE(moves.missingStocks, (QStringList{QStringLiteral("600009"), QStringLiteral("xyz")}));
    QCOMPARE(movesAsText(moves), (QStringList{QStringLiteral("20120630 私募1 3 1"),
                                              QStringLiteral("20120630 私募1 1 2")}));
    QCOMPARE(missingFundText(QStringLiteral("已清盘私募")), QStringLiteral("私募 已清盘私募"));
    QCOMPARE(missingStockText(QStringLiteral("600009")), QStringLiteral("股票 600009"));
    QVERIFY(manualText().contains(QStringLiteral("已不在数据中")));
    // Nothing followed is found: no moves, all missing, nothing to show at start.
    const FollowedMoves gone =
        readFollowedMoves(h.db, h.names, {QStringLiteral("已清盘私募")}, {}, 20120331);
    QVERIFY(gone.moves.empty());
    QVERIFY(!shouldShowMovesAtStart(20120705, 20120701, gone, 20120331));
}

// Ctrl+D on a stock list follows the stock of the current row by its code, whichever column
// names it, and a second press unfollows it; a row without a known stock does nothing.
void FollowLogicTest::stockListFollowsTheCurrentRow() {
    QTemporaryDir dir;
    FollowStore store(dir.filePath(QStringLiteral("follow.json")));
    QVERIFY(store.load().isEmpty());
    ReferenceTables names;
    fillHistoryNames(names, 2, 4);
    GridView list;
    ResultGrid& grid = list.grid();
    grid.setColCount(3);
    grid.setHeaderCommaText(u"序号,股票名称,股票代码");
    resetGrid(grid, 3);
    grid.setCell(1, 1, QStringLiteral("股2"));
    grid.setCell(2, 1, QStringLiteral("600002"));
    grid.setCell(1, 2, QStringLiteral("股3"));
    grid.setCell(2, 2, QStringLiteral("sz600003"));
    grid.setCell(1, 3, QStringLiteral("无此股"));
    grid.setCell(2, 3, QStringLiteral("699999"));
    auto* action = new StockFollowAction(&list, names, store);
    QCOMPARE(list.actions().first(), action);
    QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    list.show();
    list.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&list));

    grid.setCurrentRow(2);
    QCOMPARE(action->text(), QStringLiteral("关注"));
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(store.state().stocks, QStringList{QStringLiteral("600003")});
    QCOMPARE(action->text(), QStringLiteral("取消关注"));
    grid.setCurrentRow(1);
    QCOMPARE(action->text(), QStringLiteral("关注"));
    action->trigger();
    grid.setCurrentRow(3);
    QVERIFY(!action->isEnabled()); // no such stock: nothing to follow
    QTest::keyClick(&list, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(store.state().stocks,
             (QStringList{QStringLiteral("600003"), QStringLiteral("600002")}));
    grid.setCurrentRow(2);
    QCOMPARE(action->text(), QStringLiteral("取消关注"));
    action->trigger();
    QCOMPARE(store.state().stocks, QStringList{QStringLiteral("600002")});
    QCOMPARE(parseFollowFile(readAll(store.fileName()))->stocks,
             QStringList{QStringLiteral("600002")});
    QCOMPARE(stockFollowNotice(QStringLiteral("股2"), QStringLiteral("600002"), true),
             QStringLiteral("已关注 股2（600002）"));
    QCOMPARE(followCodeOfGridRow(grid, 0, names), QString());
}

// The dialog shows each move with its period, and lets the user stop following names the data no
// longer has.
void FollowLogicTest::dialogListsPeriodsAndRemovesMissingNames() {
    LoadedHistory h(kThreePeriods);
    QTemporaryDir dir;
    FollowStore store(dir.filePath(QStringLiteral("follow.json")));
    QVERIFY(store.load().isEmpty());
    store.toggle(QStringLiteral("私募1"));
    store.toggle(QStringLiteral("已清盘私募"));
    store.toggleStock(QStringLiteral("600009"));
    store.toggleStock(QStringLiteral("600003"));
    const FollowedMoves moves =
        readFollowedMoves(h.db, h.names, store.state().funds, store.state().stocks, 20111231);
    FollowMovesDialog dialog(h.names, moves, store);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("关注私募动向（2012年1季度至2012年2季度）"));
    const ResultGrid& grid = dialog.moveList().grid();
    QCOMPARE(grid.rowCount(), 7);
    QCOMPARE(grid.cell(1, 0), QStringLiteral("报告期"));
    QCOMPARE(grid.cell(1, 1), QStringLiteral("2012年2季度"));
    QCOMPARE(grid.cell(2, 1), QStringLiteral("私募1"));
    QCOMPARE(grid.cell(1, 6), QStringLiteral("2012年1季度"));
    QCOMPARE(grid.cell(2, 6), QStringLiteral("私募3"));
    QCOMPARE(grid.cell(4, 6), QStringLiteral("600003"));

    QListWidget& missing = dialog.missingList();
    QCOMPARE(missing.count(), 2);
    QCOMPARE(missing.item(0)->text(), QStringLiteral("私募 已清盘私募"));
    QCOMPARE(missing.item(1)->text(), QStringLiteral("股票 600009"));
    dialog.show();
    QVERIFY(missing.isVisible());
    dialog.removeMissingButton().click(); // nothing chosen: nothing goes
    QCOMPARE(store.state().funds.size(), 2);
    missing.item(1)->setSelected(true);
    dialog.removeMissingButton().click();
    QCOMPARE(store.state().stocks, QStringList{QStringLiteral("600003")});
    QCOMPARE(missing.count(), 1);
    missing.item(0)->setSelected(true);
    dialog.removeMissingButton().click();
    QCOMPARE(store.state().funds, QStringList{QStringLiteral("私募1")});
    QVERIFY(!missing.isVisible()); // nothing left to remove
    QCOMPARE(parseFollowFile(readAll(store.fileName()))->funds,
             QStringList{QStringLiteral("私募1")});

    // Nothing missing: no such list.
    FollowMovesDialog plain(h.names, readFollowedMoves(h.db, h.names, {QStringLiteral("私募1")}),
                            store);
    plain.show();
    QVERIFY(!plain.missingList().isVisible());
}

QTEST_MAIN(FollowLogicTest)
#include "followlogic_test.moc"
