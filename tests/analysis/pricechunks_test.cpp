// prices.csv read in parts on several threads: where the parts are cut, and that any number of
// parts gives exactly what one reading gives (sums, as-of days, skipped rows and their lines).
#include "rawfixture.h"

#include "analysis/csvstream.h"
#include "analysis/pricechunks.h"
#include "analysis/rawmarket.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tamso {
namespace {

using test::kAsOf;
using test::RawFixture;

// Data rows of stocks 600001, 600002, … with the given numbers of rows, 21 bytes each, after a
// 23-byte header.
std::string pricesOfStocks(const std::vector<int>& rowsPerStock) {
    std::string text = "code,date,close,factor\n";
    for (std::size_t s = 0; s < rowsPerStock.size(); ++s) {
        for (int d = 0; d < rowsPerStock[s]; ++d)
            text += "60000" + std::to_string(s + 1) + ",202501" + (d < 9 ? "0" : "") +
                    std::to_string(d + 1) + ",10,1\n";
    }
    return text;
}

QString writePricesFile(const QTemporaryDir& dir, const std::string& text) {
    const QString path = dir.filePath(QStringLiteral("prices.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// The byte offset of the first data row (after the header line) numbered row from 0.
qint64 rowOffset(const std::string& text, int row) {
    std::size_t at = text.find('\n') + 1;
    for (int r = 0; r < row; ++r)
        at = text.find('\n', at) + 1;
    return static_cast<qint64>(at);
}

// A cut lands on the first line after the part's nominal end whose stock differs from that of
// the line there; stocks bigger than a part leave fewer cuts.
TEST(PriceChunks, CutsWhereTheStockChanges) {
    const struct {
        const char* name;
        std::string text;
        int codeColumn;
        int parts;
        std::vector<int> cutRows; // data rows, from 0, that start a part
    } cases[] = {
        // 315 data bytes: the middle (byte 157) is in row 7, so the line after it is row 8 of
        // stock 600002, which ends before row 10.
        {"a stock spanning the cut point", pricesOfStocks({5, 5, 5}), 0, 2, {10}},
        // Thirds at bytes 105 and 210 start rows 5 and 10, the first rows of stocks 2 and 3: each
        // cut goes to the end of the stock its line starts.
        {"nominal ends on stock starts", pricesOfStocks({5, 5, 5}), 0, 3, {10}},
        {"a stock bigger than a part", pricesOfStocks({10, 2}), 0, 4, {10}},
        {"many small stocks", pricesOfStocks({2, 2, 2, 2, 2, 2}), 0, 3, {6, 10}},
        {"one stock", pricesOfStocks({12}), 0, 4, {}},
        {"a file smaller than a part per row", pricesOfStocks({1, 1, 1}), 0, 8, {2}},
        {"a file of only its header", pricesOfStocks({}), 0, 4, {}},
        {"one part", pricesOfStocks({5, 5, 5}), 0, 1, {}},
        // The first third ends on row 2, whose code comes again with blanks in rows 3 and 4.
        {"the code in another column, blanks around it",
         "date,code\n1,600001\n2,600001\n3,600002\n4, 600002\n5,600002 \n6,600003\n",
         1,
         3,
         {5}},
        {"CRLF line ends", "code,date\r\n1,a\r\n1,b\r\n1,c\r\n2,a\r\n2,b\r\n2,c\r\n", 0, 3, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = writePricesFile(dir, c.text);
        std::vector<qint64> expected;
        for (const int row : c.cutRows)
            expected.push_back(rowOffset(c.text, row));
        EXPECT_EQ(priceChunkCuts(path, c.codeColumn, rowOffset(c.text, 0), c.parts), expected);
    }
}

// The parts of a file read one after the other give its records, and each part's lines and
// offsets continue where the part before it ended.
TEST(PriceChunks, PartsOfAFileReadAsTheWhole) {
    const std::string text = "h\r\n\"a\nb\",1\n\nc,2\nd,3\n";
    QTemporaryDir dir;
    const QString path = writePricesFile(dir, text);
    const qint64 second = static_cast<qint64>(text.find("c,2")) - 1; // the blank line
    CsvStream first(path, QStringLiteral("t"), 3, second, 2);
    ASSERT_TRUE(first.next());
    EXPECT_EQ(first.field(0), "a\nb");
    EXPECT_EQ(first.line(), 2);
    EXPECT_FALSE(first.next());
    EXPECT_EQ(first.offset(), second);
    EXPECT_EQ(first.nextLine(), 4);
    CsvStream rest(path, QStringLiteral("t"), second, -1, 4);
    ASSERT_TRUE(rest.next());
    EXPECT_EQ(rest.field(0), "c");
    EXPECT_EQ(rest.line(), 5);
    ASSERT_TRUE(rest.next());
    EXPECT_EQ(rest.line(), 6);
    EXPECT_FALSE(rest.next());
    EXPECT_EQ(rest.offset(), static_cast<qint64>(text.size()));
}

void expectSameMarket(const RawMarket& a, const RawMarket& b) {
    EXPECT_EQ(a.pricesAsOf, b.pricesAsOf);
    ASSERT_EQ(a.priceSummaries.size(), b.priceSummaries.size());
    for (std::size_t s = 0; s < a.priceSummaries.size(); ++s) {
        const StockPriceSummary& x = a.priceSummaries[s];
        const StockPriceSummary& y = b.priceSummaries[s];
        EXPECT_EQ(x.firstDate, y.firstDate) << s;
        EXPECT_EQ(x.atAsOf.date, y.atAsOf.date) << s;
        EXPECT_EQ(x.atAsOf.close, y.atAsOf.close) << s;
        EXPECT_EQ(x.atAsOf.q, y.atAsOf.q) << s;
        EXPECT_EQ(x.atAsOf.p, y.atAsOf.p) << s;
        ASSERT_EQ(x.quarterEnd - x.quarterBegin, y.quarterEnd - y.quarterBegin) << s;
        for (std::size_t i = 0; i < x.quarterEnd - x.quarterBegin; ++i) {
            const QuarterPrices& p = a.quarters[x.quarterBegin + i];
            const QuarterPrices& q = b.quarters[y.quarterBegin + i];
            EXPECT_EQ(p.quarter, q.quarter);
            EXPECT_EQ(p.days, q.days);
            EXPECT_EQ(p.sumQ, q.sumQ); // bit for bit: the days add in the same order
            EXPECT_EQ(p.sumP, q.sumP);
            EXPECT_EQ(p.lastClose, q.lastClose);
            EXPECT_EQ(p.lastQ, q.lastQ);
            EXPECT_EQ(p.lastP, q.lastP);
        }
    }
    EXPECT_EQ(a.quarters.size(), b.quarters.size());
    EXPECT_EQ(a.holders.size(), b.holders.size());
    // The daily prices of the follower backtest, on the index's days.
    for (std::size_t s = 0; s < a.priceSummaries.size(); ++s) {
        const StockPriceSummary& x = a.priceSummaries[s];
        const StockPriceSummary& y = b.priceSummaries[s];
        EXPECT_EQ(x.dailyFirstDay, y.dailyFirstDay) << s;
        ASSERT_EQ(x.dailyCount, y.dailyCount) << s;
        for (std::size_t i = 0; i < x.dailyCount; ++i)
            EXPECT_EQ(a.dailyReturnPrices[x.dailyPart][x.dailyBegin + i],
                      b.dailyReturnPrices[y.dailyPart][y.dailyBegin + i])
                << s;
    }
}

// What reading raw gives: the market, or the message it fails with.
struct Reading {
    RawMarket market;
    InputReport report;
    std::string failure;
};

Reading readWithParts(const RawFixture& raw, int asOf, int parts) {
    Reading reading;
    try {
        reading.market = readRawMarket(raw.folder(), reading.report, asOf, parts);
    } catch (const AnalysisInputError& error) {
        reading.failure = error.what();
    }
    return reading;
}

// Any number of parts reads prices.csv as one reading does: the parts' sums join in file order,
// a bad row keeps its line, and a stock met in two parts (or a quoted line break where a part was
// cut) sends the file to the reading that keeps every day, as a stock in two stretches always
// did. Each case runs with the as-of date given and with it taken from holders.csv.
TEST(PriceChunks, AnyNumberOfPartsReadsAsOne) {
    const QByteArray firstOfStock3 = "000003,20250401,8,1\n";
    const struct {
        const char* name;
        QByteArray from; // replaced in prices.csv by to; "=": the file becomes to
        QByteArray to;
        const char* place; // a place the report must name, or nullptr
        int cutParts = 0;  // with this many parts,
        QByteArray cutAt;  // a part starts on this line
    } cases[] = {
        {"the fixture as it is", "", "", nullptr, 0, ""},
        // Line 16: the first line of another code after the middle of the file.
        {"a bad row at a cut", firstOfStock3, "000003,20250231,8,1\n" + firstOfStock3,
         "prices.csv:16", 2, "000003,20250231,8,1\n"},
        {"bad rows in every part", "600001,20250331,12,1\n",
         "600001,20250331,12,1\nx,1,1,1\n600002,2025,1,1\n", "prices.csv:4", 0, ""},
        {"a stock in two parts", "600001,20251031,12,1\n", "", nullptr, 0, ""},
        // A bad row of three lines at the start of a stock; a part cut after its first line
        // break would read what follows as rows of their own, the first a good one.
        {"a quoted line break", firstOfStock3,
         "000003,20250331,\"2\n000003,20250330,8,1\n2\",\"1\"\n" + firstOfStock3, "prices.csv:16",
         40, "2\",\"1\"\n"},
        {"a repeated day", "600002,20250630,24,1\n", "600002,20250630,24,1\n600002,20250630,24,1\n",
         nullptr, 0, ""},
        {"days out of order", "000003,20250630,8,1\n000003,20250701,9,1\n",
         "000003,20250701,9,1\n000003,20250630,8,1\n", nullptr, 0, ""},
        {"only the header", "=", "代码,日期,收盘,复权因子\n", nullptr, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawFixture raw;
        if (QByteArray(c.name) == "a stock in two parts")
            raw.write(QStringLiteral("prices.csv"),
                      raw.read(QStringLiteral("prices.csv")).replace(c.from, c.to) + c.from);
        else if (!c.from.isEmpty())
            raw.edit(QStringLiteral("prices.csv"), c.from, c.to);
        if (c.cutParts > 0) {
            const QByteArray bytes = raw.read(QStringLiteral("prices.csv"));
            const std::vector<qint64> cuts = priceChunkCuts(raw.path(QStringLiteral("prices.csv")),
                                                            0, bytes.indexOf('\n') + 1, c.cutParts);
            EXPECT_NE(std::find(cuts.begin(), cuts.end(), bytes.indexOf(c.cutAt)), cuts.end());
        }
        for (const int asOf : {kAsOf, 0}) {
            const Reading one = readWithParts(raw, asOf, 1);
            if (c.place != nullptr) {
                EXPECT_TRUE(
                    one.report.summaryLines().join(u'\n').contains(QString::fromLatin1(c.place)))
                    << one.report.summaryLines().join(u'\n').toStdString();
            }
            for (const int parts : {2, 3, 5, 11, 40}) {
                SCOPED_TRACE(parts);
                const Reading many = readWithParts(raw, asOf, parts);
                EXPECT_EQ(many.failure, one.failure);
                EXPECT_EQ(many.report.summaryLines(), one.report.summaryLines());
                expectSameMarket(many.market, one.market);
            }
        }
    }
}

} // namespace
} // namespace tamso
