// tamso-pack analyze: the summary on success; on input it cannot use, one clear line, exit 1 and
// the data folder exactly as it was.
#include "../analysis/rawfixture.h"
#include "packprocess.h"

#include "platform/analysistables.h"
#include "platform/memdatabase.h"
#include "platform/memquery.h"
#include "platform/tablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tamso {
namespace {

using test::RawFixture;
using namespace Qt::Literals::StringLiterals;

// Passed with --key on every analyze run of these tests.
const QString kKey = u"AnalyzeCliKey123"_s;

// Each test gets a fresh temporary directory. The "Data" folder inside it exists only once
// fillPrevious or a run creates it.
class AnalyzeCli : public ::testing::Test {
protected:
    QString data() const { return QDir(m_dir.path()).filePath(u"Data"_s); }

    // A data folder holding an earlier data set, one file of it marked.
    void fillPrevious() const {
        // The file's content "previous" is what every failed run must leave byte for byte
        // unchanged.
        QDir().mkpath(data());
        QFile file(QDir(data()).filePath(u"smphb.mem"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("previous");
    }
    // Hidden entries are listed too, so a lock file or a dot-folder left by a run shows up in
    // comparisons.
    QStringList dataEntries() const {
        return QDir(data()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // A fixed --as-of date keeps the summary's "as of" line and the DataTime field predictable;
    // extra arguments go after it.
    PackRun analyze(const RawFixture& raw, const QStringList& extra = {}) const {
        return pack(QStringList{u"analyze"_s, raw.folder(), data(), u"--key"_s, kKey, u"--as-of"_s,
                                u"20251031"_s} +
                    extra);
    }

    QTemporaryDir m_dir;
};

TEST_F(AnalyzeCli, WritesTheDataSetAndPrintsTheSummary) {
    RawFixture raw;
    fillPrevious();
    const PackRun run = analyze(raw);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString out = QString::fromUtf8(run.out);
    for (const char* line :
         {"holders.csv: 24 rows read, 20 used", "prices.csv: 19 rows read, 19 used",
          "rows skipped: 4", "report date not a quarter end: 1 (holders.csv:6)",
          "duplicate row: 1 (holders.csv:5)", "no price by the report date: 1 (holders.csv:22)",
          "as of 20251031: 2 managers, 3 stocks, 5 records"}) {
        EXPECT_TRUE(out.contains(QString::fromUtf8(line))) << line << "\n" << out.toStdString();
    }
    // After success the folder holds exactly the three .dat files plus the file of every table in
    // the three lists. smphb.mem is among them, and reading it back below shows it was rewritten.
    QStringList files = dataEntries();
    files.sort();
    QStringList expected = {u"code.dat"_s, u"bkname.dat"_s, u"gdname.dat"_s};
    for (const AnalysisTable& table : kAnalysisTables)
        expected << QString::fromLatin1(table.fileName);
    for (const AnalysisTable& table : kHistoryTables)
        expected << QString::fromLatin1(table.fileName);
    for (const AnalysisTable& table : kFollowTables)
        expected << QString::fromLatin1(table.fileName);
    expected.sort();
    EXPECT_EQ(files, expected);

    MemDatabase db(u"MEMDB"_s);
    loadTableFile(db, QDir(data()).filePath(u"smphb.mem"_s));
    MemQuery query(u"MEMDB"_s);
    // Sorting by DriftGainRate descending makes the first record the one with the highest value.
    query.setSql(u"select * from T_smPHB order by DriftGainRate desc"_s);
    query.open();
    ASSERT_EQ(query.recordCount(), 2);
    EXPECT_EQ(query.fieldAsText(u"smName"), u"乙资产管理有限公司");
    EXPECT_EQ(query.fieldAsInt(u"DriftGainRate"), 5500);
    EXPECT_EQ(query.fieldAsInt(u"DataTime"), 20251031);
}

TEST_F(AnalyzeCli, UnusableInputLeavesTheDataFolderAsItWas) {
    const struct {
        const char* file;
        // The cases rely on RawFixture::edit to remove the file for an empty from, replace its
        // whole content for "=", and otherwise replace the text from by to.
        QByteArray from; // empty: remove the file; "=": replace the file by to
        QByteArray to;
        const char* message;
    } cases[] = {
        {"index.csv", "", "", "index.csv is missing"},
        {"holders.csv", ",公告日,", ",发布日,", "holders.csv has no column \"公告日\""},
        {"holders.csv", "=", "", "holders.csv is empty"},
        {"stocks.csv", "=", "\xb4\xfa\xc2\xeb,\xc3\xfb\xb3\xc6,\xd0\xd0\xd2\xb5\n",
         "stocks.csv is not UTF-8 text"},
        {"holders.csv", "=",
         "代码,报告期,公告日,股东名称,股东性质,持股数,占流通股比例\n"
         "600009,20250331,20250420,某私募,私募基金,100,1\n",
         "holders.csv has no usable row"},
    };
    // Each case starts from a fresh fixture and a fresh previous data set, so one case's failure
    // cannot hide another's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        RawFixture raw;
        raw.edit(QString::fromLatin1(c.file), c.from, c.to);
        fillPrevious();
        const PackRun run = analyze(raw);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        // The error must be exactly one line on stderr.
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        // Only smphb.mem remains: no new table, no staging folder and no lock file are left
        // behind.
        EXPECT_EQ(dataEntries(), QStringList{u"smphb.mem"_s});
        QFile previous(QDir(data()).filePath(u"smphb.mem"_s));
        ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
        EXPECT_EQ(previous.readAll(), "previous");
    }
    // A data folder that did not exist is not created by a failed run.
    QDir(data()).removeRecursively();
    RawFixture raw;
    raw.remove(u"prices.csv"_s);
    EXPECT_EQ(analyze(raw).exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(data()));
}

// Two runs into one data folder cannot mix their files: while one holds the folder (the lock the
// updater takes too), another stops before reading anything and changes nothing.
TEST_F(AnalyzeCli, ASecondRunStopsWhileTheDataFolderIsHeld) {
    RawFixture raw;
    fillPrevious();
    {
        QLockFile held(QDir(data()).filePath(u".update-lock"_s));
        // tryLock(0) returns at once. The lock file then shows in the listing below, and smphb.mem
        // must be untouched.
        ASSERT_TRUE(held.tryLock(0));
        const PackRun run = analyze(raw);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("is being replaced by another run")) << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_EQ(dataEntries(), (QStringList{u".update-lock"_s, u"smphb.mem"_s}));
    }
    // Leaving the block releases the lock, so the same run now succeeds.
    EXPECT_EQ(analyze(raw).exitCode, 0);
}

// What an interrupted run left (its staging folders, the older writer's ".analysis-" folders) is
// removed at the start of the next run.
TEST_F(AnalyzeCli, LeftoversOfInterruptedRunsAreRemoved) {
    RawFixture raw;
    fillPrevious();
    // Leftovers of both prefixes, nested at different depths, to show that whole folders are
    // removed.
    for (const QString& leftover :
         {u".analysis-Ab12Cd/previous/smphb.mem"_s, u".analysis-Ef34Gh/smcg.mem"_s,
          u".staging-Ij56Kl/new/small.mem"_s}) {
        QDir().mkpath(QFileInfo(QDir(data()).filePath(leftover)).absolutePath());
        QFile file(QDir(data()).filePath(leftover));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("half a run");
    }
    ASSERT_EQ(analyze(raw).exitCode, 0);
    // Fifteen entries and no name beginning with '.' show that the leftover folders and the lock
    // file are all gone.
    EXPECT_EQ(dataEntries().size(), 15) << dataEntries().join(u' ').toStdString();
    EXPECT_TRUE(dataEntries().filter(QRegularExpression(u"^\\."_s)).isEmpty())
        << dataEntries().join(u' ').toStdString();
}

// "No usable row" comes with the rows read and the reasons they were skipped.
TEST_F(AnalyzeCli, NoUsableRowPrintsTheReasons) {
    RawFixture raw;
    raw.write(u"index.csv"_s, "日期,收盘\n2025-01-02,1000\n2025-03-31,1100\n2025-04-01,1100\n"
                              "2025-06-30,1200\n");
    const PackRun run = analyze(raw);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("index.csv has no usable row")) << run.err.toStdString();
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    const QString out = QString::fromUtf8(run.out);
    for (const char* line :
         {"index.csv: 4 rows read, 0 used",
          "not a date that exists (YYYYMMDD): 4 (index.csv:2, index.csv:3, index.csv:4, ...)"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(line))) << line << "\n" << out.toStdString();
}

TEST_F(AnalyzeCli, BadRowsAreNamedInTheSummary) {
    RawFixture raw;
    raw.replace(u"prices.csv"_s, "600001,20250102,10,1", "600001,20250102,ten,1");
    raw.replace(u"prices.csv"_s, "600001,20250401,12,1", "600001,20250431,12,1");
    raw.replace(u"holders.csv"_s, "600001,20250930,20251020,张三", "600007,20250930,20251020,张三");
    const PackRun run = analyze(raw);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString out = QString::fromUtf8(run.out);
    for (const char* line :
         {"not a number: 1 (prices.csv:2)", "not a date that exists (YYYYMMDD): 1 (prices.csv:4)",
          "unknown stock code: 1 (holders.csv:14)"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(line))) << line << "\n" << out.toStdString();
}

TEST_F(AnalyzeCli, UsageErrors) {
    RawFixture raw;
    // Missing arguments, an impossible or non-date --as-of, --until, and the four --follow-cost
    // values shown must each exit 2 with usage text.
    const QStringList cases[] = {
        {u"analyze"_s},
        {u"analyze"_s, raw.folder()},
        {u"analyze"_s, raw.folder(), data(), u"--as-of"_s, u"20250231"_s},
        {u"analyze"_s, raw.folder(), data(), u"--as-of"_s, u"soon"_s},
        {u"analyze"_s, raw.folder(), data(), u"--until"_s, u"20250101"_s},
        {u"analyze"_s, raw.folder(), data(), u"--follow-cost"_s, u"-0.001"_s},
        {u"analyze"_s, raw.folder(), data(), u"--follow-cost"_s, u"0.5"_s},
        {u"analyze"_s, raw.folder(), data(), u"--follow-cost"_s, u"nan"_s},
        {u"analyze"_s, raw.folder(), data(), u"--follow-cost"_s, u"1%"_s},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const PackRun run = pack(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains("usage:"));
    }
    // No usage error may create the data folder.
    EXPECT_FALSE(QFileInfo::exists(data()));
}

} // namespace
} // namespace tamso
