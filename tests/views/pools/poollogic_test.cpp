/*
 * Checks the pool logic beneath the view: the four pool definitions and their SQL, the per-row
 * values (grid objects, share text, bar length, quarter label, name search), the cell painter
 * rule, listing a pool into a ResultGrid, and loading the pool table files. Listing tests follow
 * one path. writePoolFile writes a table file, loadTableFile loads it into a MemDatabase, and
 * readPoolCandidates reads the top records and the largest capital. fillPoolGrid then lays these
 * out with the code table and a search text. Loading tests call loadPoolTables on a folder and
 * check the ViewTableReport's loaded, missing and error lists. Each data-driven slot gets its rows
 * from its _data slot through QFETCH.
 */
#include "poolfixtures.h"

#include "data/valueformat.h"
#include "grid/resultgrid.h"
#include "platform/memdatabase.h"
#include "platform/memquery.h"
#include "views/pools/poolcandidates.h"
#include "views/pools/poolcellrule.h"
#include "views/pools/pooldefinition.h"
#include "views/pools/poollist.h"
#include "views/pools/poolloader.h"
#include "views/pools/poolrow.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace tamso;
using namespace tamso::test;
using namespace Qt::Literals::StringLiterals;

// QtTest runs each private slot as one test. A slot named X_data is run first to supply the table
// rows that slot X reads.
class PoolLogicTest : public QObject {
    Q_OBJECT
private slots:
    void poolDefinitions();
    void queriesAreTheTopHundredByShare();

    void roundToObject_data();
    void roundToObject();
    void shareTextIsCapped_data();
    void shareTextIsCapped();
    void barLength_data();
    void barLength();
    void quarterLabel_data();
    void quarterLabel();
    void nameSearch_data();
    void nameSearch();
    void textColour_data();
    void textColour();
    void alignmentAndStates();

    void listsInShareOrderWithRanksSharesAndBars();
    void cutsAtOneHundred();
    void searchNarrowsButBarsKeepTheWholeTopHundred();
    void zeroLargestCapitalGivesNoBars();
    void emptyPoolLeavesHeaderAlone();
    void stockOutsideCodeTableHasNoCodeNorName();

    void loadsMissingTablesOnly();
    void missingOrDamagedFilesAreMissingData();
    void fileHoldingAnotherTableIsMissingData();

private:
    // Kept for the whole test object. Each listing test rewrites the same pool file in it before
    // its Listing loads that file into a new MemDatabase member.
    QTemporaryDir m_dir;
};

// ---- definitions and SQL -------------------------------------------------------------------

void PoolLogicTest::poolDefinitions() {
    // One expected entry per tag, in tag order. header is the pool's column titles joined by
    // commas.
    struct Expected {
        const char16_t* caption;
        const char16_t* table;
        const char16_t* file;
        const char16_t* header;
    };
    const Expected expected[] = {
        {u"私募持股池", u"T_smCG", u"smcg.mem",
         u"排名,股票代码,股票名称,总私募个数,私募持股占比,私募总投入资金"},
        {u"私募加仓池", u"T_smJC", u"smjc.mem",
         u"排名,股票代码,股票名称,加仓私募个数,私募持股占比,私募总投入资金"},
        {u"私募入场池", u"T_smRC", u"smrc.mem",
         u"排名,股票代码,股票名称,新进私募个数,私募持股占比,私募总投入资金"},
        {u"潜力选股池", u"T_smXG", u"smxg.mem",
         u"排名,股票代码,股票名称,未盈利私募个数,私募持股占比,私募总投入资金"},
    };
    // Tags 1 to 4 must each resolve, and expected is indexed by tag - 1.
    for (int tag = 1; tag <= 4; ++tag) {
        const PoolDefinition* pool = findPool(tag);
        QVERIFY(pool != nullptr);
        const Expected& e = expected[tag - 1];
        QCOMPARE(pool->tag, tag);
        QCOMPARE(pool->caption, QString::fromUtf16(e.caption));
        QCOMPARE(pool->table, QString::fromUtf16(e.table));
        QCOMPARE(pool->fileName, QString::fromUtf16(e.file));
        QCOMPARE(pool->headerCommaText, QString::fromUtf16(e.header));
    }
    // Tags outside 1..4 on either side give a null pointer rather than a default pool.
    QVERIFY(findPool(0) == nullptr);
    QVERIFY(findPool(5) == nullptr);
    QVERIFY(findPool(-1) == nullptr);
}

// The list query keeps the 100 records with the highest smRate. The largest-capital query takes
// max(CurSum) over that same subquery, so a large capital ranked below the cut does not set the
// bar scale (see cutsAtOneHundred).
void PoolLogicTest::queriesAreTheTopHundredByShare() {
    const PoolDefinition& pool = *tamso::findPool(1);
    QCOMPARE(poolQuerySql(pool), u"select * from T_smCG order by smRate desc limit 100"_s);
    QCOMPARE(poolMaxCapitalSql(pool),
             u"select max(CurSum) as CurSum from (select * from T_smCG order by smRate desc "
             u"limit 100)"_s);
}

// ---- row values ----------------------------------------------------------------------------

void PoolLogicTest::roundToObject_data() {
    // roundToObject rounds half to even. Values beyond the qint32 range keep only their low 32
    // bits, and NaN or infinity give 0.
    QTest::addColumn<double>("value");
    QTest::addColumn<qint32>("object");
    QTest::newRow("half to even down") << 2.5 << 2;
    QTest::newRow("half to even up") << 3.5 << 4;
    QTest::newRow("negative half") << -2.5 << -2;
    QTest::newRow("plain") << 1234567.4 << 1234567;
    // 3000000000 exceeds 2147483647. Reading its low 32 bits as signed gives 3000000000 -
    // 4294967296 = -1294967296.
    QTest::newRow("above 2^31 keeps low bits") << 3000000000.0 << qint32(quint32(3000000000u));
    // 4294967301 is 2^32 + 5, so the low 32 bits leave 5.
    QTest::newRow("above 2^32 keeps low bits") << 4294967301.0 << 5;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 0;
}

void PoolLogicTest::roundToObject() {
    QFETCH(double, value);
    QFETCH(qint32, object);
    QCOMPARE(tamso::roundToObject(value), object);
}

// The rate is in hundredths of a percent, so 1234 reads 12.34%. Anything above 10000 is capped at
// 100.00%, but negatives are shown as they are.
void PoolLogicTest::shareTextIsCapped_data() {
    QTest::addColumn<qint32>("rate");
    QTest::addColumn<QString>("text");
    QTest::newRow("above 100%") << 25000 << u"100.00%"_s;
    QTest::newRow("just above") << 10001 << u"100.00%"_s;
    QTest::newRow("100%") << 10000 << u"100.00%"_s;
    QTest::newRow("12.34%") << 1234 << u"12.34%"_s;
    QTest::newRow("negative passes") << -50 << u"-0.50%"_s;
}

void PoolLogicTest::shareTextIsCapped() {
    QFETCH(qint32, rate);
    QFETCH(QString, text);
    QCOMPARE(poolShareText(rate), text);
}

// The bar length is curSum / max * 60 rounded half to even: 1500000 / 3000000 * 60 = 30, and 10000
// / 3000000 * 60 = 0.2, which rounds to 0.
void PoolLogicTest::barLength_data() {
    QTest::addColumn<double>("curSum");
    QTest::addColumn<double>("max");
    QTest::addColumn<qint32>("length");
    QTest::newRow("largest") << 3000000.0 << 3000000.0 << 60;
    QTest::newRow("half") << 1500000.0 << 3000000.0 << 30;
    QTest::newRow("tiny rounds to 0") << 10000.0 << 3000000.0 << 0;
    QTest::newRow("tie to even") << 2.5 << 60.0 << 2; // 2.5 / 60 * 60
    // A largest capital of zero or below gives 0 whatever the capital is, including the case of a
    // positive capital over zero.
    QTest::newRow("M zero") << 0.0 << 0.0 << 0;
    QTest::newRow("M zero, capital positive") << 5.0 << 0.0 << 0;
    QTest::newRow("M negative") << -5.0 << -10.0 << 0;
}

void PoolLogicTest::barLength() {
    QFETCH(double, curSum);
    QFETCH(double, max);
    QFETCH(qint32, length);
    QCOMPARE(poolBarLength(curSum, max), length);
}

// dataTime is read as yyyymmdd, and the month gives the quarter: March gives 1, July gives 3 and
// December gives 4.
void PoolLogicTest::quarterLabel_data() {
    QTest::addColumn<qint32>("dataTime");
    QTest::addColumn<QString>("label");
    QTest::newRow("31 March") << 20120331 << u"2012年1季度数据统计"_s;
    QTest::newRow("31 December") << 20121231 << u"2012年4季度数据统计"_s;
    QTest::newRow("1 July") << 20130701 << u"2013年3季度数据统计"_s;
    // Not eight digits: the year of the first four characters, the quarter of today (May).
    QTest::newRow("seven digits") << 2012033 << u"2012年2季度数据统计"_s;
}

void PoolLogicTest::quarterLabel() {
    QFETCH(qint32, dataTime);
    QFETCH(QString, label);
    // Today is pinned in May so that the seven-digit row, which falls back to today's quarter,
    // always gives 2. reset runs before QCOMPARE because a failed QCOMPARE returns from the slot
    // and would leave the pinned date in place for later tests.
    Clock::setToday(QDate(2026, 5, 20));
    const QString text = poolQuarterLabel(dataTime);
    Clock::reset();
    QCOMPARE(text, label);
}

// An empty search matches any name. Otherwise the search must appear as-is inside the name: case
// counts, spaces are not trimmed, and an empty name never matches a non-empty search.
void PoolLogicTest::nameSearch_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("matches");
    QTest::newRow("empty search") << u"浦发银行"_s << QString() << true;
    QTest::newRow("middle") << u"浦发银行"_s << u"发银"_s << true;
    QTest::newRow("no match") << u"浦发银行"_s << u"平安"_s << false;
    QTest::newRow("case sensitive") << u"ST天龙"_s << u"st"_s << false;
    QTest::newRow("no trimming") << u"浦发银行"_s << u" 浦发"_s << false;
    QTest::newRow("empty name") << QString() << u"浦"_s << false;
}

void PoolLogicTest::nameSearch() {
    QFETCH(QString, name);
    QFETCH(QString, search);
    QFETCH(bool, matches);
    QCOMPARE(poolNameMatches(name, search), matches);
}

// ---- painter rule --------------------------------------------------------------------------

void PoolLogicTest::textColour_data() {
    // The rows pin the precedence of poolTextColor. A header holding 代码 is coloured as a code even
    // when it also holds 名称. A 买入 header gives kRise even for a negative percentage, and a minus
    // sign without % stays kText.
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TColor>("colour");
    QTest::newRow("rank") << u"排名"_s << u"1"_s << theme::kText;
    QTest::newRow("code") << u"股票代码"_s << u"600000"_s << theme::kFall;
    QTest::newRow("name") << u"股票名称"_s << u"浦发银行"_s << theme::kTitle;
    QTest::newRow("count") << u"总私募个数"_s << u"12"_s << theme::kText;
    QTest::newRow("share") << u"私募持股占比"_s << u"12.34%"_s << theme::kRise;
    QTest::newRow("negative share") << u"私募持股占比"_s << u"-0.50%"_s << theme::kFall;
    // Unlike the ranking view, a title holding 占比 does not make a percentage plain.
    QTest::newRow("zero share") << u"私募持股占比"_s << u"0.00%"_s << theme::kRise;
    // The capital column carries no text (its bar is painted), and it stays kText.
    QTest::newRow("bar column") << u"私募总投入资金"_s << QString() << theme::kText;
    QTest::newRow("code before name") << u"代码名称"_s << u"x"_s << theme::kFall;
    QTest::newRow("buy text") << u"动向"_s << u"买入"_s << theme::kRise;
    QTest::newRow("sell text") << u"动向"_s << u"卖出"_s << theme::kFall;
    QTest::newRow("buy before percent") << u"买入比例"_s << u"-3.00%"_s << theme::kRise;
    QTest::newRow("minus without percent") << u"涨跌"_s << u"-3.00"_s << theme::kText;
}

void PoolLogicTest::textColour() {
    QFETCH(QString, header);
    QFETCH(QString, text);
    QFETCH(TColor, colour);
    QCOMPARE(poolTextColor(header, text), colour);
}

// poolCellStyle takes header, text, fixed-row and selected flags and returns the text colour,
// background, fill flag and alignment. The lambda defaults both flags to false for ordinary data
// cells.
void PoolLogicTest::alignmentAndStates() {
    const auto style = [](const char16_t* header, const char16_t* text, bool fixed = false,
                          bool selected = false) {
        return poolCellStyle(
            {QString::fromUtf16(header), QString::fromUtf16(text), fixed, selected});
    };
    // Pool 1 right-aligns its count column (总), pool 2 does not.
    QVERIFY(style(u"总私募个数", u"12").rightAlign);
    QVERIFY(!style(u"加仓私募个数", u"12").rightAlign);
    // Besides the 总 count column, the capital, 操作次数 and 金额 columns right-align, but the share
    // column does not.
    QVERIFY(style(u"私募总投入资金", u"").rightAlign);
    QVERIFY(style(u"操作次数", u"3").rightAlign);
    QVERIFY(style(u"金额", u"3").rightAlign);
    QVERIFY(!style(u"私募持股占比", u"12.34%").rightAlign);

    // An ordinary data cell takes its rule colour through colorFromTColor and fills a dark grey
    // background.
    const CellStyle plain = style(u"私募持股占比", u"12.34%");
    QCOMPARE(plain.textColor, colorFromTColor(theme::kRise));
    QCOMPARE(plain.background, QColor(25, 25, 25));
    QVERIFY(plain.fillBackground);

    // The fixed header row: yellow, no fill, left at +4 even where data cells right-align.
    const CellStyle header = style(u"总私募个数", u"总私募个数", true);
    // The fixed header row ignores the rule colour and alignment of the data cells beneath it.
    QCOMPARE(header.textColor, QColor(221, 221, 0));
    QVERIFY(!header.fillBackground);
    QVERIFY(!header.rightAlign);

    // A selected cell keeps its text colour on $660000.
    const CellStyle selected = style(u"私募持股占比", u"-0.50%", false, true);
    // The negative share is expected in the same cyan that the painting test finds in code cells,
    // now drawn on the selection background.
    QCOMPARE(selected.textColor, QColor(0, 221, 221));
    QCOMPARE(selected.background, QColor(0, 0, 102));
    QVERIFY(selected.fillBackground);
}

// ---- listing from the database -------------------------------------------------------------

namespace {

// Reads a column from row 1 down, skipping the fixed header at row 0. objects() below does the
// same for the integer object stored with each cell.
QStringList column(const ResultGrid& grid, int col) {
    QStringList texts;
    for (int r = 1; r < grid.rowCount(); ++r)
        texts << grid.cell(col, r);
    return texts;
}

QList<qint32> objects(const ResultGrid& grid, int col) {
    QList<qint32> values;
    for (int r = 1; r < grid.rowCount(); ++r)
        values << grid.object(col, r);
    return values;
}

// Loads one pool file into a fresh database and lists it.
struct Listing {
    // The steps run in order: write the file, load it, then read candidates once. pool is declared
    // first, so it is bound before the body uses it. tag must be 1..4 because findPool's result is
    // dereferenced.
    Listing(const QString& dir, const std::vector<PoolFixtureRow>& rows, int tag = 1)
        : pool(*tamso::findPool(tag)) {
        writePoolFile(dir, pool, rows);
        loadTableFile(db, QDir(dir).filePath(pool.fileName));
        candidates = readPoolCandidates(db, pool);
    }
    // Each call re-lays the grid from the stored candidates and returns how many records it
    // listed. tables must hold the code records before this call, since codes and names come from
    // there.
    int fill(const QString& search = {}) {
        return fillPoolGrid(grid, pool, candidates, tables, search);
    }
    const PoolDefinition& pool;
    MemDatabase db{u"POOLS_LOGIC"_s};
    ReferenceTables tables;
    ResultGrid grid;
    // Filled once by the constructor with the top records and maxCapital. Later fills reuse these
    // values, so a search never changes the bar scale.
    PoolCandidates candidates;
};

} // namespace

// The shares 500, 2000 and 12000 list in descending order. codeId indexes the code table, so
// codeId 2 (000002, 万科A) comes first. Its share of 12000 is capped at 100.00%.
void PoolLogicTest::listsInShareOrderWithRanksSharesAndBars() {
    Listing listing(
        m_dir.path(),
        {{0, 500, u"3"_s, 10000.0}, {1, 2000, u"7"_s, 1500000.0}, {2, 12000, u"12"_s, 3000000.0}});
    fillCodes(
        listing.tables,
        {{u"600000"_s, u"浦发银行"_s}, {u"000001"_s, u"平安银行"_s}, {u"000002"_s, u"万科A"_s}});
    QCOMPARE(listing.candidates.maxCapital, 3000000.0);
    QCOMPARE(listing.fill(), 3);

    const ResultGrid& grid = listing.grid;
    QCOMPARE(grid.colCount(), 6);
    QCOMPARE(grid.rowCount(), 4);
    QCOMPARE(grid.fixedRows(), 1);
    QCOMPARE(grid.cell(3, 0), u"总私募个数"_s);
    QCOMPARE(grid.cell(5, 0), u"私募总投入资金"_s);
    QCOMPARE(column(grid, 0), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(column(grid, 1), (QStringList{u"000002"_s, u"000001"_s, u"600000"_s}));
    QCOMPARE(column(grid, 2), (QStringList{u"万科A"_s, u"平安银行"_s, u"浦发银行"_s}));
    QCOMPARE(column(grid, 3), (QStringList{u"12"_s, u"7"_s, u"3"_s}));
    QCOMPARE(column(grid, 4), (QStringList{u"100.00%"_s, u"20.00%"_s, u"5.00%"_s}));
    QCOMPARE(column(grid, 5), (QStringList{QString(), QString(), QString()}));
    // Column 0 carries each capital through roundToObject, and column 5 carries the bar length:
    // 3000000 gives 60, 1500000 gives 30, and 10000 gives 0.2, which rounds to 0.
    QCOMPARE(objects(grid, 0), (QList<qint32>{3000000, 1500000, 10000}));
    QCOMPARE(objects(grid, 5), (QList<qint32>{60, 30, 0}));
    for (int col = 1; col <= 4; ++col)
        QCOMPARE(objects(grid, col), (QList<qint32>{0, 0, 0}));
}

// Since 7 and 150 share no factor, (i * 7) % 150 + 1 visits every rate 1..150 once. Rates up to 50
// get capital 9e8 but fall below the top 100 (rates 51..150), so the largest capital counted is
// 150 * 1000 = 150000.
void PoolLogicTest::cutsAtOneHundred() {
    // Shares 1..150 in a shuffled order; capital grows with the share except for one large
    // capital below the cut, which must not count for M.
    std::vector<PoolFixtureRow> rows;
    for (int i = 0; i < 150; ++i) {
        const int rate = (i * 7) % 150 + 1;
        const double sum = rate <= 50 ? 9e8 : rate * 1000.0;
        rows.push_back({rate, rate, QString::number(rate), sum});
    }
    Listing listing(m_dir.path(), rows);
    // 151 code records cover every codeId up to 150.
    fillNumberedCodes(listing.tables, 151);
    QCOMPARE(listing.fill(), 100);
    QCOMPARE(listing.grid.rowCount(), 101);
    QCOMPARE(listing.candidates.maxCapital, 150000.0);
    for (int r = 1; r <= 100; ++r) {
        // Row r holds rate 151 - r: row 1 has 150 and row 100 has 51. smCount was written as the
        // rate's text, so column 3 shows it.
        QCOMPARE(listing.grid.cell(3, r), QString::number(151 - r));
        QCOMPARE(listing.grid.cell(0, r), QString::number(r));
    }
    // The top row's capital of 150000 equals the largest, giving the full 60.
    QCOMPARE(listing.grid.object(5, 1), 60);
    QCOMPARE(listing.grid.object(5, 100), 20); // 51000 / 150000 * 60 = 20.4
}

// The search 平安 matches three names, whose ranks are renumbered 1..3. The bars still scale to
// 4000000: 1000000 gives 15, 2000000 gives 30 and 3000000 gives 45.
void PoolLogicTest::searchNarrowsButBarsKeepTheWholeTopHundred() {
    Listing listing(m_dir.path(), {{0, 9000, u"5"_s, 4000000.0},
                                   {1, 8000, u"4"_s, 1000000.0},
                                   {2, 7000, u"3"_s, 2000000.0},
                                   {3, 6000, u"2"_s, 3000000.0}});
    fillCodes(listing.tables, {{u"600000"_s, u"浦发银行"_s},
                               {u"000001"_s, u"平安银行"_s},
                               {u"601318"_s, u"中国平安"_s},
                               {u"600001"_s, u"ST平安"_s}});
    QCOMPARE(listing.fill(u"平安"_s), 3);
    const ResultGrid& grid = listing.grid;
    QCOMPARE(column(grid, 0), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(column(grid, 2), (QStringList{u"平安银行"_s, u"中国平安"_s, u"ST平安"_s}));
    // Scaled to 4000000, the capital of 浦发银行, which is not listed.
    QCOMPARE(objects(grid, 5), (QList<qint32>{15, 30, 45}));

    QCOMPARE(listing.fill(u"st"_s), 0); // case-sensitive
    // With no match the grid shrinks to its header row, and fixedRows drops to 0 while the header
    // texts stay.
    QCOMPARE(grid.rowCount(), 1);
    QCOMPARE(grid.fixedRows(), 0);
    QCOMPARE(grid.cell(0, 0), u"排名"_s);

    // An empty search lists all four again and brings back the fixed header row.
    QCOMPARE(listing.fill(), 4);
    QCOMPARE(grid.fixedRows(), 1);
    // Rows beyond the earlier, shorter list show fresh values, not stale ones.
    QCOMPARE(column(grid, 2),
             (QStringList{u"浦发银行"_s, u"平安银行"_s, u"中国平安"_s, u"ST平安"_s}));
    QCOMPARE(objects(grid, 5), (QList<qint32>{60, 15, 30, 45}));
}

// With every capital 0, maxCapital is 0, so both the bars and the capital objects come out 0.
void PoolLogicTest::zeroLargestCapitalGivesNoBars() {
    Listing listing(m_dir.path(), {{0, 300, u"1"_s, 0.0}, {1, 200, u"1"_s, 0.0}});
    fillNumberedCodes(listing.tables, 2);
    QCOMPARE(listing.candidates.maxCapital, 0.0);
    QCOMPARE(listing.fill(), 2);
    QCOMPARE(objects(listing.grid, 5), (QList<qint32>{0, 0}));
    QCOMPARE(objects(listing.grid, 0), (QList<qint32>{0, 0}));
}

void PoolLogicTest::emptyPoolLeavesHeaderAlone() {
    // Pool 2 has no records. The grid is first enlarged and given a leftover object to show that
    // fill shrinks it to one header row with pool 2's titles and clears that object.
    Listing listing(m_dir.path(), {}, 2);
    QCOMPARE(listing.candidates.records.size(), std::size_t(0));
    QCOMPARE(listing.candidates.maxCapital, 0.0);
    listing.grid.setColCount(6);
    listing.grid.setRowCount(20);
    listing.grid.setObject(5, 3, 42);
    QCOMPARE(listing.fill(), 0);
    QCOMPARE(listing.grid.rowCount(), 1);
    QCOMPARE(listing.grid.fixedRows(), 0);
    QCOMPARE(listing.grid.cell(3, 0), u"加仓私募个数"_s);
    QCOMPARE(listing.grid.object(5, 3), 0);
}

void PoolLogicTest::stockOutsideCodeTableHasNoCodeNorName() {
    // codeId 5 and -1 both fall outside the two-record code table, so code and name stay empty. A
    // search then matches neither, since an empty name never matches.
    Listing listing(m_dir.path(), {{5, 300, u"1"_s, 10.0}, {-1, 200, u"1"_s, 5.0}});
    fillNumberedCodes(listing.tables, 2);
    QCOMPARE(listing.fill(), 2);
    QCOMPARE(column(listing.grid, 1), (QStringList{QString(), QString()}));
    QCOMPARE(column(listing.grid, 2), (QStringList{QString(), QString()}));
    QCOMPARE(listing.fill(u"股"_s), 0);
}

// ---- loading -------------------------------------------------------------------------------

void PoolLogicTest::loadsMissingTablesOnly() {
    // Every pool file is written with one row, and T_smJC is loaded before its file is rewritten
    // with two rows. loadPoolTables skips the table it already holds, loads only the other three,
    // and leaves the T_smJC count at 1.
    QTemporaryDir dir;
    for (const PoolDefinition& pool : tamso::poolDefinitions())
        writePoolFile(dir.path(), pool, {{0, 100, u"1"_s, 1.0}});
    MemDatabase db(u"POOLS_LOAD"_s);
    // A table already held is kept as it is, even when its file differs.
    loadTableFile(db, QDir(dir.path()).filePath(u"smjc.mem"_s));
    writePoolFile(dir.path(), *tamso::findPool(2), {{0, 100, u"1"_s, 1.0}, {1, 50, u"1"_s, 1.0}});

    const ViewTableReport report = loadPoolTables(db, dir.path());
    QVERIFY(!report.dataMissing());
    QCOMPARE(report.loaded, (QStringList{u"T_smCG"_s, u"T_smRC"_s, u"T_smXG"_s}));
    MemQuery count(&db);
    count.setSql(u"select count(*) as n from T_smJC"_s);
    count.open();
    QCOMPARE(count.fieldAsInt(u"n"), 1);

    // A second run loads nothing, even with the files gone.
    for (const PoolDefinition& pool : tamso::poolDefinitions())
        QFile::remove(QDir(dir.path()).filePath(pool.fileName));
    const ViewTableReport again = loadPoolTables(db, dir.path());
    QVERIFY(!again.dataMissing());
    QVERIFY(again.loaded.isEmpty());
}

// The report says what each file recorded: a pool file that holds another table is missing data
// for its pool, and cannot stand in for the pool whose table it holds.
void PoolLogicTest::fileHoldingAnotherTableIsMissingData() {
    QTemporaryDir dir;
    // Writes a file under the given name that records the given table name with the held pool
    // columns. This lets a file's name and the table it holds differ.
    const auto writeRecording = [&](const char* fileName, const QString& table) {
        TableFileWriter writer(QDir(dir.path()).filePath(QString::fromLatin1(fileName)), table,
                               tableColumns(kHeldPoolTable));
        writer.addRow({qint64(0), qint64(100), u"1"_s, 1.0, qint64(20120331)});
        writer.finish();
    };
    // smcg.mem holds T_smOther, and smjc.mem holds T_smRC, which belongs to pool 3. Both pools are
    // reported missing, each with an error naming the table found. smrc.mem is a proper file, and
    // smxg.mem records t_smxg.
    writeRecording("smcg.mem", u"T_smOther"_s);
    writeRecording("smjc.mem", u"T_smRC"_s);
    writePoolFile(dir.path(), *tamso::findPool(3), {{0, 100, u"1"_s, 1.0}, {1, 50, u"1"_s, 1.0}});
    writeRecording("smxg.mem", u"t_smxg"_s); // the same table to SQLite

    MemDatabase db(u"POOLS_LOAD"_s);
    const ViewTableReport report = loadPoolTables(db, dir.path());
    QVERIFY(report.dataMissing());
    QCOMPARE(report.missing, (QStringList{u"T_smCG"_s, u"T_smJC"_s}));
    // The loaded list gives the table name as the file recorded it, t_smxg, rather than T_smXG.
    QCOMPARE(report.loaded, (QStringList{u"T_smRC"_s, u"t_smxg"_s}));
    QCOMPARE(report.errors.size(), 2);
    QVERIFY2(report.errors[0].startsWith(u"smcg.mem 无法读取") &&
                 report.errors[0].contains(u"T_smOther"),
             qPrintable(report.errors[0]));
    QVERIFY2(report.errors[1].startsWith(u"smjc.mem 无法读取") &&
                 report.errors[1].contains(u"T_smRC"),
             qPrintable(report.errors[1]));
    // Only the two loaded tables exist. T_smRC was not replaced by the copy recorded in smjc.mem.
    QCOMPARE(db.tableNames(), (QStringList{u"T_smRC"_s, u"t_smxg"_s}));
    MemQuery count(&db);
    count.setSql(u"select count(*) as n from T_smRC"_s);
    count.open();
    QCOMPARE(count.fieldAsInt(u"n"), 2); // smrc.mem's own rows
}

void PoolLogicTest::missingOrDamagedFilesAreMissingData() {
    QTemporaryDir dir;
    writePoolFile(dir.path(), *tamso::findPool(1), {{0, 100, u"1"_s, 1.0}});
    // smjc.mem is a damaged file, and smxg.mem below is cut to half its size after writing. Both
    // count as missing, and neither leaves a table in the database.
    writeDamagedFile(QDir(dir.path()).filePath(u"smjc.mem"_s));
    writePoolFile(dir.path(), *tamso::findPool(3), {{0, 100, u"1"_s, 1.0}});
    // smxg.mem: a truncated table file.
    writePoolFile(dir.path(), *tamso::findPool(4), {{0, 100, u"1"_s, 1.0}});
    {
        QFile file(QDir(dir.path()).filePath(u"smxg.mem"_s));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() / 2));
    }

    MemDatabase db(u"POOLS_LOAD"_s);
    const ViewTableReport report = loadPoolTables(db, dir.path());
    QVERIFY(report.dataMissing());
    QCOMPARE(report.missing, (QStringList{u"T_smJC"_s, u"T_smXG"_s}));
    QCOMPARE(report.loaded, (QStringList{u"T_smCG"_s, u"T_smRC"_s}));
    QVERIFY(db.hasTable(u"T_smCG"));
    QVERIFY(db.hasTable(u"T_smRC"));
    QVERIFY(!db.hasTable(u"T_smJC"));
    QVERIFY(!db.hasTable(u"T_smXG"));

    // Nothing at all: every table missing; the message names pool and file.
    QTemporaryDir empty;
    MemDatabase emptyDb(u"POOLS_EMPTY"_s);
    // A folder with no pool files at all reports all four tables missing.
    QCOMPARE(loadPoolTables(emptyDb, empty.path()).missing.size(), 4);
    // The message for one pool, given a folder name, must name both the pool's caption and its
    // file.
    const QString message = poolMissingMessage(*tamso::findPool(4), u"Data"_s);
    QVERIFY2(message.contains(u"潜力选股池") && message.contains(u"smxg.mem"), qPrintable(message));
    QCOMPARE(poolDataMissingMessage(), u"无私募选股池数据，请重新下载盘后数据"_s);
}

QTEST_MAIN(PoolLogicTest)
#include "poollogic_test.moc"
