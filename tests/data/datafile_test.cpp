/*
 * Tests the data-file loading chain. unscrambleStream XORs bytes in place with a key;
 * inflateStream appends whatever zlib can inflate from a stream and reports whether it finished
 * cleanly; loadDataFile reads a file, unscrambles it and, when asked, inflates it into a
 * destination. Helpers from testfiles.h build the inputs: keyStream is the reference scrambler and
 * packDataFile the writer. A missing file leaves the destination as it was, damage gives the
 * output kept before it, and an unreadable file throws a FileError.
 */
#include "data/datafile.h"

#include "testfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamso;
using namespace tamso::test;

namespace {

// Repetitive text with non-ASCII characters, so the compressed stream spans many output blocks and
// carries multibyte UTF-8.
QByteArray textContent(int lines) {
    QByteArray content;
    for (int i = 0; i < lines; ++i)
        content += "line " + QByteArray::number(i) + " of the content, 浦发银行\n";
    return content;
}

} // namespace

TEST(unscrambleStream, ChangesOnlyTheFirstTwoBytesOfEachGroup) {
    // Group 15 uses key character 15 ('f'), group 16 wraps to character 0 ('0').
    QByteArray bytes(70, '\0');
    unscrambleStream(bytes, kKey);
    ASSERT_EQ(bytes.size(), 70);
    // g reaches 17, the short last group, which is why the checks on later bytes are guarded by
    // the size.
    for (int g = 0; g < 18; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(bytes[4 * g], kKey[g % 16].toLatin1());
        if (4 * g + 1 < bytes.size()) {
            EXPECT_EQ(bytes[4 * g + 1], '\0'); // high byte of an ASCII key character
        }
        if (4 * g + 3 < bytes.size()) {
            EXPECT_EQ(bytes[4 * g + 2], '\0');
            EXPECT_EQ(bytes[4 * g + 3], '\0');
        }
    }
    EXPECT_EQ(bytes[60], 'f');
    EXPECT_EQ(bytes[64], '0');
    EXPECT_EQ(bytes[68], '1');
}

TEST(unscrambleStream, UsesTheWholeCodeUnitAndHandlesShortLastGroups) {
    const QString key = QStringLiteral("中A"); // U+4E2D: low byte 0x2D, high byte 0x4E
    QByteArray six = QByteArray::fromHex("112233445566");
    unscrambleStream(six, key);
    // Worked: 0x11 XOR 0x2D gives 0x3C and 0x22 XOR 0x4E gives 0x6C. The second group uses 'A'
    // (0x41, 0x00), so 0x55 becomes 0x14 and 0x66 stays. Bytes 2 and 3 of each group are
    // untouched.
    EXPECT_EQ(six.toHex(), QByteArray("3c6c33441466"));

    QByteArray five = QByteArray::fromHex("1122334455");
    unscrambleStream(five, key);
    EXPECT_EQ(five.toHex(), QByteArray("3c6c334414"));

    QByteArray one = QByteArray::fromHex("ff");
    unscrambleStream(one, key);
    // A one-byte group gets only the low key byte: 0xFF XOR 0x2D gives 0xD2.
    EXPECT_EQ(one.toHex(), QByteArray("d2"));
}

TEST(unscrambleStream, IsItsOwnInverseAndMatchesThePlainKeyStream) {
    const QByteArray original = noise(1003);
    QByteArray bytes = original;
    unscrambleStream(bytes, kKey);
    EXPECT_EQ(bytes, keyStream(original, kKey));
    EXPECT_NE(bytes, original);
    unscrambleStream(bytes, kKey);
    EXPECT_EQ(bytes, original);

    QByteArray untouched = original;
    // An empty key leaves the bytes as they are.
    unscrambleStream(untouched, QString());
    EXPECT_EQ(untouched, original);
}

TEST(inflateStream, InflatesWholeStreamsAndAppends) {
    const QByteArray content = textContent(20000); // many 16384-byte blocks
    QByteArray destination = "kept:";
    // The inflated bytes are appended after the existing "kept:" rather than replacing it.
    EXPECT_TRUE(inflateStream(zlibCompress(content), destination));
    EXPECT_EQ(destination, "kept:" + content);

    QByteArray empty;
    // An empty compressed stream succeeds and adds nothing.
    EXPECT_TRUE(inflateStream(zlibCompress(QByteArray()), empty));
    EXPECT_TRUE(empty.isEmpty());
}

TEST(inflateStream, IgnoresBytesAfterTheStream) {
    const QByteArray content = textContent(500);
    QByteArray destination;
    EXPECT_TRUE(inflateStream(zlibCompress(content) + "trailing garbage \x01\x02", destination));
    EXPECT_EQ(destination, content);
}

TEST(inflateStream, DataCutShortGiveTheInflatedPrefixAndSuccess) {
    const QByteArray content = noise(100000);
    const QByteArray stream = zlibCompress(content);
    // Cuts at half, near the end, at zero and at one byte all report success with a proper prefix
    // of the content. Half the stream yields over 40000 of the 100000 bytes.
    for (qsizetype cut : {stream.size() / 2, stream.size() - 10, qsizetype(0), qsizetype(1)}) {
        SCOPED_TRACE(cut);
        QByteArray destination;
        EXPECT_TRUE(inflateStream(stream.left(cut), destination));
        EXPECT_LT(destination.size(), content.size());
        EXPECT_EQ(destination, content.left(destination.size()));
        if (cut == stream.size() / 2) {
            EXPECT_GT(destination.size(), 40000);
        }
    }
}

TEST(inflateStream, AWrongKeyInflatesNothing) {
    // Scrambled with one key, unscrambled with another: the header is wrong, nothing comes out.
    QByteArray wrong = packDataFile(noise(100000), kKey, true);
    // A different key leaves a wrong zlib header, so inflateStream returns false and leaves the
    // destination untouched.
    unscrambleStream(wrong, QStringLiteral("X123456789abcdef"));
    QByteArray none = "before";
    EXPECT_FALSE(inflateStream(wrong, none));
    EXPECT_EQ(none, "before");
}

namespace {

// What a reader that asks zlib for 16384 bytes per request keeps: the bytes of every request that
// ended without an error; the request in which zlib reports one loses all of its bytes.
QByteArray keptByBlockReader(const QByteArray& stream) {
    z_stream z{};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = static_cast<uInt>(stream.size());
    if (inflateInit(&z) != Z_OK)
        return {};
    QByteArray kept;
    QByteArray block(16384, '\0');
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(block.data());
        z.avail_out = static_cast<uInt>(block.size());
        int status = Z_OK;
        // Fills one block until it is full or inflate stops returning Z_OK.
        while (z.avail_out > 0 && status == Z_OK)
            status = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR only means no progress was possible, so it ends the block without counting
        // as an error. Any other error breaks before the block's bytes are kept.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            break;
        const qsizetype got = block.size() - z.avail_out;
        kept += block.left(got);
        // A block with no output, or one that ended at the stream's end, is the last.
        if (got == 0 || status != Z_OK)
            break;
    }
    inflateEnd(&z);
    return kept;
}

// The stream of content with its Adler-32 checksum broken: zlib reports the error only after
// inflating all of the content.
QByteArray withBadChecksum(const QByteArray& content) {
    QByteArray stream = zlibCompress(content);
    // Flipping bits in the last byte breaks the Adler-32 trailer, which zlib checks only after all
    // the data.
    stream[stream.size() - 1] = static_cast<char>(stream[stream.size() - 1] ^ 0x55);
    return stream;
}

} // namespace

TEST(inflateStream, AnErrorLosesTheWholeRequestItFailsIn) {
    // The request that inflates the last byte of the content is the failing one, also when that
    // byte ends a block exactly.
    const struct {
        qsizetype contentSize;
        qsizetype kept;
    } cases[] = {
        {16383, 0},     {16384, 0},     {16385, 16384},      {32767, 16384},
        {32768, 16384}, {32769, 32768}, {100000, 6 * 16384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentSize);
        const QByteArray content = noise(c.contentSize);
        QByteArray destination = "kept:";
        EXPECT_FALSE(inflateStream(withBadChecksum(content), destination));
        EXPECT_EQ(destination, "kept:" + content.left(c.kept));
        // The reference reader must keep exactly the same bytes from the same input.
        EXPECT_EQ(keptByBlockReader(withBadChecksum(content)), content.left(c.kept));
    }
}

TEST(inflateStream, DamageAnywhereKeepsWhatTheBlockReaderKeeps) {
    // Text compresses into codes whose damage zlib finds at many different output positions.
    QByteArray content;
    for (int i = 0; content.size() < 200000; ++i)
        content += "record " + QByteArray::number(i * 7919 % 100003) + " of the holder table\n";
    const QByteArray stream = zlibCompress(content, Z_DEFAULT_COMPRESSION);
    int failures = 0;
    // About 97 evenly spaced damage points, starting past the two-byte zlib header.
    for (qsizetype at = 2; at < stream.size(); at += stream.size() / 97) {
        SCOPED_TRACE(at);
        QByteArray damaged = stream;
        damaged[at] = static_cast<char>(damaged[at] ^ 0xA5);
        QByteArray destination;
        const bool ok = inflateStream(damaged, destination);
        failures += ok ? 0 : 1;
        if (!ok) {
            // On failure the kept output is a whole number of 16384-byte requests.
            EXPECT_EQ(destination.size() % 16384, 0);
        }
        EXPECT_EQ(destination, keptByBlockReader(damaged));
    }
    // Over 50 of the damaged streams must fail, so the comparison exercises the error path and not
    // only clean streams.
    EXPECT_GT(failures, 50);
}

class LoadDataFileTest : public ::testing::Test {
protected:
    // Each test gets its own scratch folder, removed with the fixture.
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(LoadDataFileTest, ReadsFilesWrittenByZlibAndThePlainKeyStream) {
    const QByteArray content = textContent(3000);
    // zlib output passed through the reference key stream loads back with inflation on.
    putFile(path(QStringLiteral("a.dat")), keyStream(zlibCompress(content), kKey));
    QByteArray destination;
    loadDataFile(destination, path(QStringLiteral("a.dat")), true, kKey);
    EXPECT_EQ(destination, content);

    // The writer's output reads back, with and without key and compression.
    for (bool compress : {true, false}) {
        for (const QString& key : {kKey, QString()}) {
            SCOPED_TRACE(compress);
            putFile(path(QStringLiteral("b.dat")), packDataFile(content, key, compress));
            QByteArray loaded;
            // The file is loaded with the same key and compression flag it was packed with.
            loadDataFile(loaded, path(QStringLiteral("b.dat")), compress, key);
            EXPECT_EQ(loaded, content);
        }
    }
    // An empty key skips the transformation: a plain zlib file loads as it is.
    putFile(path(QStringLiteral("c.dat")), zlibCompress(content));
    QByteArray plain;
    loadDataFile(plain, path(QStringLiteral("c.dat")), true, QString());
    EXPECT_EQ(plain, content);
}

TEST_F(LoadDataFileTest, WithoutInflationReplacesTheDestination) {
    const QByteArray stored = noise(37);
    putFile(path(QStringLiteral("raw.dat")), stored);
    QByteArray destination = "old content";
    // Without inflation the stored bytes are only unscrambled, and they replace the old content
    // instead of being appended.
    loadDataFile(destination, path(QStringLiteral("raw.dat")), false, kKey);
    EXPECT_EQ(destination, keyStream(stored, kKey));
}

TEST_F(LoadDataFileTest, MissingFileLeavesTheDestinationAndDamageIsSilent) {
    QByteArray destination = "as it was";
    loadDataFile(destination, path(QStringLiteral("missing.dat")), true, kKey);
    EXPECT_EQ(destination, "as it was");

    putFile(path(QStringLiteral("wrongkey.dat")), packDataFile(noise(5000), kKey, true));
    QByteArray damaged;
    // The wrong key "k" spoils the stream: nothing is thrown and nothing is inflated.
    EXPECT_NO_THROW(
        loadDataFile(damaged, path(QStringLiteral("wrongkey.dat")), true, QStringLiteral("k")));
    EXPECT_TRUE(damaged.isEmpty());
}

TEST_F(LoadDataFileTest, UnreadableFileThrowsAFileErrorNamingIt) {
    const QString folder = path(QStringLiteral("folder.dat"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QByteArray destination;
    try {
        // A folder at the path cannot be read as a file, so FileError is thrown with the path in
        // its message.
        loadDataFile(destination, folder, true, kKey);
        FAIL() << "no FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.fileName(), folder);
        EXPECT_NE(std::string(error.what()).find(folder.toStdString()), std::string::npos);
    }
}
