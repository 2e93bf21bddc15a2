// Replacing the data folder cannot half-happen: a kill at any rename leaves the earlier data set
// for the next run, a second run stops while the first holds the folder, and leftovers go at start.
#include "../platform/filefixtures.h"
#include "rawfixture.h"

#include "analysis/analysisengine.h"
#include "analysis/analysiswriter.h"
#include "analysis/datafolderreplacement.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tamso {
namespace {

using test::putFile;
using test::treeOf;

const QString kReplacementKey = QStringLiteral("ReplacementKey01");

class DataFolderReplacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::RawFixture raw;
        InputReport report;
        m_result = analyzeRawFolder(raw.folder(), {20251031}, report);
    }

    QString data() const { return QDir(m_dir.path()).filePath(QStringLiteral("Data")); }

    // Every file of an earlier data set, each holding its own name.
    void putEarlierDataSet() const {
        for (const QString& name : analysisFileNames())
            putFile(QDir(data()).filePath(name), "earlier " + name.toUtf8());
    }

    QTemporaryDir m_dir;
    AnalysisResult m_result;
};

TEST_F(DataFolderReplacementTest, ASecondRunStopsWhileTheFirstHoldsTheFolder) {
    putEarlierDataSet();
    const auto before = treeOf(data());
    {
        DataFolderReplacement first(data());
        try {
            writeAnalysis(data(), m_result, kReplacementKey);
            ADD_FAILURE() << "the second run went ahead";
        } catch (const DataFolderBusyError& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("another run")))
                << error.what();
        }
    }
    EXPECT_EQ(treeOf(data()), before) << "the lock goes with the first run";
    writeAnalysis(data(), m_result, kReplacementKey);
    EXPECT_NE(test::fileBytes(QDir(data()).filePath(QStringLiteral("smphb.mem"))),
              "earlier smphb.mem");
}

TEST_F(DataFolderReplacementTest, LeftoversOfEarlierRunsAreRemovedAtStart) {
    putEarlierDataSet();
    const auto before = treeOf(data());
    const QStringList leftovers = {QStringLiteral(".analysis-Ab12Cd/smphb.mem"),
                                   QStringLiteral(".analysis-Ab12Cd/previous/smcg.mem"),
                                   QStringLiteral(".staging-Xy34Zw/new/smphb.mem")};
    for (const QString& leftover : leftovers)
        putFile(QDir(data()).filePath(leftover), "half a run");
    putFile(QDir(data()).filePath(QStringLiteral(".analysis-notes.txt")), "not a folder: kept");
    { DataFolderReplacement next(data()); }
    auto expected = before;
    expected.insert(QStringLiteral(".analysis-notes.txt"), "not a folder: kept");
    EXPECT_EQ(treeOf(data()), expected);
}

#ifdef Q_OS_UNIX
// Writes the data set in a child process that is killed right after the commit's stopAfter-th
// rename; with stopAfter 0, while the files are being written, before the commit.
int writeAndKill(const QString& data, const AnalysisResult& result, int stopAfter) {
    const pid_t child = fork();
    if (child == 0) {
        DataFolderReplacement output(data);
        if (stopAfter == 0) {
            putFile(output.stage(QStringLiteral("smphb.mem")), "half written");
            std::raise(SIGKILL);
        }
        int renames = 0;
        output.setAfterRenameHook([&] {
            if (++renames == stopAfter)
                std::raise(SIGKILL);
        });
        writeAnalysis(output, result, kReplacementKey);
        _exit(3); // not reached when the kill came
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

TEST_F(DataFolderReplacementTest, AKillAtAnyRenameLeavesTheEarlierDataSetForTheNextRun) {
    putEarlierDataSet();
    const auto before = treeOf(data());
    // Each of the files is moved aside and the new one moved in.
    const int renames = 2 * int(analysisFileNames().size());
    for (int stopAfter = 0; stopAfter <= renames; ++stopAfter) {
        SCOPED_TRACE(stopAfter);
        ASSERT_EQ(writeAndKill(data(), m_result, stopAfter), SIGKILL);
        EXPECT_NE(treeOf(data()), before) << "the kill left something behind to clean up";
        // The next run starts by putting the folder back; it then holds it as it was.
        { DataFolderReplacement next(data()); }
        EXPECT_EQ(treeOf(data()), before);
    }
    // A run that is not killed replaces every file, and leaves nothing else behind.
    writeAnalysis(data(), m_result, kReplacementKey);
    const auto after = treeOf(data());
    QStringList names = analysisFileNames();
    names.sort();
    EXPECT_EQ(after.keys(), names);
    for (const QString& name : analysisFileNames())
        EXPECT_NE(after.value(name), "earlier " + name.toUtf8()) << name.toStdString();
}

// A run killed after the commit is done leaves the new data set, which the next run keeps.
TEST_F(DataFolderReplacementTest, AKillAfterTheCommitKeepsTheNewDataSet) {
    putEarlierDataSet();
    const pid_t child = fork();
    if (child == 0) {
        {
            DataFolderReplacement output(data());
            writeAnalysis(output, m_result, kReplacementKey);
            std::raise(SIGKILL); // still holding the lock
        }
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    { DataFolderReplacement next(data()); }
    const auto after = treeOf(data());
    QStringList names = analysisFileNames();
    names.sort();
    EXPECT_EQ(after.keys(), names) << "the dead run's lock is stale and removed";
    for (const QString& name : analysisFileNames())
        EXPECT_NE(after.value(name), "earlier " + name.toUtf8()) << name.toStdString();
}
#endif

} // namespace
} // namespace tamso
