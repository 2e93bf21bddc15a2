// Inflated results beyond the readers' limits fail like damaged data, files beyond them like
// unreadable ones, fast, and never make a reader hold more than the limit.
#include "data/datafile.h"
#include "data/jsonfile.h"
#include "data/readlimits.h"
#include "data/wholefile.h"

#include "../logcapture.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamso;
using namespace tamso::test;

namespace {

// A zlib stream of mebibytes MiB of zero bytes, about a thousand times smaller than that, made
// fast: each MiB is compressed on its own (a full flush resets the compressor), so every MiB
// after the first compresses to the same bytes. The stream has no end and inflates as data cut
// short.
QByteArray zeroBomb(int mebibytes) {
    const QByteArray zeros(1 << 20, '\0');
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    const auto compressMiB = [&] {
        QByteArray out(1 << 16, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        z.avail_in = static_cast<uInt>(zeros.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FULL_FLUSH);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    QByteArray bomb = compressMiB(); // with the zlib header
    const QByteArray repeat = compressMiB();
    deflateEnd(&z);
    for (int i = 2; i < mebibytes; ++i)
        bomb += repeat;
    return bomb + (mebibytes > 1 ? repeat : QByteArray());
}

TEST(ReadLimits, InflationStopsAtTheLimitLikeADamagedStream) {
    constexpr int kLimitMiB = static_cast<int>(kMaxInflatedSize >> 20);
    const QByteArray bomb = zeroBomb(kLimitMiB + 1);
    ASSERT_LT(bomb.size(), kMaxInflatedSize / 500);
    QByteArray destination;
    EXPECT_FALSE(inflateStream(bomb, destination));
    // The request that would pass the limit fails and loses its bytes, as after damage.
    EXPECT_EQ(destination.size(), kMaxInflatedSize);
    EXPECT_EQ(destination.count('\0'), kMaxInflatedSize);

    // Exactly the limit is no error.
    QByteArray whole;
    EXPECT_TRUE(inflateStream(zeroBomb(kLimitMiB), whole));
    EXPECT_EQ(whole.size(), kMaxInflatedSize);
}

TEST(ReadLimits, ALimitCountsInWholeBlocks) {
    const QByteArray content = noise(40000);
    const QByteArray stream = zlibCompress(content);
    const struct {
        qsizetype limit;
        bool ok;
        qsizetype kept;
    } cases[] = {
        {49152, true, 40000},  {40000, false, 32768}, {32768, false, 32768},
        {16384, false, 16384}, {0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        QByteArray destination = "kept:";
        const InflateResult result = inflateData(stream, destination, c.limit);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(destination, "kept:" + content.left(c.kept));
        if (!c.ok) {
            EXPECT_TRUE(result.reason.contains(u"more than")) << result.reason.toStdString();
        }
    }
}

TEST(ReadLimits, AnOversizedFileCannotBeReadAndLeavesNothingHeld) {
    QTemporaryDir dir;
    const QString big = QDir(dir.path()).filePath(QStringLiteral("code.dat"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kMaxDataFileSize + 1)); // sparse: no disk space taken
    }
    for (bool inflate : {true, false}) {
        SCOPED_TRACE(inflate);
        QByteArray destination = "as it was";
        EXPECT_THROW(loadDataFile(destination, big, inflate, QString()), FileTooLargeError);
        EXPECT_EQ(destination, "as it was");
    }
    // The JSON reader falls back to an empty object, with the reason in the log.
    LogCapture log;
    EXPECT_EQ(readJsonFile(big, false, QString()), nlohmann::ordered_json::object());
    EXPECT_TRUE(log.hasWarning(u"tamso.data", u"larger than")) << log.dump();
    EXPECT_THROW(readWholeFile(big), FileError);
}

TEST(ReadLimits, WholeFileReadsStopOneBytePastTheLimit) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("f.bin"));
    putFile(file, noise(4097));
    EXPECT_EQ(readWholeFile(file, 4097), noise(4097));
    try {
        readWholeFile(file, 4096);
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.fileName(), file);
        EXPECT_NE(std::string(error.what()).find("larger than 4096 bytes"), std::string::npos)
            << error.what();
    }
    // A device without a size of its own ends only at the limit.
    EXPECT_THROW(readWholeFile(QStringLiteral("/dev/zero"), 1 << 20), FileError);
}

} // namespace
