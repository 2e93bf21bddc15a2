/*
 * Tests readJsonFile, which takes a path, an inflate flag and a key, and gives an ordered JSON
 * value. Passing cases show that an empty key skips unscrambling and that false skips inflating.
 * Each test writes its input through the fixture's file() helper into a temporary folder and
 * compares dump() output, which keeps member order. The tests also cover the empty object returned
 * for unusable content, too-deep nesting and unreadable paths, and the null that parseJsonBytes
 * gives when nesting is too deep.
 */
#include "data/datafile.h"
#include "data/jsonfile.h"
#include "data/readlimits.h"

#include "testfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamso;
using namespace tamso::test;

namespace {

// Puts the FF FE byte order mark first, then the low byte and the high byte of each UTF-16 code
// unit. For example, '{' (0x007B) becomes 7B 00.
QByteArray utf16le(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

class ReadJsonFileTest : public ::testing::Test {
protected:
    // The counter gives each call a new name (f1.json, f2.json, …), so cases in one test never
    // overwrite one another's files.
    QString file(const QByteArray& bytes) {
        const QString name = QDir(m_dir.path()).filePath(QStringLiteral("f%1.json").arg(++m_count));
        putFile(name, bytes);
        return name;
    }
    QTemporaryDir m_dir;
    int m_count = 0;
};

} // namespace

// Only an object or an array comes back as itself; anything else, and any parse failure, gives {}.
TEST_F(ReadJsonFileTest, ReturnsOnlyObjectsAndArrays) {
    struct Case {
        QByteArray stored;
        std::string expected;
    };
    const Case cases[] = {
        {"123", "{}"},
        {"[1,2]", "[1,2]"},
        {"{\"a\":{\"b\":[true,null,1.5]}}", "{\"a\":{\"b\":[true,null,1.5]}}"},
        {"\"text\"", "{}"},
        {"null", "{}"},
        {"", "{}"},
        {"not json", "{}"},
        {"[1,2", "{}"},
        // Whatever follows the first complete value is ignored.
        {"{\"a\":1} trailing words", "{\"a\":1}"},
        {"[1,2]]]", "[1,2]"},
        {"  /* note */ {\"z\":1,\"a\":2}", "{\"z\":1,\"a\":2}"},
        // No code-page conversion: each byte is the character of that code.
        {"[\"caf\xE9\"]", "[\"caf\xC3\xA9\"]"},
        // A repeated member keeps its first place and takes the last value.
        {"{\"a\":1,\"b\":2,\"a\":[3]}", "{\"a\":[3],\"b\":2}"},
        // Containers inside containers, and every kind of number.
        {"[[],{},[{}],{\"x\":{\"y\":[[1]]}},-7,18446744073709551615,1e2,0.5]",
         "[[],{},[{}],{\"x\":{\"y\":[[1]]}},-7,18446744073709551615,100.0,0.5]"},
        {"{\"a\":[1,{\"b\":[true,false,null]}],\"c\":\"\\u4e2d\"}",
         "{\"a\":[1,{\"b\":[true,false,null]}],\"c\":\"\xE4\xB8\xAD\"}"},
        {"{\"a\":1,}", "{}"},
        {"[1,2,]", "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(readJsonFile(file(c.stored), false, QString()).dump(), c.expected);
    }
}

TEST_F(ReadJsonFileTest, ReadsUtf16WithByteOrderMark) {
    const QString text = QStringLiteral("{\"名称\":\"浦发银行\",\"n\":[1]}");
    // The dump is UTF-8, so it matches the text only if the FF FE mark made the reader decode
    // UTF-16.
    EXPECT_EQ(readJsonFile(file(utf16le(text)), false, QString()).dump(), text.toStdString());
}

TEST_F(ReadJsonFileTest, UnscramblesAndInflates) {
    const QByteArray json = "{\"list\":[1,2,3],\"name\":\"x\"}";
    EXPECT_EQ(readJsonFile(file(keyStream(zlibCompress(json), kKey)), true, kKey).dump(),
              json.toStdString());
    // The key is applied without inflating, and on the next line inflating is done with an empty
    // key.
    EXPECT_EQ(readJsonFile(file(keyStream(json, kKey)), false, kKey).dump(), json.toStdString());
    EXPECT_EQ(readJsonFile(file(zlibCompress(json)), true, QString()).dump(), json.toStdString());
    // A wrong key inflates nothing.
    EXPECT_EQ(
        readJsonFile(file(keyStream(zlibCompress(json), kKey)), true, QStringLiteral("k")).dump(),
        "{}");
}

TEST_F(ReadJsonFileTest, NestingDeeperThanTheLimitIsRefused) {
    // For example, arrays(2) is "[[]]".
    const auto arrays = [](int levels) {
        return QByteArray(levels, '[') + QByteArray(levels, ']');
    };
    const auto objects = [](int levels) {
        // For example, objects(2) is {"a":{"a":1}}, which has two levels of object around the 1.
        return QByteArray("{\"a\":").repeated(levels) + "1" + QByteArray(levels, '}');
    };
    EXPECT_EQ(readJsonFile(file(arrays(kMaxNestingDepth)), false, QString()).dump(),
              arrays(kMaxNestingDepth).toStdString());
    EXPECT_EQ(readJsonFile(file(objects(kMaxNestingDepth)), false, QString()).dump(),
              objects(kMaxNestingDepth).toStdString());
    for (int levels : {kMaxNestingDepth + 1, 50000}) {
        SCOPED_TRACE(levels);
        EXPECT_EQ(readJsonFile(file(arrays(levels)), false, QString()).dump(), "{}");
        EXPECT_EQ(readJsonFile(file(objects(levels)), false, QString()).dump(), "{}");
        // A depth past the limit gives null from parseJsonBytes, while readJsonFile gives {}.
        EXPECT_TRUE(parseJsonBytes(arrays(levels)).is_null());
    }
}

TEST_F(ReadJsonFileTest, FailuresGiveAnEmptyObject) {
    const QString dir = m_dir.path();
    EXPECT_EQ(readJsonFile(QDir(dir).filePath(QStringLiteral("missing.json")), false, QString()),
              nlohmann::ordered_json::object());
    // A folder exists but cannot be read: no exception leaves the reader.
    EXPECT_EQ(readJsonFile(dir, true, kKey), nlohmann::ordered_json::object());
}
