// Runs the built tamso-pack's table, query and demo commands and checks what they write with the
// client's own loader, queries and reference tables.
#include "data/referencetables.h"
#include "platform/analysistables.h"
#include "platform/memdatabase.h"
#include "platform/memquery.h"
#include "platform/tablefile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "packprocess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace tamso;
using tamso::test::fileBytes;
using tamso::test::putFile;
using namespace Qt::Literals::StringLiterals;

namespace {

// A key different from the other tests' key. The demo writes with it and loadMissing reads with
// it, so the two must match.
const QString kKey = u"Zyxwvutsrqponmlk"_s;

// The values of one column of a query, as text.
QStringList values(MemQuery& query, QStringView field) {
    // The walk starts at first(), so an earlier cursor position does not matter; the query is left
    // at eof.
    QStringList out;
    for (query.first(); !query.eof(); query.next())
        out.append(query.fieldAsText(field));
    return out;
}

class PackDbCli : public ::testing::Test {
protected:
    // Each test gets its own temporary folder, and path() joins a name onto it.
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(PackDbCli, TableBuildsTypedColumnsAndIndexesThatQueryPrints) {
    // The CSV starts with a UTF-8 BOM, and some header names carry :int, :text or :real. In
    // untyped columns the values decide: CodeID holds only integers, while Amount holds 1500.5 and
    // 2e3 and so stores reals. Empty cells become null except in the :text column, where they stay
    // empty text.
    putFile(path(u"t.csv"_s), "\xEF\xBB\xBF"
                              "smID:int,CodeID,Amount,smName,Note:text,Rate:real\r\n"
                              "1,600001,1500.5,\"上海甲,乙\",007,3\r\n"
                              "2,2,,北京\tX,,\n"
                              "3,-7,2e3,\"say \"\"hi\"\"\",x,-1.5\n");
    // --index is given in both the separate and the = form; each one adds an index named after the
    // table and the column.
    const PackRun run = pack({u"table"_s, path(u"t.csv"_s), path(u"t.mem"_s), u"--name"_s,
                              u"T_smNear"_s, u"--index"_s, u"smID"_s, u"--index=CodeID"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    MemDatabase db(u"PACKDB_TABLE"_s);
    // loadTableFile returns the table name stored in the file, which must be the --name given to
    // the tool.
    ASSERT_EQ(loadTableFile(db, path(u"t.mem"_s)), u"T_smNear"_s);
    MemQuery query(&db);
    query.setSql(u"select typeof(smID) || typeof(CodeID) || typeof(Amount) || typeof(smName) || "
                 u"typeof(Note) || typeof(Rate) as t from T_smNear"_s);
    query.open();
    // Row 2 shows the empty-cell rule: Amount and Rate are null, while the empty Note is still
    // text. Rate 3 is stored as real because the column is typed real.
    EXPECT_EQ(values(query, u"t"),
              (QStringList{u"integerintegerrealtexttextreal"_s, u"integerintegernulltexttextnull"_s,
                           u"integerintegerrealtexttextreal"_s}));
    query.close();
    // The indexes are read from the SQLite schema, ordered by name.
    query.setSql(u"select name from sqlite_schema where type='index' order by name"_s);
    query.open();
    EXPECT_EQ(values(query, u"name"), (QStringList{u"T_smNear_CodeID"_s, u"T_smNear_smID"_s}));

    // query takes a folder, loads the table files in it and prints tab-separated rows with a
    // header.
    const PackRun printed =
        pack({u"query"_s, m_dir.path(), u"select smID, Amount, smName, Note from T_smNear"_s});
    ASSERT_EQ(printed.exitCode, 0) << printed.err.toStdString();
    // A null prints as nothing, 2e3 prints as 2000.0, the text 007 keeps its leading zeros, and a
    // tab inside a value prints as a backslash and t, so it cannot break the columns.
    EXPECT_EQ(QString::fromUtf8(printed.out), u"smID\tAmount\tsmName\tNote\n"
                                              u"1\t1500.5\t上海甲,乙\t007\n"
                                              u"2\t\t北京\\tX\t\n"
                                              u"3\t2000.0\tsay \"hi\"\tx\n"_s);
}

TEST_F(PackDbCli, FailuresAreOneLineAndLeaveNoFile) {
    putFile(path(u"good.csv"_s), "a:int,b\n1,x\n");
    putFile(path(u"ragged.csv"_s), "a,b\n1,2\n3\n");
    putFile(path(u"badint.csv"_s), "a:int,b\n1,2\nx1,3\n");
    putFile(path(u"quote.csv"_s), "a,b\n\"1,2\n");
    putFile(path(u"dup.csv"_s), "a,A:int\n1,2\n");
    // This existing out.mem has to survive every failing table run below.
    putFile(path(u"out.mem"_s), "previous");
    QDir(m_dir.path()).mkdir(u"data"_s);
    // A folder whose only table file is 4096 bytes of 'x', so a query on it must fail and name
    // that file.
    putFile(path(u"data/bad.mem"_s), QByteArray(4096, 'x'));
    QDir(m_dir.path()).mkdir(u"ok"_s);
    // A valid table T in ok/ for the query cases to run against.
    ASSERT_EQ(
        pack({u"table"_s, path(u"good.csv"_s), path(u"ok/t.mem"_s), u"--name"_s, u"T"_s}).exitCode,
        0);

    const QString out = path(u"out.mem"_s);
    const struct {
        QStringList arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        {{u"table"_s, path(u"ragged.csv"_s), out, u"--name"_s, u"T"_s}, 1, "line 3"},
        {{u"table"_s, path(u"badint.csv"_s), out, u"--name"_s, u"T"_s}, 1, "not an integer"},
        {{u"table"_s, path(u"quote.csv"_s), out, u"--name"_s, u"T"_s}, 1, "quote.csv"},
        {{u"table"_s, path(u"dup.csv"_s), out, u"--name"_s, u"T"_s}, 1, "twice"},
        {{u"table"_s, path(u"good.csv"_s), out, u"--name"_s, u"T"_s, u"--index"_s, u"c"_s},
         1,
         "no column \"c\""},
        {{u"table"_s, path(u"good.csv"_s), out, u"--name"_s, u"sqlite_x"_s}, 1, "sqlite_x"},
        {{u"table"_s, path(u"none.csv"_s), out, u"--name"_s, u"T"_s}, 1, "none.csv"},
        {{u"table"_s, path(u"good.csv"_s), out}, 2, "--name"},
        {{u"table"_s, path(u"good.csv"_s), u"--name"_s, u"T"_s}, 2, "arguments"},
        {{u"table"_s, path(u"good.csv"_s), out, u"--name"_s, u"T"_s, u"--index"_s}, 2, "--index"},
        {{u"query"_s, path(u"ok"_s), u"select * form T"_s}, 1, "syntax error"},
        {{u"query"_s, path(u"ok"_s), u"select * from T_smAll"_s}, 1, "no such table: T_smAll"},
        {{u"query"_s, path(u"ok"_s), u"drop table T"_s}, 1, "change the database"},
        {{u"query"_s, path(u"data"_s), u"select 1"_s}, 1, "bad.mem"},
        {{u"query"_s, path(u"missing"_s), u"select 1"_s}, 1, "not a folder"},
        {{u"query"_s, path(u"ok"_s)}, 2, "arguments"},
        {{u"demo"_s, path(u"d"_s), u"--funds"_s, u"0"_s}, 2, "--funds"},
        {{u"demo"_s, path(u"d"_s), u"--stocks"_s, u"many"_s}, 2, "--stocks"},
        {{u"demo"_s}, 2, "arguments"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const PackRun run = pack(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        const QString err = QString::fromUtf8(run.err);
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.message))) << err.toStdString();
        // Only runtime failures are limited to one line; usage errors may print more.
        if (c.exitCode == 1) {
            EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
        }
        EXPECT_TRUE(run.out.isEmpty());
    }
    // The failed runs left the old file and no temporary behind.
    EXPECT_EQ(fileBytes(out), "previous");
    // A demo with bad arguments must not even create its output folder.
    EXPECT_FALSE(QDir(path(u"d"_s)).exists());
    // QDir::Hidden is included, so a temporary file whose name begins with a dot would be caught
    // too.
    for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(name.endsWith(u".tmp"_s)) << name.toStdString();
}

const QStringList kDemoFiles = [] {
    // The three names files plus one file for each entry of the analysis, history and follow table
    // lists. The demo must write exactly this set.
    QStringList files = {u"code.dat"_s, u"bkname.dat"_s, u"gdname.dat"_s};
    for (const AnalysisTable& table : kAnalysisTables)
        files.append(QString::fromLatin1(table.fileName));
    for (const AnalysisTable& table : kHistoryTables)
        files.append(QString::fromLatin1(table.fileName));
    for (const AnalysisTable& table : kFollowTables)
        files.append(QString::fromLatin1(table.fileName));
    return files;
}();

// The demo's quarter ends: the latest is the pools' date; the as-of date is the latest
// announcement of its lists, in October.
constexpr int kDemoLatestQuarter = 20260930;

TEST_F(PackDbCli, DemoIsDeterministic) {
    const QStringList options = {u"--funds"_s, u"40"_s, u"--stocks"_s, u"300"_s, u"--key"_s, kKey};
    // Runs a and b share seed 7, and run c uses seed 8, with the same options otherwise.
    ASSERT_EQ(pack(QStringList{u"demo"_s, path(u"a"_s), u"--seed"_s, u"7"_s} + options).exitCode,
              0);
    ASSERT_EQ(pack(QStringList{u"demo"_s, path(u"b"_s), u"--seed"_s, u"7"_s} + options).exitCode,
              0);
    ASSERT_EQ(pack(QStringList{u"demo"_s, path(u"c"_s), u"--seed"_s, u"8"_s} + options).exitCode,
              0);
    // The listing is compared with the sorted list, so a missing or extra file fails as well.
    EXPECT_EQ(QDir(path(u"a"_s)).entryList(QDir::Files, QDir::Name), [] {
        QStringList sorted = kDemoFiles;
        sorted.sort();
        return sorted;
    }());
    for (const QString& file : kDemoFiles) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray a = fileBytes(path(u"a/"_s + file));
        EXPECT_FALSE(a.isEmpty());
        // The same seed must give identical bytes in every file.
        EXPECT_EQ(a, fileBytes(path(u"b/"_s + file)));
        if (file != u"bkname.dat"_s) { // the sector list is fixed
            EXPECT_NE(a, fileBytes(path(u"c/"_s + file)));
        }
    }
}

// The demo set answers the views' own queries consistently.
class DemoConsistency : public ::testing::Test {
protected:
    // The demo set is built once for all tests in this suite: 120 funds, 400 stocks, seed 3. The
    // folder lives on the heap so it outlasts every test and is deleted only in TearDownTestSuite.
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        const PackRun run = pack({u"demo"_s, s_dir->path(), u"--funds"_s, u"120"_s, u"--stocks"_s,
                                  u"400"_s, u"--seed"_s, u"3"_s, u"--key"_s, kKey});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }

    // Only the .mem tables go into the database. The .dat names files are read by the reference
    // tables with the same key the demo used.
    void SetUp() override {
        for (const QString& file : kDemoFiles) {
            if (file.endsWith(u".mem"_s))
                loadTableFile(m_db, QDir(s_dir->path()).filePath(file));
        }
        m_refs.loadMissing(s_dir->path(), kKey);
    }

    // With the default smID of -1 no parameter is bound, so only queries without :smID may use it.
    MemQuery query(const QString& sql, int smID = -1) {
        MemQuery q(u"MemDB"_s);
        q.setSql(sql);
        if (smID >= 0)
            q.setParam(u"smID", smID);
        q.open();
        return q;
    }

    static QTemporaryDir* s_dir;
    // Each test constructs a new database and loads the tables again in SetUp.
    MemDatabase m_db{u"MEMDB"_s};
    ReferenceTables m_refs;
};

QTemporaryDir* DemoConsistency::s_dir = nullptr;

TEST_F(DemoConsistency, ReferenceTablesNameEveryNumber) {
    // The code list must have exactly the 400 stocks asked for.
    const int stocks = m_refs.codes.recordCount();
    ASSERT_EQ(stocks, 400);
    // Each code is one of the listed three-digit prefixes followed by three digits, for example
    // 600123.
    const QRegularExpression code(u"^(600|601|603|688|000|002|300)\\d{3}$"_s);
    std::set<QString> codes;
    for (int i = 0; i < stocks; ++i) {
        const QByteArray record = m_refs.codeRecord(i);
        EXPECT_TRUE(code.match(codeRecordCode(record)).hasMatch()) << i;
        const QString name = codeRecordName(record);
        EXPECT_TRUE(name.size() >= 2 && name.size() <= 4) << name.toStdString();
        codes.insert(codeRecordCode(record));
    }
    // A set of 400 codes proves that no code is repeated.
    EXPECT_EQ(codes.size(), 400u);

    const QStringList checks[] = {
        {u"select CodeID from T_smAll union select CodeID from T_smNear union "
         u"select CodeID from T_smCG union select CodeID from T_smJC union "
         u"select CodeID from T_smRC union select CodeID from T_smXG"_s},
    };
    // Every CodeID in these six tables must be an index into the code list, 0 to 399.
    MemQuery ids = query(checks[0][0]);
    for (ids.first(); !ids.eof(); ids.next()) {
        const int id = ids.fieldAsInt(u"CodeID");
        EXPECT_TRUE(id >= 0 && id < stocks) << id;
    }
    // Negative PlateIDs must occur, and every non-negative one must have a sector name.
    MemQuery plates = query(u"select PlateID from T_smAll union select PlateID from T_smLove"_s);
    bool other = false;
    for (plates.first(); !plates.eof(); plates.next()) {
        const int plate = plates.fieldAsInt(u"PlateID");
        other = other || plate < 0;
        if (plate >= 0) {
            EXPECT_FALSE(m_refs.sectorName(plate).isEmpty()) << plate;
        }
    }
    EXPECT_TRUE(other);
    EXPECT_GT(m_refs.sectors.recordCount(), 0);
}

TEST_F(DemoConsistency, FundProfilesAgreeWithTheirRecords) {
    MemQuery list = query(u"select * from T_smPHB order by DriftGainRate desc"_s);
    // Only the managers that made a top-10 list have a row; most of the 120 do.
    ASSERT_GT(list.recordCount(), 100);
    ASSERT_LE(list.recordCount(), 120);
    // The holder names list has one entry for each manager in the ranking.
    EXPECT_EQ(m_refs.holders.recordCount(), list.recordCount());
    int fewSectors = 0;
    int noHoldings = 0;
    int deepLoss = 0;
    int bigGain = 0;
    int previousRate = std::numeric_limits<int>::max();
    for (list.first(); !list.eof(); list.next()) {
        const int id = list.fieldAsInt(u"smID");
        SCOPED_TRACE(id);
        // The rows must come in non-increasing DriftGainRate, as the query orders them.
        EXPECT_LE(list.fieldAsInt(u"DriftGainRate"), previousRate);
        previousRate = list.fieldAsInt(u"DriftGainRate");
        EXPECT_EQ(m_refs.holderName(id), list.fieldAsText(u"smName"));
        EXPECT_LE(m_refs.holderName(id).size(), 50);
        const int dataTime = list.fieldAsInt(u"DataTime");
        // DataTime must fall after the latest quarter end, 20260930, and no later than 20261031.
        EXPECT_TRUE(dataTime > kDemoLatestQuarter && dataTime <= 20261031) << dataTime;
        const QDate first = QDate::fromString(list.fieldAsText(u"FirstTime"), u"yyyyMMdd"_s);
        EXPECT_TRUE(first.isValid() && first.year() >= 2000 && first < QDate(2026, 11, 1));

        MemQuery all =
            query(u"select * from T_smAll where smID=:smID order by DriftGainRate desc"_s, id);
        const int n = all.recordCount();
        // TwoOptCount is the number of the manager's T_smAll records.
        EXPECT_EQ(list.fieldAsText(u"TwoOptCount"), QString::number(n));
        std::map<int, int> perSector;
        std::map<int, std::pair<double, int>> byCode;
        int bands[4] = {};
        int gains = 0;
        int longest = 0;
        double maxAmount = 0;
        for (all.first(); !all.eof(); all.next()) {
            const int rate = all.fieldAsInt(u"DriftGainRate");
            // Rates go into four bands, which are compared with TwoReturn1 to TwoReturn4 below:
            // 12000 is band 0, 3000 is band 1, 0 is band 2 and -1 is band 3.
            bands[rate >= 10000 ? 0 : rate >= 3000 ? 1 : rate >= 0 ? 2 : 3] += 1;
            gains += rate > 0 ? 1 : 0;
            deepLoss += rate <= -5000 ? 1 : 0;
            bigGain += rate >= 10000 ? 1 : 0; // the top return band
            longest = std::max(longest, all.fieldAsInt(u"HoldTime"));
            const int plate = all.fieldAsInt(u"PlateID");
            perSector[plate < 0 ? -1 : plate] += 1;
            maxAmount = std::max(maxAmount, all.fieldAsDouble(u"Amount"));
            EXPECT_GT(all.fieldAsDouble(u"Amount"), 0);
            // Keying by CodeID collapses repeats, so the size check below proves that no stock
            // occurs twice.
            byCode[all.fieldAsInt(u"CodeID")] = {all.fieldAsDouble(u"Amount"), rate};
        }
        EXPECT_EQ(static_cast<int>(byCode.size()), n); // one record per stock
        EXPECT_EQ(list.fieldAsText(u"TwoGainCount"), QString::number(gains));
        EXPECT_EQ(list.fieldAsInt(u"LongTime"), longest);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(list.fieldAsInt(QStringLiteral("TwoReturn%1").arg(k + 1)), bands[k]);
        EXPECT_EQ(list.fieldAsInt(u"GainRate"),
                  n > 0 ? static_cast<int>(std::nearbyint(10000.0 * gains / n)) : 0);
        MemQuery allMax =
            query(u"select max(Amount) as Amount from T_smAll where smID=:smID"_s, id);
        // The SQL max has to equal the largest Amount found by walking the rows.
        EXPECT_EQ(allMax.fieldAsDouble(u"Amount"), maxAmount);

        // Preference: the four sectors with most records, counts matching the records.
        MemQuery love =
            query(u"select * from T_smLove where smID=:smID order by OptCount desc limit 4"_s, id);
        // T_smLove gives at most four sectors; a manager with fewer distinct sectors (all negative
        // ids counted as one) has one row per sector.
        EXPECT_EQ(love.recordCount(), std::min<int>(4, static_cast<int>(perSector.size())));
        fewSectors += perSector.size() < 4 ? 1 : 0;
        int previousCount = std::numeric_limits<int>::max();
        for (love.first(); !love.eof(); love.next()) {
            const int count = love.fieldAsInt(u"OptCount");
            // Each OptCount must equal that sector's record count, and the counts must not rise
            // from row to row.
            EXPECT_EQ(count, perSector[love.fieldAsInt(u"PlateID")]);
            EXPECT_LE(count, previousCount);
            previousCount = count;
        }

        // Recent holdings are records of the fund; their rates weight its floating profit.
        MemQuery recent =
            query(u"select * from T_smNear where smID=:smID order by DriftGainRate desc"_s, id);
        double sum = 0;
        double weighted = 0;
        double maxRecent = 0;
        for (recent.first(); !recent.eof(); recent.next()) {
            // Every recent holding has to be a stock the manager also has in T_smAll.
            const auto it = byCode.find(recent.fieldAsInt(u"CodeID"));
            ASSERT_NE(it, byCode.end());
            EXPECT_GT(recent.fieldAsDouble(u"Amount"), 0);
            const int direction = recent.fieldAsInt(u"OptDirection");
            EXPECT_TRUE(direction >= -1 && direction <= 1);
            sum += recent.fieldAsDouble(u"Amount");
            weighted += recent.fieldAsDouble(u"Amount") * recent.fieldAsInt(u"DriftGainRate");
            maxRecent = std::max(maxRecent, recent.fieldAsDouble(u"Amount"));
        }
        noHoldings += recent.recordCount() == 0 ? 1 : 0;
        EXPECT_EQ(list.fieldAsDouble(u"CurSum") > 0, sum > 0);
        // The profile's DriftGainRate is the Amount-weighted mean of the recent rates, rounded.
        // For example, 10000 at 200 and 30000 at -100 give (2,000,000 - 3,000,000) / 40000 = -25.
        EXPECT_EQ(list.fieldAsInt(u"DriftGainRate"),
                  sum > 0 ? static_cast<int>(std::nearbyint(weighted / sum)) : 0);
        MemQuery nearMax =
            query(u"select max(Amount) as Amount from T_smNear where smID=:smID"_s, id);
        EXPECT_EQ(nearMax.fieldAsDouble(u"Amount"), maxRecent);
        if (sum > 0) {
            // A manager with any recent holding holds at least 10000 in total.
            EXPECT_GE(sum, 10000.0);
        }
    }
    // Across the whole set, each special case has to occur at least once: fewer than four sectors,
    // no recent holdings, a rate of -5000 or less, and the top band.
    EXPECT_GT(fewSectors, 0);
    EXPECT_GT(noHoldings, 0);
    EXPECT_GT(deepLoss, 0);
    EXPECT_GT(bigGain, 0);
}

TEST_F(DemoConsistency, TablesHaveTheColumnsOfTheirSchema) {
    // Indexed by the column type cast to int, so the order of the type enum must match this array.
    static const char* const kTypeNames[] = {"INTEGER", "REAL", "TEXT"};
    for (const AnalysisTable& table : kAnalysisTables) {
        SCOPED_TRACE(table.tableName);
        MemQuery info = query(u"select name || ' ' || type as c from pragma_table_info('"_s +
                              tableName(table) + u"')"_s);
        QStringList expected;
        for (const TableColumn& column : tableColumns(table))
            expected.append(column.name + u' ' +
                            QLatin1String(kTypeNames[static_cast<int>(column.type)]));
        // The table's columns, in order, must match the schema's names and types.
        EXPECT_EQ(values(info, u"c"), expected);
    }
}

// Every stock lists its holders at the latest quarter end, so the pools are the recent holdings
// of that quarter, grouped by stock; the kind of move comes from the holding history.
TEST_F(DemoConsistency, PoolsAreDerivedFromTheHoldings) {
    // Each pool table and the query that lists its members. A pool row's smCount is the number of
    // member rows for that CodeID.
    const struct {
        const char* table;
        const char* members;
    } pools[] = {
        {"T_smCG", "select CodeID from T_smNear"},
        {"T_smJC", "select CodeID from T_smHist where ReportDate=20260930 and Change=2"},
        {"T_smRC", "select CodeID from T_smHist where ReportDate=20260930 and Change=1"},
        {"T_smXG", "select CodeID from T_smNear where DriftGainRate<0"},
    };
    // Filled only from T_smCG, which comes first in the list. The later pools use held.at, which
    // throws for a stock that T_smCG lacks, so every pool stock has to be in T_smCG.
    std::map<int, std::pair<int, double>> held; // smRate and CurSum of each stock
    for (const auto& pool : pools) {
        SCOPED_TRACE(pool.table);
        const QString table = QString::fromLatin1(pool.table);
        MemQuery expected =
            query(u"select CodeID, count(*) as c from ("_s + QString::fromLatin1(pool.members) +
                  u") group by CodeID order by CodeID"_s);
        MemQuery rows = query(u"select * from "_s + table + u" order by CodeID"_s);
        // The pool must have exactly one row for each stock its member query yields, in the same
        // CodeID order.
        ASSERT_EQ(rows.recordCount(), expected.recordCount());
        EXPECT_GT(rows.recordCount(), 0);
        for (rows.first(), expected.first(); !rows.eof(); rows.next(), expected.next()) {
            const int code = rows.fieldAsInt(u"CodeID");
            EXPECT_EQ(code, expected.fieldAsInt(u"CodeID"));
            EXPECT_EQ(rows.fieldAsText(u"smCount"), expected.fieldAsText(u"c"));
            EXPECT_GT(rows.fieldAsDouble(u"CurSum"), 0);
            // CurSum must stay positive and below 2^32.
            EXPECT_LT(rows.fieldAsDouble(u"CurSum"), 4294967296.0);
            EXPECT_EQ(rows.fieldAsInt(u"DataTime"), kDemoLatestQuarter);
            const int rate = rows.fieldAsInt(u"smRate");
            EXPECT_GT(rate, 0);
            if (table == u"T_smCG"_s) {
                held[code] = {rate, rows.fieldAsDouble(u"CurSum")};
            } else { // the stock's own figures, the same in every pool
                EXPECT_EQ(rate, held.at(code).first);
                EXPECT_EQ(rows.fieldAsDouble(u"CurSum"), held.at(code).second);
            }
        }

        // The pool view's two queries.
        MemQuery top = query(u"select * from "_s + table + u" order by smRate desc limit 100"_s);
        EXPECT_EQ(top.recordCount(), std::min(100, rows.recordCount()));
        double largest = 0;
        for (top.first(); !top.eof(); top.next())
            largest = std::max(largest, top.fieldAsDouble(u"CurSum"));
        MemQuery max = query(u"select max(CurSum) as CurSum from (select * from "_s + table +
                             u" order by smRate desc limit 100)"_s);
        EXPECT_EQ(max.fieldAsDouble(u"CurSum"), largest);
        EXPECT_GT(largest, 0);
    }
}

// The history's per-period totals add up its rows, and its changes follow each other.
TEST_F(DemoConsistency, HoldingHistoryAddsUp) {
    MemQuery mismatch =
        query(u"select p.smID from T_smPeriod p join (select smID, ReportDate, sum(Value) as s, "
              u"count(*) as c from T_smHist where Change<5 group by smID, ReportDate) h "
              u"on h.smID=p.smID and h.ReportDate=p.ReportDate "
              u"where abs(h.s-p.CurSum)>0.01*p.CurSum or h.c<>p.StockCount"_s);
    EXPECT_EQ(mismatch.recordCount(), 0);
    MemQuery periods = query(u"select count(*) as n from T_smPeriod"_s);
    MemQuery groups = query(u"select count(*) as n from (select distinct smID, ReportDate "
                            u"from T_smHist where Change<5)"_s);
    // The counts match, so no period lacks history rows.
    EXPECT_EQ(periods.fieldAsInt(u"n"), groups.fieldAsInt(u"n"));
    // Every kind of move occurs; a row that left has no shares.
    MemQuery kinds = query(u"select distinct Change from T_smHist order by Change"_s);
    // The Change values must be exactly 1 to 5.
    EXPECT_EQ(values(kinds, u"Change"), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
    MemQuery left = query(u"select max(Shares) + max(Value) as s from T_smHist where Change=5"_s);
    EXPECT_EQ(left.fieldAsDouble(u"s"), 0);
    // A manager's first row of a stock is always an entry.
    MemQuery firsts = query(u"select h.Change from T_smHist h join (select smID, CodeID, "
                            u"min(ReportDate) as d from T_smHist group by smID, CodeID) f on "
                            u"f.smID=h.smID and f.CodeID=h.CodeID and f.d=h.ReportDate "
                            u"where h.Change<>1"_s);
    EXPECT_EQ(firsts.recordCount(), 0);
}

} // namespace
