/*
 * Checks that writeAnalysis turns an AnalysisResult, built from the raw fixture folder as of
 * 20251031, into a data folder holding exactly the files analysisFileNames lists. The first test
 * loads each .mem file into an in-memory database and counts rows with SQL, then reads names back
 * through ReferenceTables given the writer's key. The others cover a target path that is a plain
 * file, which must throw and stay untouched, and a folder of old files, which must be fully
 * replaced.
 */
#include "rawfixture.h"

#include "analysis/analysisengine.h"
#include "analysis/analysiswriter.h"
#include "data/referencetables.h"
#include "platform/analysistables.h"
#include "platform/memdatabase.h"
#include "platform/memquery.h"
#include "platform/tablefile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tamso {
namespace {

using test::RawFixture;

const QString kKey = QStringLiteral("AnalysisTestKey1");

// Each call builds a fresh fixture and discards the report, so the result depends only on the
// fixture's raw files.
AnalysisResult handMadeResult() {
    RawFixture raw;
    InputReport report;
    return analyzeRawFolder(raw.folder(), {20251031}, report);
}

// An unopenable or missing file yields an empty array, which differs from any written content.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(AnalysisWriter, WritesEveryTableAndReferenceFile) {
    QTemporaryDir dir;
    const QString data = QDir(dir.path()).filePath(QStringLiteral("Data"));
    writeAnalysis(data, handMadeResult(), kKey);
    QStringList expected = analysisFileNames();
    expected.sort();
    // Hidden entries and folders are listed too, so a leftover staging folder would make the list
    // differ from the expected names.
    EXPECT_EQ(QDir(data).entryList(
                  QDir::Files | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot, QDir::Name),
              expected);

    MemDatabase db(QStringLiteral("MEMDB"));
    // Only the .mem names are tables; the remaining names are reference files, read through
    // ReferenceTables below.
    for (const QString& name : analysisFileNames()) {
        if (name.endsWith(u".mem"))
            loadTableFile(db, QDir(data).filePath(name));
    }
    const struct {
        const char* sql;
        int rows;
    } counts[] = {
        {"select * from T_smPHB", 2},
        {"select * from T_smLove", 5},
        {"select * from T_smNear", 4},
        {"select * from T_smAll", 5},
        {"select * from T_smCG", 3},
        {"select * from T_smJC", 1},
        {"select * from T_smRC", 2},
        {"select * from T_smXG", 1},
        {"select * from T_smHist", 11},
        // The bonus-adjusted change is written: the sales of 乙 in 600001, nothing where unchanged.
        {"select * from T_smHist where ShareChange < 0 and Change in (4, 5)", 2},
        {"select * from T_smHist where ShareChange = 0 and Change = 3", 2},
        {"select * from T_smPeriod", 6},
        {"select * from sqlite_master where type='index' and tbl_name='T_smHist'", 2},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(c.sql);
        MemQuery query(QStringLiteral("MEMDB"));
        query.setSql(QString::fromLatin1(c.sql));
        query.open();
        EXPECT_EQ(query.recordCount(), c.rows);
    }
    // Descending order puts the top-ranked holder on the current row, which the field reads then
    // check.
    MemQuery rank(QStringLiteral("MEMDB"));
    rank.setSql(QStringLiteral("select * from T_smPHB order by DriftGainRate desc"));
    rank.open();
    EXPECT_EQ(rank.fieldAsText(u"smName"), u"乙资产管理有限公司");
    EXPECT_EQ(rank.fieldAsText(u"TwoOptCount"), u"2");
    EXPECT_EQ(rank.fieldAsDouble(u"CurSum"), 31015.5);

    ReferenceTables refs;
    // kKey is the same key writeAnalysis was given above.
    refs.loadMissing(data, kKey);
    EXPECT_EQ(refs.stockName(1), u"甲银行");
    EXPECT_EQ(refs.holderName(0), u"甲投资管理有限公司");
    EXPECT_EQ(refs.sectorName(0), u"半导体");
}

// A data folder that cannot be written to leaves what is there as it was.
TEST(AnalysisWriter, FailureLeavesTheFolderAsItWas) {
    QTemporaryDir dir;
    const QString data = QDir(dir.path()).filePath(QStringLiteral("Data"));
    {
        QFile file(data); // a file where the folder should be
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a folder");
    }
    // After the throw, the file keeps its bytes and nothing else appears beside it, so no staging
    // entry is left in the parent.
    EXPECT_THROW(writeAnalysis(data, handMadeResult(), kKey), std::runtime_error);
    EXPECT_EQ(fileBytes(data), "not a folder");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Data")});
}

// Writing again replaces every file and leaves no staging folder behind.
TEST(AnalysisWriter, ReplacesAnEarlierDataSet) {
    QTemporaryDir dir;
    // Here the data folder is the temporary directory itself, already holding every expected name
    // with the content "old".
    const QString data = dir.path();
    for (const QString& name : analysisFileNames()) {
        QFile file(QDir(data).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    writeAnalysis(data, handMadeResult(), kKey);
    for (const QString& name : analysisFileNames())
        EXPECT_NE(fileBytes(QDir(data).filePath(name)), "old") << name.toStdString();
    // An equal count shows no staging folder or extra file remained after the replacement.
    EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
              analysisFileNames().size());
}

} // namespace
} // namespace tamso
