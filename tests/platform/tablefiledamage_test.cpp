// Table files whose structure is damaged are refused at load, naming the file, and never loaded as
// data that look right.
#include "dbtestutil.h"
#include "platform/analysistables.h"
#include "platform/memdatabase.h"
#include "platform/sqlitestatement.h"
#include "platform/tablefile.h"
#include "sqlitefileimage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace tamso;
using tamso::testing::SqliteFileImage;
using tamso::testing::writeSqliteFile;

namespace {

// Runs sql and joins the first column of every row, each followed by a newline, so a one-row query
// gives its value plus a newline and a whole result compares as one string.
QString Column(MemDatabase& db, const char* sql) {
    QString out;
    SqliteStatement stmt(db.handle(), sql);
    while (stmt.step())
        out += stmt.columnText(0) + u'\n';
    return out;
}

// Each test gets a fresh temporary folder and its own database; members are destroyed in reverse
// order, so m_db goes before m_dir and its folder.
class DamagedTableFile : public ::testing::Test {
protected:
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // 4,000 operation records over many leaf pages under one interior root.
    QString writeOperationRecords(const char* name) const {
        const QString file = path(name);
        // The recursive query counts i from 0 to 3999, giving 4,000 rows; the third value i*100.0
        // sums to 100 × 3999 × 4000 / 2 = 799,800,000, the Amount total the test expects.
        writeSqliteFile(file, (createTableSql(kOperationRecordTable) +
                               ";with recursive n(i) as (select 0 union all select i+1 from n "
                               "where i<3999) insert into T_smAll select i/20, i%3000, i*100.0, "
                               "i*7-2000, i%60, i%39 from n;")
                                  .constData());
        return file;
    }

    // Three funds whose 18,000-character names each run over several overflow pages.
    QString writeLongNames(const char* name) const {
        const QString file = path(name);
        // hex(zeroblob(9000)) is 18,000 zeros, that is 9,000 pairs of "00"; each pair becomes the
        // 7 characters "fund i;", giving 63,000 characters cut to 18,000, so the three names total
        // 54,000.
        writeSqliteFile(file, (createTableSql(kFundRankTable) +
                               ";with recursive n(i) as (select 0 union all select i+1 from n "
                               "where i<2) insert into T_smPHB(smID, smName) select i, "
                               "substr(replace(hex(zeroblob(9000)), '00', 'fund ' || i || ';'), "
                               "1, 18000) from n;")
                                  .constData());
        return file;
    }

    QTemporaryDir m_dir;
    MemDatabase m_db{QStringLiteral("TEST_DAMAGE")};
};

TEST_F(DamagedTableFile, IsRefusedNamingTheFileAndLeavesTheLoadedTables) {
    loadTableFile(m_db, writeOperationRecords("good_all.mem"));
    loadTableFile(m_db, writeLongNames("good_phb.mem"));
    // One row over both tables: 4,000 + 3 rows, the Amount total and the name lengths; total()
    // skips the nulls each side adds and returns a float, hence the ".0".
    const char* const kContent = "select count(*) || ' ' || total(Amount) || ' ' || "
                                 "total(length(smName)) from (select Amount, null as smName from "
                                 "T_smAll union all select null, smName from T_smPHB)";
    const QString before = Column(m_db, kContent);
    ASSERT_EQ(before, QStringLiteral("4003 799800000.0 54000.0\n"));

    // Each case writes a good file under its own name, damages one structure in its bytes and
    // returns the path, so no case sees another case's damage.
    const struct {
        const char* what;
        std::function<QString()> make;
    } cases[] = {
        {"an interior page points twice to one child",
         [&] {
             const QString file = writeOperationRecords("duplicate_pointer.mem");
             SqliteFileImage image(file);
             const quint32 root = SqliteFileImage::rootPage(file, "T_smAll");
             const QList<qsizetype> cells = image.cells(root);
             // Cell 3 now names cell 2's child, so that child page is reached twice and the page
             // cell 3 led to is reached by no pointer.
             image.setChildOf(cells[3], image.childOf(cells[2]));
             image.save();
             return file;
         }},
        {"an overflow chain loops back",
         [&] {
             const QString file = writeLongNames("overflow_loop.mem");
             SqliteFileImage image(file);
             const quint32 root = SqliteFileImage::rootPage(file, "T_smPHB");
             const quint32 first =
                 image.leafCell(image.cells(image.leaves(root).front()).front()).firstOverflow;
             // The page after the first overflow page now names the first as its next, so
             // following the chain never reaches an end.
             image.setNextOverflow(image.nextOverflow(first), first);
             image.save();
             return file;
         }},
        {"a record header promises more than the record holds",
         [&] {
             const QString file = writeOperationRecords("record_header.mem");
             SqliteFileImage image(file);
             const QList<quint32> leaves = image.leaves(SqliteFileImage::rootPage(file, "T_smAll"));
             const qsizetype record =
                 image.leafCell(image.cells(leaves[leaves.size() / 2])[5]).record;
             // In the record format an odd serial type N of 13 or more is text of (N − 13) / 2
             // bytes: (127 − 13) / 2 = 57.
             image.setByte(image.serialType(record, 5), 0x7F); // a text of 57 bytes
             image.save();
             return file;
         }},
    };
    // A load that returns counts as a failure; one that throws TableFileError must name the
    // damaged file and say "damaged". Any other exception ends the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = c.make();
        try {
            const QString table = loadTableFile(m_db, file);
            ADD_FAILURE() << "loaded as " << table.toStdString();
        } catch (const TableFileError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(QFileInfo(file).fileName().toStdString()), std::string::npos)
                << message;
            EXPECT_NE(message.find("damaged"), std::string::npos) << message;
        }
        // Whether the load threw or not, the tables loaded before must read exactly as they did,
        // so a refused file adds and changes no rows.
        EXPECT_EQ(Column(m_db, kContent), before);
    }
}

} // namespace
