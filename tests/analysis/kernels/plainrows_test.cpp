#include "analysis/kernels/plainholderrow.h"
#include "analysis/kernels/plainpricerow.h"
#include "analysis/read/csvstream.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace tamso {
namespace {

// A market of two stocks: 600001 and 000002.
std::vector<int> twoStocks() {
    std::vector<int> codes(1000000, -1);
    codes[600001] = 0;
    codes[2] = 1;
    return codes;
}

double fromChars(std::string_view text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A row the one-pass reader takes gives what the field checks give; any row it is unsure of is
// left to them, good or bad.
TEST(PlainPriceRow, TakesPlainGoodRowsAndLeavesTheRest) {
    const std::vector<int> codes = twoStocks();
    const struct {
        const char* record;
        std::optional<PriceRowValues> taken;
    } cases[] = {
        {"600001,20250102,7.23,13.8524", PriceRowValues{0, 20250102, 7.23, 13.8524}},
        {"000002,20240229,12,1", PriceRowValues{1, 20240229, 12, 1}},
        {"000002,20240229,.5,5.", PriceRowValues{1, 20240229, 0.5, 5}},
        {"000002,20240229,99999999999999.9,0.00000000000001", // 15 digits
         PriceRowValues{1, 20240229, fromChars("99999999999999.9"), fromChars("0.00000000000001")}},
        {"600001,20250102,7,1,more,fields", PriceRowValues{0, 20250102, 7, 1}},
        // The checks skip these, or read them their own way.
        {"600003,20250102,7,1", std::nullopt}, // unknown code
        {"60001,20250102,7,1", std::nullopt},  // five digits
        {"600001,20250229,7,1", std::nullopt}, // no such day
        {"600001,2025012,7,1", std::nullopt},  // seven digits
        {"600001,20250102,0,1", std::nullopt}, // not above 0
        {"600001,20250102,0.00,1", std::nullopt},
        {"600001,20250102,-7,1", std::nullopt},               // a sign
        {"600001,20250102,7e1,1", std::nullopt},              // an exponent
        {"600001,20250102,1234567890123456,1", std::nullopt}, // 16 digits
        {"600001,20250102,999999999999999.9,1", std::nullopt},
        {"600001,20250102,.,1", std::nullopt},
        {"600001,20250102,7,", std::nullopt},   // empty field
        {"600001,20250102,7", std::nullopt},    // a column missing
        {" 600001,20250102,7,1", std::nullopt}, // blanks: trimmed by the checks
        {"600001,20250102 ,7,1", std::nullopt},
        {"600001,20250102,7,1 ", std::nullopt},
        {"600001,20250102,7.2.3,1", std::nullopt},
    };
    const PlainPriceRowReader reader({0, 1, 2, 3}, codes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        PriceRowMemory memory;
        PriceRowValues row;
        const std::string line = std::string(c.record) + "\n";
        const std::size_t taken = reader.readLine(line + "600001,", memory, row);
        ASSERT_EQ(taken, c.taken ? line.size() : 0);
        if (taken == 0)
            continue;
        EXPECT_EQ(row.stock, c.taken->stock);
        EXPECT_EQ(row.date, c.taken->date);
        EXPECT_EQ(row.close, c.taken->close);
        EXPECT_EQ(row.factor, c.taken->factor);
    }
}

// Columns in another order, with ones the reader passes over; what the rows before left to reuse
// does not change what a row reads; a line is only taken whole, with its line feed.
TEST(PlainPriceRow, FindsColumnsAnywhereAndTakesWholeLinesOnly) {
    const std::vector<int> codes = twoStocks();
    const PlainPriceRowReader reader({3, 0, 4, 1}, codes); // code, date, close, factor
    PriceRowMemory memory;
    PriceRowValues row;
    const auto read = [&](std::string_view bytes) { return reader.readLine(bytes, memory, row); };
    ASSERT_EQ(read("20250102,2.5,anything at all,600001,10.25\n"), 42U);
    EXPECT_EQ(row.stock, 0);
    EXPECT_EQ(row.date, 20250102);
    EXPECT_EQ(row.close, 10.25);
    EXPECT_EQ(row.factor, 2.5);
    ASSERT_EQ(read("20250131,2.5,,600001,10.5\r\nnext"), 27U);
    EXPECT_EQ(row.date, 20250131);
    EXPECT_EQ(read("20250132,2.5,,600001,10.5\n"), 0U);             // same month, no such day
    ASSERT_EQ(read("20250103,2.50,,000002,11,volume,\"x\"\n"), 0U); // a quote after the columns
    ASSERT_EQ(read("20250103,2.50,,000002,11,volume,more\n"), 37U);
    EXPECT_EQ(row.stock, 1);
    EXPECT_EQ(row.factor, 2.5);
    EXPECT_EQ(read("20250103,2.5,\"a,b\",000002,11\n"), 0U);
    EXPECT_EQ(read("20250103,2.5,,000002,11"), 0U); // cut off by the buffer's end
    EXPECT_EQ(read("20250103,2.5,,000002,11\r"), 0U);
    EXPECT_EQ(read("20250103,2.5,,000002,11\rx\n"), 0U);
    EXPECT_EQ(read("20250103,2.5,,000002\n,11\n"), 0U);
    EXPECT_EQ(read("\n"), 0U);
}

// The same for holder rows: names and natures are handed over as they stand, to be looked up.
TEST(PlainHolderRow, TakesPlainGoodRowsAndLeavesTheRest) {
    const std::vector<int> codes = twoStocks();
    const struct {
        const char* record;
        bool taken;
        const char* name = "";
        const char* nature = "";
        double shares = 0;
        double percent = 0;
    } cases[] = {
        {"600001,20241231,20250320,甲私募-一号,私募基金,1200000,1.23", true, "甲私募-一号",
         "私募基金", 1200000, 1.23},
        {"000002,20240930,20241030,乙,,5,0", true, "乙", "", 5, 0}, // an empty nature is one
        {"000002,20240930,20241030,乙,,5,0,增加,\"x\"", false},     // a quote after the columns
        {"000002,20240930,20241030,乙,,5,0,增加", true, "乙", "", 5, 0},
        {"000002,20240931,20241030,乙,,5,0", false}, // no such day
        {"000002,20240930,2024103,乙,,5,0", false},
        {"600003,20240930,20241030,乙,,5,0", false},  // unknown code
        {"000002,20240930,20241030,,,5,0", false},    // no name
        {"000002,20240930,20241030, 乙,,5,0", false}, // blanks the checks trim
        {"000002,20240930,20241030,乙,\t,5,0", false},
        {"000002,20240930,20241030,乙,,0,0", false},  // no shares
        {"000002,20240930,20241030,乙,,5,-1", false}, // a sign
        {"000002,20240930,20241030,\"乙,丙\",,5,0", false},
        {"000002,20240930,20241030,乙,,5", false}, // a column missing
    };
    const PlainHolderRowReader reader({0, 1, 2, 3, 4, 5, 6}, codes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        HolderRowMemory memory;
        HolderRowFields row;
        const std::string line = std::string(c.record) + "\r\n";
        const std::size_t taken = reader.readLine(line, memory, row);
        ASSERT_EQ(taken, c.taken ? line.size() : 0);
        if (taken == 0)
            continue;
        EXPECT_EQ(row.stock, c.record[0] == '6' ? 0 : 1);
        EXPECT_EQ(row.period, std::stoi(std::string(c.record + 7, 8)));
        EXPECT_EQ(row.announced, std::stoi(std::string(c.record + 16, 8)));
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.nature, c.nature);
        EXPECT_EQ(row.shares, c.shares);
        EXPECT_EQ(row.percent, c.percent);
    }
}

// The buffer's unread bytes end where the records of a part end; a line read from them moves the
// stream on, line numbers too.
TEST(PlainPriceRow, CsvStreamHandsOutItsUnreadLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("h\nab\ncd\n\"e\nf\"\ngh\nij\n");
    file.close();
    CsvStream csv(path, QStringLiteral("p.csv"), 2, 14, 2); // "ab" to the quoted record
    EXPECT_TRUE(csv.unreadBytes().empty());                 // nothing read yet
    ASSERT_TRUE(csv.next());
    EXPECT_EQ(csv.field(0), "ab");
    EXPECT_EQ(csv.unreadBytes(), "cd\n\"e\nf\"\n");
    csv.skipLine(3);
    EXPECT_EQ(csv.line(), 3);
    EXPECT_EQ(csv.offset(), 8);
    ASSERT_TRUE(csv.next());
    EXPECT_EQ(csv.field(0), "e\nf");
    EXPECT_EQ(csv.line(), 4);
    EXPECT_TRUE(csv.unreadBytes().empty()); // "gh" starts at the range's end
    EXPECT_FALSE(csv.next());
}

} // namespace
} // namespace tamso
