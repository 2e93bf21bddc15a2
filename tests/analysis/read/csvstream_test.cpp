/*
 * Tests CsvStream, which yields a CSV source one record at a time: a caller calls next() until it
 * returns false and, after each true, reads fieldCount(), field(i) and line() for that record. One
 * constructor takes text and another takes a file path; the second argument is the name that error
 * messages begin with. Broken quoting and unopenable files are thrown as CsvError, whose message
 * names the line. validUtf8, a free function, is checked separately against whole and damaged byte
 * sequences.
 */
#include "analysis/read/csvstream.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamso {
namespace {

using Records = std::vector<std::vector<std::string>>;

// Copies each record's fields out as strings. When lines is given, it gets each record's start
// line in step with the records, so index i of both vectors describes the same record.
Records readAll(CsvStream& csv, std::vector<qint64>* lines = nullptr) {
    Records records;
    while (csv.next()) {
        std::vector<std::string> fields;
        for (int i = 0; i < csv.fieldCount(); ++i)
            fields.emplace_back(csv.field(i));
        records.push_back(fields);
        if (lines != nullptr)
            lines->push_back(csv.line());
    }
    return records;
}

TEST(CsvStream, ReadsRfc4180Records) {
    const struct {
        std::string text;
        Records records;
        std::vector<qint64> lines;
    } cases[] = {
        {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
        {"a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}, {1, 2}},
        {"\xEF\xBB\xBF"
         "a\n\n\nb\n",
         {{"a"}, {"b"}},
         {1, 4}},
        {"\"x,y\",\"say \"\"hi\"\"\",\n", {{"x,y", "say \"hi\"", ""}}, {1}},
        {"\"two\nlines\",z\nnext\n", {{"two\nlines", "z"}, {"next"}}, {1, 3}},
        {"a\"b,c\n", {{"a\"b", "c"}}, {1}},
        {",\n", {{"", ""}}, {1}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Passing a std::string selects the constructor that reads the text itself.
        CsvStream csv(c.text, QStringLiteral("t.csv"));
        std::vector<qint64> lines;
        EXPECT_EQ(readAll(csv, &lines), c.records);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(CsvStream, RefusesBrokenQuotesNamingTheLine) {
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"a\n\"open,b\nc\n", "t.csv line 2: quoted field not closed"},
        {"a\n\"x\"y,b\n", "t.csv line 2: text after a closing quote"},
    };
    for (const auto& c : cases) {
        CsvStream csv(c.text, QStringLiteral("t.csv"));
        try {
            readAll(csv);
            // Reaching this line means broken input came through without a CsvError.
            ADD_FAILURE() << c.text;
        } catch (const CsvError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// Records that straddle the read buffer come out whole, quoted line breaks included.
TEST(CsvStream, StreamsFilesLargerThanItsBuffer) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    std::string text;
    const int rows = 400000;
    for (int i = 0; i < rows; ++i)
        text += std::to_string(i) + ",\"name\n" + std::to_string(i) + "\",12.50\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();

    // Passing a QString selects the constructor that reads the file at that path.
    CsvStream csv(path, QStringLiteral("big.csv"));
    int count = 0;
    while (csv.next()) {
        ASSERT_EQ(csv.fieldCount(), 3);
        ASSERT_EQ(csv.field(0), std::to_string(count));
        ASSERT_EQ(csv.field(1), "name\n" + std::to_string(count));
        ASSERT_EQ(csv.line(), 2 * count + 1);
        ++count;
    }
    EXPECT_EQ(count, rows);
    // A missing file is refused in the constructor itself, before any next().
    EXPECT_THROW(CsvStream(dir.filePath(QStringLiteral("none.csv")), QStringLiteral("none.csv")),
                 CsvError);
}

TEST(CsvStream, ChecksUtf8) {
    EXPECT_TRUE(validUtf8("plain"));
    // Valid multibyte text passes, while text in another encoding, a truncated sequence, an
    // overlong form and a surrogate code point all fail.
    EXPECT_TRUE(validUtf8("\xE7\xA7\x81\xE5\x8B\x9F")); // 私募
    EXPECT_FALSE(validUtf8("\xB4\xFA\xC2\xEB"));        // 代码 in GBK
    EXPECT_FALSE(validUtf8("\xE7\xA7"));                // cut short
    EXPECT_FALSE(validUtf8("\xC0\xAF"));                // overlong
    EXPECT_FALSE(validUtf8("\xED\xA0\x80"));            // a surrogate
}

} // namespace
} // namespace tamso
