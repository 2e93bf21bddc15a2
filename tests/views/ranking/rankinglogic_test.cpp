/*
 * Tests the ranking view's logic without its widgets. Fixture rows are written to a temporary
 * folder and loaded into an in-memory database with loadRankingTables, and RankingQueries runs
 * over them. The checks cover list rows, number and date texts, colour and cell-style rules, bar
 * widths, profile blocks and splitter limits. init fixes the clock at 2012-03-05 and gives each
 * test a new folder, so results that use today are fixed. cleanup puts the clock back.
 */
#include "rankingfixtures.h"

#include "data/valueformat.h"
#include "grid/resultgrid.h"
#include "platform/memdatabase.h"
#include "views/ranking/fundprofilebuilder.h"
#include "views/ranking/fundrow.h"
#include "views/ranking/limitedsplitter.h"
#include "views/ranking/rankingcolors.h"
#include "views/ranking/rankingqueries.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tamso;
using namespace tamso::test;

namespace {

// QColor::name gives a #rrggbb string without alpha, so a failure prints two readable colours.
QString hexOf(TColor color) {
    return colorFromTColor(color).name();
}

} // namespace

class RankingLogicTest : public QObject {
    Q_OBJECT

private slots:
    // latestDataText and profileTitle both read Clock::today, and the expected texts rely on this
    // date.
    void init() {
        Clock::setToday(QDate(2012, 3, 5));
        m_dir = std::make_unique<QTemporaryDir>(); // each test writes its own files
    }
    // Resets the clock so the fixed date does not leak into code that runs after the test.
    void cleanup() { Clock::reset(); }

    void listRowsInRankingOrderWithEveryColumn();
    void amountTexts_data();
    void amountTexts();
    void latestDataDate();
    void colourRule_data();
    void colourRule();
    void cellStyleOfHeaderAndSelection();
    void barAndAmountPainted();
    void preferenceRows();
    void returnBands_data();
    void returnBands();
    void holdingObjectsAndBars_data();
    void holdingObjectsAndBars();
    void directionAndSectorTexts();
    void titleLine();
    void profileFromTables();
    void profileBlocksWithMissingTables();
    void holdingRowsResetOldObjects();
    void splitterLimit();
    void damagedTableFileIsSkipped();

private:
    // Replacing the pointer destroys the previous folder along with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Fund 0's yearly rate is made negative to check that the sign survives formatting.
void RankingLogicTest::listRowsInRankingOrderWithEveryColumn() {
    SmallDataSet data;
    data.funds[0].yearRate = -567;
    data.write(m_dir->path());
    MemDatabase db(QStringLiteral("RANKTEST"));
    // A load that returns four names means every table file was read.
    QCOMPARE(loadRankingTables(db, m_dir->path()).size(), 4);
    RankingQueries queries(&db);
    queries.prepare();
    queries.rankList.open();

    ResultGrid grid;
    grid.setColCount(kRankListColumns);
    // Row 0 is the header, so the data starts at row 1 and the grid needs one extra row.
    grid.setRowCount(queries.rankList.recordCount() + 1);
    QStringList rates;
    int r = 1;
    for (queries.rankList.first(); !queries.rankList.eof(); queries.rankList.next(), ++r) {
        const FundRow row = makeFundRow(queries.rankList.current(), r);
        writeFundRow(grid, r, row);
        rates << row.texts[2];
    }
    // Rows come in falling drift order: 1500, 800 and -20 become 15.00%, 8.00% and -0.20%.
    QCOMPARE(rates, (QStringList{QStringLiteral("15.00%"), QStringLiteral("8.00%"),
                                 QStringLiteral("-0.20%")}));
    // object are the funds' keys, ranks the positions.
    QCOMPARE(grid.object(0, 1), 0);
    // Column 0's object holds the fund id, so row 2 is fund 2 and row 3 is fund 1.
    QCOMPARE(grid.object(0, 2), 2);
    QCOMPARE(grid.object(0, 3), 1);
    QCOMPARE(grid.cell(0, 3), QStringLiteral("3"));
    const QStringList first{
        QStringLiteral("1"),      QStringLiteral("阳光进取一号"), QStringLiteral("15.00%"),
        QStringLiteral("12.34%"), QStringLiteral("2.50亿"),       QStringLiteral("-3.00%"),
        QStringLiteral("-5.67%"), QStringLiteral("35"),           QStringLiteral("21"),
        QStringLiteral("60.00%"), QStringLiteral("14个月"),       QStringLiteral("5个月")};
    for (int c = 0; c < kRankListColumns; ++c)
        QCOMPARE(grid.cell(c, 1), first[c]);
    QCOMPARE(grid.cell(4, 2), QStringLiteral("1.00亿")); // 99999999 in single precision
    QCOMPARE(grid.cell(4, 3), QStringLiteral("5.00万")); // -50000 without its sign

    queries.rankList.first();
    // The stored returns read back as qint32 values in their original order.
    const FundSummary summary = readFundSummary(queries.rankList.current());
    QCOMPARE(summary.smID, 0);
    QCOMPARE(summary.twoOptCount, QStringLiteral("35"));
    QCOMPARE(summary.returns, (std::array<qint32, 4>{3, 7, 0, 2}));
}

// Amounts of 1e8 or more are shown in 亿 and smaller ones in 万, with two decimals and no sign. For
// example, 12345 becomes 1.23万.
void RankingLogicTest::amountTexts_data() {
    QTest::addColumn<double>("curSum");
    QTest::addColumn<QString>("text");
    QTest::newRow("250 million") << 250000000.0 << QStringLiteral("2.50亿");
    QTest::newRow("12345") << 12345.0 << QStringLiteral("1.23万");
    QTest::newRow("negative") << -50000.0 << QStringLiteral("5.00万");
    QTest::newRow("exactly 1e8") << 100000000.0 << QStringLiteral("1.00亿");
    QTest::newRow("single precision") << 99999999.0 << QStringLiteral("1.00亿");
}

void RankingLogicTest::amountTexts() {
    QFETCH(double, curSum);
    QFETCH(QString, text);
    FundFixture fund;
    fund.smName = QStringLiteral("x");
    fund.curSum = curSum;
    writePhbFile(m_dir->path(), {fund});
    MemDatabase db(QStringLiteral("RANKTEST"));
    loadRankingTables(db, m_dir->path());
    RankingQueries queries(&db);
    queries.prepare();
    queries.rankList.open();
    // texts[4] is the current-capital column.
    QCOMPARE(makeFundRow(queries.rankList.current(), 1).texts[4], text);
}

void RankingLogicTest::latestDataDate() {
    // A valid date is printed as yyyy-mm-dd.
    QCOMPARE(latestDataText(20120119), QStringLiteral("最新数据日期：2012-01-19"));
    // An impossible date gives the zero date; a short number today's.
    QCOMPARE(latestDataText(20120230), QStringLiteral("最新数据日期：1899-12-30"));
    QCOMPARE(latestDataText(2012011), QStringLiteral("最新数据日期：2012-03-05"));
}

// The colour depends on both the header and the text. A zero drift counts as a rise, some columns
// keep the plain text colour even for negatives, and 所属行业 cells are coloured by the sector text.
void RankingLogicTest::colourRule_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("colour");
    // The theme colours are passed as quint32 so they fit a test data column. hexOf turns them
    // back into colours.
    const quint32 text = theme::kText;
    const quint32 rise = theme::kRise;
    const quint32 fall = theme::kFall;
    const quint32 title = theme::kTitle;
    auto row = [](const char* name, const char16_t* header, const char16_t* cell, quint32 c) {
        QTest::newRow(name) << QString::fromUtf16(header) << QString::fromUtf16(cell) << c;
    };
    row("rank", u"排名", u"3", text);
    row("fund name", u"私募名称", u"阳光-1号", title);
    row("drift positive", u"浮动盈亏", u"12.34%", rise);
    row("drift negative", u"浮动盈亏", u"-5.67%", fall);
    row("drift zero", u"浮动盈亏", u"0.00%", rise);
    row("average negative", u"平均回报率", u"-1.00%", fall);
    row("capital", u"当前资金量", u"2.50亿", text);
    row("cumulative negative stays plain", u"累计回报率", u"-3.00%", text);
    row("yearly", u"年化收益率", u"4.00%", rise);
    row("count", u"操作股票数", u"35", text);
    row("share negative stays plain", u"盈利股票占比", u"-6.00%", text);
    row("longest", u"持股最长时间", u"14个月", text);
    row("average holding", u"平均持股时间", u"5个月", fall);
    row("largest", u"最大持股", u"5", fall);
    row("code", u"股票代码", u"600000", fall);
    row("stock name", u"股票名称", u"买入王", title);
    row("row number", u"序号", u"1", text);
    row("invested", u"投入资金", u"", text);
    row("direction", u"私募动向", u"增仓", text);
    row("compared", u"对比大盘", u"-1.20%", fall);
    row("holding time", u"持股时间", u"7个月", text);
    row("sector buy", u"所属行业", u"证券买卖", rise);
    row("sector sell", u"所属行业", u"卖方", fall);
    row("sector plain", u"所属行业", u"银行", text);
}

// The check compares hex names, so only the RGB value matters.
void RankingLogicTest::colourRule() {
    QFETCH(QString, header);
    QFETCH(QString, text);
    QFETCH(quint32, colour);
    QCOMPARE(hexOf(rankingTextColor(header, text)), hexOf(colour));
}

// Header cells get the title colour with no fill. Selection changes only the background, and the
// text colour stays that of the rule.
void RankingLogicTest::cellStyleOfHeaderAndSelection() {
    const CellStyle header =
        rankingCellStyle({QStringLiteral("浮动盈亏"), QStringLiteral("浮动盈亏"), true, false});
    QVERIFY(!header.fillBackground);
    QCOMPARE(header.textColor, colorFromTColor(theme::kTitle));

    const CellStyle plain =
        rankingCellStyle({QStringLiteral("浮动盈亏"), QStringLiteral("-5.67%"), false, false});
    const CellStyle selected =
        rankingCellStyle({QStringLiteral("浮动盈亏"), QStringLiteral("-5.67%"), false, true});
    QCOMPARE(plain.background, colorFromTColor(theme::kCellBackground));
    QCOMPARE(selected.background, colorFromTColor(theme::kSelectedBackground));
    QCOMPARE(selected.textColor, plain.textColor);
    QVERIFY(!plain.rightAlign);
    // The bar column width of 120 is also what painting gives column 2 in barAndAmountPainted.
    QCOMPARE(rankingPainterOptions().barColumnWidth, 120);
}

// Column 2's object of 30 is the bar length. The large object in column 0 stands for an amount on
// the same row.
void RankingLogicTest::barAndAmountPainted() {
    ResultGrid grid;
    grid.setColCount(kHoldingColumns);
    grid.setRowCount(2);
    grid.setHeaderCommaText(recentHoldingsHeader());
    grid.setObject(0, 1, 123456789);
    grid.setObject(2, 1, 30);
    QImage image(200, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintResultCell(grid, 2, 1, QRect(0, 0, 200, 20), CellState{}, painter,
                    rankingPainterOptions());
    painter.end();
    // Painting the bar cell widens its column to the painter options' bar width.
    QCOMPARE(grid.colWidth(2), 120);
    // Pixel x=10 lies inside the 30-pixel bar. On the bottom row, x=45 and x=190 show the plain
    // cell background.
    QCOMPARE(QColor(image.pixel(10, 8)), colorFromTColor(theme::kBar)); // inside the bar
    QCOMPARE(QColor(image.pixel(45, 19)), colorFromTColor(theme::kCellBackground)); // past it
    QCOMPARE(QColor(image.pixel(190, 19)), colorFromTColor(theme::kCellBackground));
}

// Bars scale against the first count, which gets 60. The counts 6, 3 and 1 against 12 give 30, 15
// and 5. Sector -1 becomes 其他板块.
void RankingLogicTest::preferenceRows() {
    ReferenceTables tables;
    SmallDataSet::fillTables(tables);
    const auto rows = makePreferenceRows({{0, 12}, {1, 6}, {-1, 3}, {2, 1}}, tables);
    QCOMPARE(rows.size(), std::size_t(4));
    QCOMPARE(rows[0].name, QStringLiteral("银行"));
    // Preference names are cut to six characters, while sectorText keeps the whole name.
    QCOMPARE(rows[1].name, QStringLiteral("房地产开发与")); // cut to 6 characters
    QCOMPARE(rows[2].name, QStringLiteral("其他板块"));
    QCOMPARE(rows[3].name, QStringLiteral("证券买卖"));
    const int widths[4] = {60, 30, 15, 5};
    const char16_t* counts[4] = {u"12只", u"6只", u"3只", u"1只"};
    for (std::size_t i = 0; i < 4; ++i) {
        QCOMPARE(rows[i].barWidth, widths[i]);
        QCOMPARE(rows[i].countText, QString::fromUtf16(counts[i]));
    }
    // A single row and an empty input both pass through unchanged in number.
    QCOMPARE(makePreferenceRows({{0, 4}}, tables).size(), std::size_t(1));
    QCOMPARE(makePreferenceRows({}, tables).size(), std::size_t(0));
    // A first count of 0 leaves the other bars empty; a sector outside the table has no name.
    const auto zero = makePreferenceRows({{0, 0}, {99, 0}}, tables);
    QCOMPARE(zero[0].barWidth, 60);
    QCOMPARE(zero[1].barWidth, 0);
    QCOMPARE(zero[1].name, QString());
    // More than four sectors are cut to the first four.
    QCOMPARE(makePreferenceRows({{0, 9}, {0, 8}, {0, 7}, {0, 6}, {0, 5}}, tables).size(),
             std::size_t(4));
}

// Widths are scaled so the largest count gets 60, rounded to the nearest pixel. For example,
// 3/7×60 = 25.7 gives 26 and 2/7×60 = 17.1 gives 17; 256/700×60 = 21.9 gives 22.
void RankingLogicTest::returnBands_data() {
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("3 7 0 2") << QList<int>{3, 7, 0, 2} << QList<int>{26, 60, 0, 17};
    QTest::newRow("all zero") << QList<int>{0, 0, 0, 0} << QList<int>{0, 0, 0, 0};
    // Counts beyond 255 are shown and scaled as they are (not modulo 256).
    QTest::newRow("beyond 8 bits") << QList<int>{300, 700, 256, 0} << QList<int>{26, 60, 22, 0};
}

void RankingLogicTest::returnBands() {
    QFETCH(QList<int>, counts);
    QFETCH(QList<int>, widths);
    // Each band's count text is the count followed by 只.
    const auto bands = makeReturnBands({counts[0], counts[1], counts[2], counts[3]});
    for (std::size_t k = 0; k < 4; ++k) {
        QCOMPARE(bands[k].barWidth, widths[int(k)]);
        QCOMPARE(bands[k].countText, QString::number(counts[int(k)]) + QStringLiteral("只"));
    }
}

// The object is |amount| rounded half to even. The bar is amount/largest×60, rounded, and never
// below 1. For example, 250.4/1000×60 = 15.02 gives 15, 1/100×60 = 0.6 gives 1, and a zero largest
// also gives 1.
void RankingLogicTest::holdingObjectsAndBars_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("largest");
    QTest::addColumn<int>("object");
    QTest::addColumn<int>("bar");
    QTest::newRow("10.5 rounds to even") << 10.5 << 21.0 << 10 << 30;
    QTest::newRow("11.5 rounds to even") << 11.5 << 11.5 << 12 << 60;
    QTest::newRow("negative") << -250.4 << 1000.0 << 250 << 15;
    QTest::newRow("a hundredth") << 1.0 << 100.0 << 1 << 1;
    QTest::newRow("zero amount") << 0.0 << 100.0 << 0 << 1;
    QTest::newRow("largest zero") << 500.0 << 0.0 << 500 << 1;
    QTest::newRow("both zero") << 0.0 << 0.0 << 0 << 1;
    QTest::newRow("2.5 to even") << 2.5 << 1e9 << 2 << 1;
    QTest::newRow("3.5 to even") << 3.5 << 1e9 << 4 << 1;
}

void RankingLogicTest::holdingObjectsAndBars() {
    QFETCH(double, amount);
    QFETCH(double, largest);
    QFETCH(int, object);
    QFETCH(int, bar);
    QCOMPARE(holdingAmountObject(amount), object);
    QCOMPARE(holdingBarLength(amount, largest), bar);
}

void RankingLogicTest::directionAndSectorTexts() {
    // Every direction except 1 and -1 reads 不变.
    for (int direction : {0, 2, -2, 99})
        QCOMPARE(directionText(direction), QStringLiteral("不变"));
    QCOMPARE(directionText(-1), QStringLiteral("减仓"));
    QCOMPARE(directionText(1), QStringLiteral("增仓"));
    ReferenceTables tables;
    SmallDataSet::fillTables(tables);
    // Sector -1 is named 其他板块, and an index beyond the table gives an empty text.
    QCOMPARE(sectorText(tables, -1), QStringLiteral("其他板块"));
    QCOMPARE(sectorText(tables, 1), QStringLiteral("房地产开发与经营业")); // whole name
    QCOMPARE(sectorText(tables, 99), QString());
    // Amounts beyond the 32-bit object keep its largest value.
    QCOMPARE(quint32(holdingAmountObject(5e9)), 4294967295u);
    QCOMPARE(quint32(holdingAmountObject(3e9)), 3000000000u);
}

// Years and months are counted from the entry date to today, so four whole years read 4年零0个月 and
// the same day reads 0个月. An empty name leaves its two separating spaces doubled.
void RankingLogicTest::titleLine() {
    QCOMPARE(
        profileTitle(QStringLiteral("阳光进取投资管理"), QDate(2008, 3, 5), QDate(2012, 3, 5)),
        QStringLiteral("操作股票分析  阳光进取  入市时间：2008年03月05日  炒股年限：4年零0个月"));
    QCOMPARE(profileTitle(QString(), QDate(2012, 3, 5), QDate(2012, 3, 5)),
             QStringLiteral("操作股票分析    入市时间：2012年03月05日  炒股年限：0个月"));
}

// The list's first record is fund 0, which has the highest drift, so the profile is built from its
// rows in every table.
void RankingLogicTest::profileFromTables() {
    SmallDataSet data;
    data.write(m_dir->path());
    MemDatabase db(QStringLiteral("RANKTEST"));
    loadRankingTables(db, m_dir->path());
    ReferenceTables tables;
    SmallDataSet::fillTables(tables);
    RankingQueries queries(&db);
    queries.prepare();
    queries.rankList.open();
    const FundSummary fund = readFundSummary(queries.rankList.current());

    const FundProfile p = FundProfileBuilder(queries, tables).build(fund, Clock::today());
    QCOMPARE(
        p.title,
        QStringLiteral("操作股票分析  阳光进取  入市时间：2008年03月05日  炒股年限：4年零0个月"));
    QCOMPARE(p.operatedStocks, QStringLiteral("累计操作过股票35只"));
    QCOMPARE(p.averageReturn, QStringLiteral("平均投资回报率：12.34%"));
    QCOMPARE(p.totalReturn, QStringLiteral("累计投资回报率：-3.00%"));

    // Four sectors at most, most stocks first.
    QCOMPARE(p.preferenceRows.size(), std::size_t(4));
    QCOMPARE(p.preferenceRows[0].name, QStringLiteral("银行"));
    QCOMPARE(p.preferenceRows[3].name, QStringLiteral("其他板块"));
    // A count of 1 against the first count of 12 gives 60×1/12 = 5.
    QCOMPARE(p.preferenceRows[3].barWidth, 5);
    // Returns {3, 7, 0, 2} put the widest band at index 1.
    QCOMPARE(p.bands[1].barWidth, 60);

    QCOMPARE(p.recentHoldings.caption, QStringLiteral("近期持股：2只"));
    QCOMPARE(p.recentHoldings.rows.size(), std::size_t(2));
    // Recent holdings come largest amount first. The 21.0 row has codeId 0 and direction -1 (减仓),
    // drift 900 gives 9.00%, and 300 gives 3.00%. The amount column text is empty because the
    // amount is drawn as a bar.
    const HoldingRow& n1 = p.recentHoldings.rows[0];
    QCOMPARE(n1.texts, (std::array<QString, 6>{QStringLiteral("1"), QStringLiteral("浦发银行"),
                                               QString(), QStringLiteral("减仓"),
                                               QStringLiteral("9.00%"), QStringLiteral("3.00%")}));
    QCOMPARE(n1.amountObject, 21);
    QCOMPARE(n1.barLength, 60);
    // Amount 10.5 rounds to even, giving object 10, and 10.5/21×60 gives a bar of 30.
    QCOMPARE(p.recentHoldings.rows[1].amountObject, 10);
    QCOMPARE(p.recentHoldings.rows[1].barLength, 30);
    QCOMPARE(p.recentHoldings.rows[1].texts[3], QStringLiteral("增仓"));

    QCOMPARE(p.fullRecord.caption, QStringLiteral("全部作战记录：3只"));
    QCOMPARE(p.fullRecord.rows.size(), std::size_t(3));
    // Full records come back in the order -250.4, 0, 11.5. The first has codeId 1, rate 1200
    // (12.00%), holdTime 3 and sector -1 (其他板块).
    const HoldingRow& a1 = p.fullRecord.rows[0];
    QCOMPARE(a1.texts,
             (std::array<QString, 6>{QStringLiteral("1"), QStringLiteral("万科A"), QString(),
                                     QStringLiteral("12.00%"), QStringLiteral("3个月"),
                                     QStringLiteral("其他板块")}));
    QCOMPARE(a1.amountObject, 250);
    QCOMPARE(p.fullRecord.rows[1].barLength, 1); // amount 0
    // Bars scale against the largest amount, 11.5, so that row gets 60.
    QCOMPARE(p.fullRecord.rows[2].amountObject, 12);
    QCOMPARE(p.fullRecord.rows[2].barLength, 60);
    QCOMPARE(p.fullRecord.rows[2].texts[5], QStringLiteral("证券买卖"));

    // The per-fund queries are closed again and the list's query has not moved.
    QVERIFY(!queries.recentHoldings.isOpen());
    QVERIFY(!queries.fullLargest.isOpen());
    QVERIFY(!queries.preference.isOpen());
    // Building the profile leaves the list on its first record, so the view's current fund is
    // unchanged.
    QCOMPARE(queries.rankList.recNo(), 0);

    // A fund without holdings gets empty blocks.
    FundSummary other = fund;
    other.smID = 1;
    const FundProfile empty = FundProfileBuilder(queries, tables).build(other, Clock::today());
    QCOMPARE(empty.preferenceRows.size(), std::size_t(0));
    QCOMPARE(empty.recentHoldings.caption, QStringLiteral("近期持股：0只"));
    QCOMPARE(empty.fullRecord.rows.size(), std::size_t(0));
}

// Only the ranking and recent-holdings files exist. The profile still gets its title, return bands
// and recent rows, but empty preference and full-record blocks.
void RankingLogicTest::profileBlocksWithMissingTables() {
    SmallDataSet data;
    writePhbFile(m_dir->path(), data.funds);
    writeNearFile(m_dir->path(), data.nearRows);
    MemDatabase db(QStringLiteral("RANKTEST"));
    QCOMPARE(loadRankingTables(db, m_dir->path()),
             (QStringList{QStringLiteral("T_smPHB"), QStringLiteral("T_smNear")}));
    ReferenceTables tables;
    SmallDataSet::fillTables(tables);
    RankingQueries queries(&db);
    queries.prepare();
    queries.rankList.open();
    const FundProfile p = FundProfileBuilder(queries, tables)
                              .build(readFundSummary(queries.rankList.current()), Clock::today());
    QVERIFY(p.title.startsWith(QStringLiteral("操作股票分析  阳光进取")));
    QCOMPARE(p.preferenceRows.size(), std::size_t(0));
    QCOMPARE(p.bands[1].barWidth, 60);
    QCOMPARE(p.recentHoldings.rows.size(), std::size_t(2));
    QCOMPARE(p.fullRecord.caption, QStringLiteral("全部作战记录：0只"));
    QCOMPARE(p.fullRecord.rows.size(), std::size_t(0));
    // With its table absent, the full-record query is left closed.
    QVERIFY(!queries.fullRecord.isOpen());
}

// writeHoldingRows sizes the grid to one header row plus the data rows. It puts the amount in
// object column 0 and the bar in object column 2.
void RankingLogicTest::holdingRowsResetOldObjects() {
    ResultGrid grid;
    grid.setColCount(kHoldingColumns);
    HoldingRow row;
    row.amountObject = 77;
    row.barLength = 9;
    row.texts = {QStringLiteral("1"), QStringLiteral("股"), QString(),
                 QStringLiteral("a"), QStringLiteral("b"),  QStringLiteral("c")};
    writeHoldingRows(grid, {row, row, row});
    QCOMPARE(grid.rowCount(), 4);
    QCOMPARE(grid.fixedRows(), 1);
    QCOMPARE(grid.object(0, 3), 77);
    QCOMPARE(grid.object(2, 3), 9);
    QCOMPARE(grid.cell(5, 3), QStringLiteral("c"));
    writeHoldingRows(grid, {row});
    QCOMPARE(grid.rowCount(), 2);
    // Shrinking the grid clears earlier objects, so reusing the grid cannot show a stale bar.
    QCOMPARE(grid.object(0, 3), 0); // old objects cleared, so no stale bar shows again
    writeHoldingRows(grid, {});
    QCOMPARE(grid.rowCount(), 1);
    // With no rows, only the header row remains and it is no longer fixed.
    QCOMPARE(grid.fixedRows(), 0);
}

// A size is accepted only when it is strictly greater than the limit.
void RankingLogicTest::splitterLimit() {
    QVERIFY(!splitterAcceptsSize(120, 120));
    QVERIFY(splitterAcceptsSize(121, 120));
    QVERIFY(!splitterAcceptsSize(59, 60));
    QVERIFY(!splitterAcceptsSize(60, 60));
    QVERIFY(splitterAcceptsSize(61, 60));
}

// A damaged smlove.mem file is skipped. The other three tables still load, and T_smLove is never
// created.
void RankingLogicTest::damagedTableFileIsSkipped() {
    SmallDataSet data;
    data.write(m_dir->path());
    writeDamagedFile(filePath(m_dir->path(), "smlove.mem"));
    MemDatabase db(QStringLiteral("RANKTEST"));
    const QStringList loaded = loadRankingTables(db, m_dir->path());
    QCOMPARE(loaded, (QStringList{QStringLiteral("T_smPHB"), QStringLiteral("T_smNear"),
                                  QStringLiteral("T_smAll")}));
    QVERIFY(!db.hasTable(u"T_smLove"));
}

QTEST_MAIN(RankingLogicTest)
#include "rankinglogic_test.moc"
