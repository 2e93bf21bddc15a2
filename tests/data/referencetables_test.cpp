/*
 * Tests the fixed-size record tables. NameTable splits its bytes into whole records of the size
 * given to it, and ReferenceTables holds code, sector and holder tables whose fields are GBK text
 * ending at the first zero byte. loadMissing fills only the empty tables from key-scrambled zlib
 * files in a folder. makeCodeRecord, makeNameRecord and their FromGbk variants build records and
 * reject what does not fit. A lookup outside a table gives empty text, and codeRecord gives 16
 * zero bytes there.
 */
#include "data/datafile.h"
#include "data/referencetables.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamso;
using namespace tamso::test;

namespace {

// GBK bytes written out by hand: 浦发银行 and 平安.
const QByteArray kPuFaYinHang = QByteArray::fromHex("c6d6b7a2d2f8d0d0");
const QByteArray kPingAn = QByteArray::fromHex("c6bdb0b2");

// Builds a 16-byte code record by hand: the code from offset 2, the name from offset 8, and zeros
// everywhere else. left(16) drops anything a long name pushed past the end. For example, "600000"
// fills bytes 2 to 7, and the 8 GBK bytes of 浦发银行 fill bytes 8 to 15 exactly.
QByteArray codeRecord(const QByteArray& code, const QByteArray& name) {
    QByteArray record(16, '\0');
    record.replace(2, code.size(), code);
    record.replace(8, name.size(), name);
    return record.left(16);
}

} // namespace

TEST(NameTable, CountsWholeRecordsAndNeverReadsOutside) {
    NameTable table(50);
    EXPECT_TRUE(table.isEmpty());
    EXPECT_EQ(table.recordCount(), 0);
    EXPECT_TRUE(table.record(0).isEmpty());

    // That is 130 bytes in 50-byte records: two whole records, and the last 30 bytes make no
    // record.
    table.setData(QByteArray(50, 'A') + QByteArray(1, '\0') + QByteArray(49, 'B') +
                  QByteArray(30, 'C'));
    EXPECT_EQ(table.recordCount(), 2); // the 30 bytes after record 1 are never read
    EXPECT_EQ(table.text(0), QString(50, u'A'));
    // Record 1 begins with a zero byte, so its text ends at once even though 49 'B' bytes follow.
    EXPECT_EQ(table.text(1), QString());
    EXPECT_EQ(table.record(1).size(), 50);
    // Outside the table, both record and text give empty results rather than reading past the
    // data.
    for (int i : {-1, 2, 3, 1 << 30}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(table.record(i).isEmpty());
        EXPECT_TRUE(table.text(i).isEmpty());
    }
    table.release();
    EXPECT_TRUE(table.isEmpty());
    EXPECT_EQ(table.recordCount(), 0);
}

TEST(ReferenceTables, LooksUpNamesInGbkFields) {
    ReferenceTables tables;
    // Two 16-byte records, then 7 bytes that do not make up a third.
    tables.codes.setData(codeRecord("600000", kPuFaYinHang) + codeRecord("000001", kPingAn) +
                         QByteArray(7, '\x55'));
    // Sector record 0 is 4 GBK bytes padded with 46 zeros. Record 1 is 50 'Z' bytes with no zero,
    // so its text takes the whole field.
    QByteArray sectors = kPingAn + QByteArray(46, '\0');
    sectors += QByteArray(50, 'Z');
    tables.sectors.setData(sectors);
    // The first 6 bytes are the first three characters; the zeros after them end the name.
    tables.holders.setData(kPuFaYinHang.left(6) + QByteArray(94, '\0'));

    EXPECT_EQ(tables.codes.recordCount(), 2);
    EXPECT_EQ(tables.stockName(0), QStringLiteral("浦发银行")); // 8 bytes, no zero byte
    EXPECT_EQ(tables.stockName(1), QStringLiteral("平安"));
    EXPECT_EQ(codeRecordCode(tables.codeRecord(0)), QStringLiteral("600000"));
    EXPECT_EQ(codeRecordName(tables.codeRecord(1)), QStringLiteral("平安"));
    EXPECT_EQ(tables.sectorName(0), QStringLiteral("平安"));
    EXPECT_EQ(tables.sectorName(1), QString(50, u'Z'));
    EXPECT_EQ(tables.holderName(0), QStringLiteral("浦发银")); // 6 bytes then zeros

    for (int i : {-1, 2}) {
        SCOPED_TRACE(i);
        // Out of range, codeRecord gives a zero-filled record of full size rather than an empty
        // array, so the field readers also get empty text.
        EXPECT_EQ(tables.codeRecord(i), QByteArray(16, '\0'));
        EXPECT_TRUE(codeRecordCode(tables.codeRecord(i)).isEmpty());
        EXPECT_TRUE(codeRecordName(tables.codeRecord(i)).isEmpty());
        EXPECT_TRUE(tables.stockName(i).isEmpty());
        EXPECT_TRUE(tables.sectorName(i).isEmpty());
    }
    EXPECT_TRUE(tables.holderName(-1).isEmpty());
    EXPECT_TRUE(tables.holderName(1).isEmpty());
    // Short records never read outside what they hold.
    EXPECT_EQ(codeRecordCode(QByteArray("\0\0"
                                        "60",
                                        4)),
              QStringLiteral("60"));
    // A 4-byte record gives only the two code bytes it holds ("60"). An 8-byte record ends where
    // the name would begin, so its name is empty.
    EXPECT_TRUE(codeRecordName(QByteArray("\0\0"
                                          "600000",
                                          8))
                    .isEmpty());
}

// Both files are zlib streams scrambled with keyStream and the key. Holders already holds data, so
// loadMissing leaves that table as it is.
TEST(ReferenceTables, LoadsMissingTablesFromScrambledFiles) {
    QTemporaryDir dir;
    const QString key = QStringLiteral("0123456789abcdef");
    const QDir folder(dir.path());
    putFile(folder.filePath(QStringLiteral("code.dat")),
            keyStream(zlibCompress(codeRecord("600000", kPuFaYinHang)), key));
    putFile(folder.filePath(QStringLiteral("bkname.dat")),
            keyStream(zlibCompress(kPingAn + QByteArray(46, '\0')), key));

    ReferenceTables tables;
    tables.holders.setData(QByteArray("kept") + QByteArray(96, '\0'));
    tables.loadMissing(dir.path(), key);
    EXPECT_EQ(tables.stockName(0), QStringLiteral("浦发银行"));
    EXPECT_EQ(tables.sectorName(0), QStringLiteral("平安"));
    EXPECT_EQ(tables.holderName(0), QStringLiteral("kept")); // holds data: not reloaded

    // With the files missing, every lookup is empty and code records are zeros.
    ReferenceTables empty;
    // A folder that does not exist throws nothing here; the tables stay empty.
    empty.loadMissing(folder.filePath(QStringLiteral("nowhere")), key);
    EXPECT_TRUE(empty.codes.isEmpty());
    EXPECT_TRUE(empty.stockName(0).isEmpty());
    EXPECT_EQ(empty.codeRecord(0), QByteArray(16, '\0'));
}

// The code can have at most 6 characters ("6000001" throws), and the name at most 8 GBK bytes
// (浦发银行A needs 9). Name records are padded with zeros to their size, and a name of exactly that
// size ("x" × 100) needs no zero after it. A name record also throws when it is too long, when GBK
// cannot encode it, or when it holds a zero byte.
TEST(ReferenceTables, WritersEncodeGbkAndRejectWhatDoesNotFit) {
    const QByteArray record = makeCodeRecord(QStringLiteral("600000"), QStringLiteral("浦发银行"));
    EXPECT_EQ(record, codeRecord("600000", kPuFaYinHang));
    EXPECT_EQ(makeCodeRecord(QStringLiteral("1"), QString()), codeRecord("1", ""));
    EXPECT_EQ(makeNameRecord(QStringLiteral("平安"), 50), kPingAn + QByteArray(46, '\0'));
    EXPECT_EQ(makeNameRecord(QString(100, u'x'), 100), QByteArray(100, 'x'));

    EXPECT_THROW(makeCodeRecord(QStringLiteral("6000001"), QString()), std::invalid_argument);
    EXPECT_THROW(makeCodeRecord(QStringLiteral("600000"), QStringLiteral("浦发银行A")),
                 std::invalid_argument);
    EXPECT_THROW(makeNameRecord(QString(51, u'x'), 50), std::invalid_argument);
    EXPECT_THROW(makeNameRecord(QString::fromUtf8("smile \xF0\x9F\x98\x80"), 100),
                 std::invalid_argument);
    EXPECT_THROW(makeNameRecord(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), 100),
                 std::invalid_argument);
}

TEST(ReferenceTables, ADamagedFileKeepsTheRecordsOfTheRequestsBeforeTheFailingOne) {
    // A holder table of 32,768 bytes whose checksum is broken: the second 16384-byte request
    // fails, so records 0 to 162 (the whole ones of the first 16384 bytes) survive.
    QTemporaryDir dir;
    QByteArray content;
    // Each name becomes a 100-byte record, and the loop stops at 32,800 bytes (328 records).
    // Truncating to 32,768 leaves the last record cut short.
    for (int i = 0; content.size() < 32768; ++i)
        content += makeNameRecord(QStringLiteral("私募%1").arg(i), kHolderRecordSize);
    content.truncate(32768);
    QByteArray stream = zlibCompress(content);
    // Flipping the last byte spoils the Adler-32 checksum at the end of the zlib stream. The
    // content inflates fully, and only the check at the end fails.
    stream[stream.size() - 1] = static_cast<char>(stream[stream.size() - 1] ^ 0x55);
    const QString key = QStringLiteral("0123456789abcdef");
    putFile(QDir(dir.path()).filePath(holderFileName()), keyStream(stream, key));

    ReferenceTables tables;
    tables.loadMissing(dir.path(), key);
    // 16,384 bytes hold 163 whole 100-byte records (16,300 bytes); the 84 bytes left over make no
    // record.
    EXPECT_EQ(tables.holders.recordCount(), 163);
    EXPECT_EQ(tables.holderName(162), QStringLiteral("私募162"));
    EXPECT_EQ(tables.holderName(163), QString());
}

namespace {

// Records written from GBK bytes cut long names at a character boundary, never inside one.
TEST(ReferenceRecordsFromGbk, CutAtCharacterBoundaries) {
    const QByteArray name = QByteArray::fromHex("d2d2bfc6bcbcb9c9b7dd"); // 乙科技股份, 10 bytes
    // Seven bytes would split the fourth two-byte character, so only 6 are kept. Likewise, "AB"
    // followed by half of a character cut at 3 keeps "AB".
    EXPECT_EQ(cutGbk(name, 8).toByteArray(), name.left(8));
    EXPECT_EQ(cutGbk(name, 7).toByteArray(), name.left(6));
    EXPECT_EQ(cutGbk("AB\xd2\xd2", 3).toByteArray(), QByteArray("AB"));
    // The 10-byte name is cut to the 8 bytes of the name field, so the record holds 乙科技股.
    const QByteArray code = makeCodeRecordFromGbk("600002", name);
    ASSERT_EQ(code.size(), kCodeRecordSize);
    EXPECT_EQ(codeRecordCode(code), u"600002");
    EXPECT_EQ(codeRecordName(code), u"乙科技股");
    EXPECT_EQ(code, makeCodeRecord(QStringLiteral("600002"), QStringLiteral("乙科技股")));
    // A sector record has room for the whole 10-byte name, so nothing is cut.
    const QByteArray sector = makeNameRecordFromGbk(name, kSectorRecordSize);
    EXPECT_EQ(sector, makeNameRecord(QStringLiteral("乙科技股份"), kSectorRecordSize));
    // The five-character code "60002" throws here, even though makeCodeRecord accepted "1" above.
    EXPECT_THROW(makeCodeRecordFromGbk("60002", name), std::invalid_argument);
}

} // namespace

// A name file beyond the read limit is not silently an empty table: like any file that cannot be
// read, its error reaches the caller, which tells the user.
TEST(ReferenceTables, AFileBeyondTheReadLimitCannotBeRead) {
    QTemporaryDir dir;
    const QString key = QStringLiteral("0123456789abcdef");
    const QDir folder(dir.path());
    putFile(folder.filePath(codeFileName()),
            keyStream(zlibCompress(codeRecord("600000", kPuFaYinHang)), key));
    putFile(folder.filePath(sectorFileName()),
            keyStream(zlibCompress(kPingAn + QByteArray(46, '\0')), key));
    const QString holders = folder.filePath(holderFileName());
    {
        QFile file(holders);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte past kMaxDataFileSize is enough to refuse the file.
        ASSERT_TRUE(file.resize(kMaxDataFileSize + 1)); // sparse: no disk space taken
    }

    ReferenceTables tables;
    try {
        // The FileError names the holder file. After it is thrown, the code and sector tables
        // still hold their records and the holder table stays empty.
        tables.loadMissing(dir.path(), key);
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.fileName(), holders);
        EXPECT_NE(std::string(error.what()).find("larger than"), std::string::npos) << error.what();
    }
    EXPECT_EQ(tables.stockName(0), QStringLiteral("浦发银行"));
    EXPECT_EQ(tables.sectorName(0), QStringLiteral("平安"));
    EXPECT_TRUE(tables.holders.isEmpty());
}
