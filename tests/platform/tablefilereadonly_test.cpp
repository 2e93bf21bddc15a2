// Loading a table file reads it and nothing else: the data folder is never written to, whatever
// the file's journal mode, and a folder nobody may write to loads as well as any other.
#include "dbtestutil.h"
#include "platform/analysistables.h"
#include "platform/memdatabase.h"
#include "platform/sqlitestatement.h"
#include "platform/tablefile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tamso;
using tamso::testing::writeSqliteFile;

namespace {

// Name, size, modification time and content hash of every entry of a folder.
QStringList Listing(const QString& folder) {
    QStringList out;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile file(info.filePath());
        QByteArray hash;
        if (file.open(QIODevice::ReadOnly))
            hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        out.append(QStringLiteral("%1 %2 %3 %4")
                       .arg(info.fileName())
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch())
                       .arg(QString::fromLatin1(hash)));
    }
    return out;
}

// Runs body without the right to write to folders it does not own: as it is for an ordinary user,
// and for root in a child process that has given up its rights (root ignores permission bits).
// True when body returned true.
bool runWithoutWriteRights(const std::function<bool()>& body) {
    if (geteuid() != 0)
        return body();
    const pid_t child = fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(3);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

class TableFileReadOnly : public ::testing::Test {
protected:
    // T_smLove in a table file left in WAL mode by the tool that wrote it.
    QString writeWalFile() const {
        const QString file = m_dir.filePath(QStringLiteral("smlove.mem"));
        writeSqliteFile(file, ("pragma journal_mode=wal;" + createTableSql(kSectorPreferenceTable) +
                               ";insert into T_smLove values (1,10,3),(2,11,9),(1,12,6);")
                                  .constData());
        return file;
    }

    QTemporaryDir m_dir;
};

TEST_F(TableFileReadOnly, LoadingAWalFileLeavesTheFolderAsItWas) {
    const QString file = writeWalFile();
    const QStringList before = Listing(m_dir.path());
    ASSERT_EQ(before.size(), 1) << before.join(u'\n').toStdString();

    MemDatabase db(QStringLiteral("TEST_WAL"));
    EXPECT_EQ(loadTableFile(db, file), QStringLiteral("T_smLove"));
    SqliteStatement count(db.handle(), "select count(*) from T_smLove");
    count.step();
    EXPECT_EQ(count.columnInt64(0), 3);
    EXPECT_EQ(Listing(m_dir.path()), before);
    db.close();
    EXPECT_EQ(Listing(m_dir.path()), before);
}

TEST_F(TableFileReadOnly, LoadsFromAFolderNobodyMayWriteTo) {
    const QString file = writeWalFile();
    const QStringList before = Listing(m_dir.path());
    ASSERT_EQ(chmod(QFile::encodeName(m_dir.path()).constData(), 0555), 0);
    ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0444), 0);

    const bool loaded = runWithoutWriteRights([&] {
        try {
            MemDatabase db(QStringLiteral("TEST_READONLY"));
            if (loadTableFile(db, file) != QStringLiteral("T_smLove"))
                return false;
            SqliteStatement rows(db.handle(), "select count(*) from T_smLove");
            return rows.step() && rows.columnInt64(0) == 3;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return false;
        }
    });
    chmod(QFile::encodeName(m_dir.path()).constData(), 0700);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(Listing(m_dir.path()), before);
}

// The file alone is not the whole table while its writer's log or journal beside it holds
// changes: loading it would show an older or half-written table as if it were current.
TEST_F(TableFileReadOnly, UnfinishedChangesBesideTheFileAreRefused) {
    const QString file = writeWalFile();
    MemDatabase db(QStringLiteral("TEST_UNFINISHED"));
    for (const char* suffix : {"-wal", "-journal"}) {
        SCOPED_TRACE(suffix);
        const QString beside = file + QLatin1String(suffix);
        {
            QFile log(beside);
            ASSERT_TRUE(log.open(QIODevice::WriteOnly));
            log.write(QByteArray(4096, '\x42'));
        }
        const QStringList before = Listing(m_dir.path());
        try {
            loadTableFile(db, file);
            ADD_FAILURE() << "loaded";
        } catch (const TableFileError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("smlove.mem" + std::string(suffix)), std::string::npos)
                << message;
        }
        EXPECT_FALSE(db.hasTable(u"T_smLove"));
        EXPECT_EQ(Listing(m_dir.path()), before);
        // An empty one holds nothing: the file loads.
        ASSERT_TRUE(QFile::resize(beside, 0));
        EXPECT_EQ(loadTableFile(db, file), QStringLiteral("T_smLove"));
        execSql(db.handle(), "drop table T_smLove");
        ASSERT_TRUE(QFile::remove(beside));
    }
}

// Rows of T_smCG long enough to fill many pages, so that a writer with a small cache has to write
// some of its changes into the file before it commits.
constexpr const char* kManyPoolRows =
    "with recursive n(i) as (select 1 union all select i+1 from n where i<200) "
    "insert into T_smCG select i, i*10, printf('%.900d', i), i*1000.0, 20121231 from n;";

QByteArray firstBytes(const QString& fileName, int count) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.read(count) : QByteArray();
}

int rowCount(MemDatabase& db, const char* table) {
    SqliteStatement count(db.handle(), QByteArray("select count(*) from ") + table);
    count.step();
    return static_cast<int>(count.columnInt64(0));
}

// Another SQLite tool writing in journal_mode=PERSIST keeps its journal after every commit and
// only zeroes its header: the file is whole, and it loads without a write beside it.
TEST_F(TableFileReadOnly, AFinishedJournalBesideTheFileLoads) {
    const QString file = m_dir.filePath(QStringLiteral("smcg.mem"));
    writeSqliteFile(file, ("pragma journal_mode=persist;" + createTableSql(kHeldPoolTable) + ";" +
                           kManyPoolRows + "update T_smCG set smRate=7 where CodeID=1;")
                              .constData());
    const QString journal = file + QStringLiteral("-journal");
    ASSERT_GT(QFileInfo(journal).size(), 0);
    ASSERT_EQ(firstBytes(journal, 28), QByteArray(28, '\0'));
    const QStringList before = Listing(m_dir.path());

    MemDatabase db(QStringLiteral("TEST_PERSIST"));
    EXPECT_EQ(loadTableFile(db, file), QStringLiteral("T_smCG"));
    EXPECT_EQ(rowCount(db, "T_smCG"), 200);
    SqliteStatement changed(db.handle(), "select smRate from T_smCG where CodeID=1");
    ASSERT_TRUE(changed.step());
    EXPECT_EQ(changed.columnInt64(0), 7);
    db.close();
    EXPECT_EQ(Listing(m_dir.path()), before);
}

// A hot journal, taken with its file while the writer's transaction had already written part of
// its changes into the file: SQLite would roll the file back, so the file alone is refused.
TEST_F(TableFileReadOnly, AHotJournalBesideTheFileIsRefused) {
    QDir writerDir(m_dir.filePath(QStringLiteral("writer")));
    ASSERT_TRUE(QDir().mkpath(writerDir.path()));
    const QString source = writerDir.filePath(QStringLiteral("smcg.mem"));
    writeSqliteFile(source, ("pragma journal_mode=persist;" + createTableSql(kHeldPoolTable) + ";" +
                             kManyPoolRows)
                                .constData());
    const QString file = m_dir.filePath(QStringLiteral("smcg.mem"));
    const QString journal = file + QStringLiteral("-journal");
    {
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open(source.toUtf8().constData(), &writer), SQLITE_OK);
        const auto closeWriter = qScopeGuard([&] { sqlite3_close(writer); });
        ASSERT_EQ(sqlite3_exec(writer,
                               "pragma journal_mode=persist; pragma cache_size=2; begin; "
                               "update T_smCG set smRate=-1;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        ASSERT_TRUE(QFile::copy(source, file));
        ASSERT_TRUE(QFile::copy(source + QStringLiteral("-journal"), journal));
        sqlite3_exec(writer, "rollback", nullptr, nullptr, nullptr);
    }
    ASSERT_NE(firstBytes(journal, 1), QByteArray(1, '\0'));
    ASSERT_TRUE(writerDir.removeRecursively());
    const QStringList before = Listing(m_dir.path());

    MemDatabase db(QStringLiteral("TEST_HOT"));
    try {
        loadTableFile(db, file);
        ADD_FAILURE() << "loaded";
    } catch (const TableFileError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("unfinished changes"), std::string::npos) << message;
        EXPECT_NE(message.find("smcg.mem-journal"), std::string::npos) << message;
    }
    EXPECT_FALSE(db.hasTable(u"T_smCG"));
    EXPECT_EQ(Listing(m_dir.path()), before);
}

} // namespace
