/*
 * Tests a query object reading from an in-memory SQLite database registered as "MEMDB". SetUp
 * creates and fills two tables with raw SQL. Each test then opens queries either by database name,
 * where "MemDB" and "memdb" are also expected to reach it, or by pointer. Rows are walked with
 * first, next and eof, and fields are read by name. The order of use is setSql, optional setParam,
 * open, then reading, and a failed open or read throws QueryError with a message naming the
 * problem.
 */
#include "dbtestutil.h"
#include "platform/analysistables.h"
#include "platform/memdatabase.h"
#include "platform/memquery.h"
#include "platform/sqlitestatement.h"

#include <gtest/gtest.h>

#include <string>

using namespace tamso;
using namespace Qt::Literals::StringLiterals;

namespace {

class MemQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        execSql(m_db.handle(), createTableSql(kSectorPreferenceTable));
        // For smID 1, the rows by PlateID 10, 12, 13, 14, 15 and 16 have OptCount 3, 6, 6, 1, 6
        // and 12, giving three equal values to test the ordering of ties.
        execSql(m_db.handle(),
                "insert into T_smLove values (1,10,3),(2,11,9),(1,12,6),(1,13,6),(1,14,1),"
                "(1,15,6),(1,16,12);"
                "create index ix on T_smLove(smID);");
        execSql(m_db.handle(), createTableSql(kFundRankTable));
        execSql(m_db.handle(),
                "insert into T_smPHB(smID, smName, DriftGainRate, CurSum, TwoOptCount) values "
                "(1,'上海甲投资',500,1234.5,'17'),(2,'北京乙''资产',-20,null,'3'),"
                "(3,'上海丙%_',500,7.0,'x9'),(4,'深圳丁',9000,4294967296.0,'0');");
    }

    // Walks from first() to eof, so the query is left past its last record.
    QStringList column(MemQuery& query, const char* field) {
        QStringList values;
        for (query.first(); !query.eof(); query.next())
            values.append(query.fieldAsText(QString::fromLatin1(field)));
        return values;
    }

    MemDatabase m_db{QStringLiteral("MEMDB")};
};

TEST_F(MemQueryTest, BindsByNameAndKeepsStoredOrderForEqualSortValues) {
    MemQuery query(QStringLiteral("MemDB"));
    // Ordering OptCount 12, 6, 6, 6, 3, 1 and keeping 4 rows drops the 3 and the 1.
    query.setSql(u"select * from T_smLove where smID=:smID order by OptCount desc limit 4"_s);
    query.setParam(u"smID", 1);
    query.open();
    EXPECT_TRUE(query.isOpen());
    EXPECT_EQ(query.recordCount(), 4);
    // 12 first, then the three 6s in the order they were stored.
    EXPECT_EQ(column(query, "PlateID"), (QStringList{u"16"_s, u"12"_s, u"13"_s, u"15"_s}));

    query.close();
    EXPECT_FALSE(query.isOpen());
    EXPECT_EQ(query.recordCount(), 0);
    EXPECT_TRUE(query.eof());
    // A name with a leading colon and different letter case must bind to the same :smID parameter.
    query.setParam(u":SMID", 2);
    query.open();
    EXPECT_EQ(column(query, "PlateID"), QStringList{u"11"_s});

    query.close();
    query.setParam(u"smID", 99);
    query.open();
    EXPECT_EQ(query.recordCount(), 0);
    EXPECT_TRUE(query.eof());
    // With no current record, a field read throws instead of returning a default.
    EXPECT_THROW(query.fieldAsInt(u"PlateID"), QueryError);
}

TEST_F(MemQueryTest, ReadsFieldsByNameWithSqliteConversions) {
    MemQuery query(&m_db);
    query.setSql(u"select * from T_smPHB order by DriftGainRate desc"_s);
    query.open();
    ASSERT_EQ(query.recordCount(), 4);
    // Sorted by DriftGainRate descending, the rows are 9000 (id 4), 500 (id 1), 500 (id 3) and -20
    // (id 2), with the tie kept in stored order.
    EXPECT_EQ(query.fieldAsInt(u"smid"), 4);
    // Beyond 32 bits an integer keeps its low 32 bits; a real is truncated.
    EXPECT_EQ(query.fieldAsInt(u"CurSum"), 0);
    EXPECT_DOUBLE_EQ(query.fieldAsDouble(u"CurSum"), 4294967296.0);
    query.next();
    EXPECT_EQ(query.fieldAsText(u"smName"), u"上海甲投资"_s);
    EXPECT_EQ(query.fieldAsInt(u"CurSum"), 1234);
    // As text, a real keeps its decimal form "1234.5"; as an integer it is truncated to 1234.
    EXPECT_EQ(query.fieldAsText(u"CurSum"), u"1234.5"_s);
    EXPECT_EQ(query.fieldAsInt(u"TwoOptCount"), 17);
    EXPECT_EQ(query.fieldAsText(u"DriftGainRate"), u"500"_s);
    query.next();
    EXPECT_EQ(query.fieldAsText(u"CurSum"), u"7.0"_s);
    // The text 'x9' has no leading number, so it converts to 0, while '17' converted to 17.
    EXPECT_EQ(query.fieldAsInt(u"TwoOptCount"), 0);
    query.next();
    EXPECT_EQ(query.fieldAsInt(u"DriftGainRate"), -20);
    // A null reads as 0.0 and as a null QString.
    EXPECT_TRUE(query.fieldIsNull(u"CurSum"));
    EXPECT_EQ(query.fieldAsDouble(u"CurSum"), 0.0);
    EXPECT_EQ(query.fieldAsText(u"CurSum"), QString());
    try {
        query.fieldAsInt(u"smNmae");
        ADD_FAILURE() << "no error";
    } catch (const QueryError& error) {
        // The error message must quote the misspelled field name.
        EXPECT_NE(std::string(error.what()).find("smNmae"), std::string::npos);
    }
    query.next();
    EXPECT_TRUE(query.eof());
    EXPECT_THROW(query.fieldAsText(u"smName"), QueryError);
}

TEST_F(MemQueryTest, FilterAndLocateSeeOnlyPassingRecords) {
    MemQuery query(QStringLiteral("memdb"));
    query.setSql(u"select * from T_smPHB order by DriftGainRate desc"_s);
    // Set before opening: takes effect at open.
    query.setFilter([](const MemRecord& r) { return r.asText(u"smName").contains(u"上海"_s); });
    query.setFiltered(true);
    query.open();
    // Only ids 1 and 3 pass the predicate, and they keep the query's sort order.
    EXPECT_EQ(query.recordCount(), 2);
    EXPECT_EQ(column(query, "smID"), (QStringList{u"1"_s, u"3"_s}));

    EXPECT_TRUE(query.locate(u"smID", 3));
    EXPECT_EQ(query.fieldAsText(u"smName"), u"上海丙%_"_s);
    // recNo counts positions among passing records from 0, so id 3 is at position 1.
    EXPECT_EQ(query.recNo(), 1);
    // Record 4 exists but does not pass: not found, and the position stays.
    EXPECT_FALSE(query.locate(u"smID", 4));
    EXPECT_EQ(query.fieldAsInt(u"smID"), 3);
    EXPECT_THROW(query.locate(u"nope", 1), QueryError);

    // Search text with quotes and wildcards is just text.
    const QString text = u"乙'"_s;
    query.setFilter([text](const MemRecord& r) { return r.asText(u"smName").contains(text); });
    // Changing the filter while filtering is on applies at once, without reopening.
    EXPECT_EQ(column(query, "smID"), QStringList{u"2"_s});
    query.setFilter([](const MemRecord& r) { return r.asText(u"smName").contains(u"%_"_s); });
    EXPECT_EQ(column(query, "smID"), QStringList{u"3"_s});

    query.setFiltered(false);
    EXPECT_EQ(query.recordCount(), 4);
    EXPECT_EQ(column(query, "smID"), (QStringList{u"4"_s, u"1"_s, u"3"_s, u"2"_s}));
    EXPECT_TRUE(query.locate(u"smID", 2));
    // Unfiltered, id 2 is the last of four records, at position 3.
    EXPECT_EQ(query.recNo(), 3);

    // A filter that fails leaves the query as it was.
    query.setFilter([](const MemRecord& r) { return r.asInt(u"missing") > 0; });
    // Evaluating this predicate throws because the field does not exist; filtering stays off and
    // all 4 records remain.
    EXPECT_THROW(query.setFiltered(true), QueryError);
    EXPECT_FALSE(query.isFiltered());
    EXPECT_EQ(query.recordCount(), 4);
}

TEST_F(MemQueryTest, PoolQueriesAndAggregatesOfNothing) {
    execSql(m_db.handle(), createTableSql(kHeldPoolTable));
    execSql(m_db.handle(),
            "with recursive n(i) as (select 0 union all select i+1 from n where i<149) "
            "insert into T_smCG(CodeID, smRate, CurSum) select i, (i*37)%150, i*1000.0 from n;");
    MemQuery top(&m_db);
    top.setSql(u"select * from T_smCG order by smRate desc limit 100"_s);
    top.open();
    EXPECT_EQ(top.recordCount(), 100);
    EXPECT_EQ(top.fieldAsInt(u"smRate"), 149);
    MemQuery max(&m_db);
    max.setSql(u"select max(CurSum) as CurSum from (select * from T_smCG order by smRate desc "
               u"limit 100)"_s);
    max.open();
    // The maximum is computed by walking the first query and checked against SQL's max over the
    // same 100 rows.
    double expected = 0;
    for (top.first(); !top.eof(); top.next())
        expected = std::max(expected, top.fieldAsDouble(u"CurSum"));
    EXPECT_EQ(max.recordCount(), 1);
    EXPECT_DOUBLE_EQ(max.fieldAsDouble(u"CurSum"), expected);

    MemQuery none(&m_db);
    // No row has smID 42, yet an aggregate still returns one row, holding null.
    none.setSql(u"select max(OptCount) as Amount from T_smLove where smID=:smID"_s);
    none.setParam(u"smID", 42);
    none.open();
    ASSERT_EQ(none.recordCount(), 1);
    EXPECT_TRUE(none.fieldIsNull(u"Amount"));
    EXPECT_EQ(none.fieldAsDouble(u"Amount"), 0.0);
}

TEST_F(MemQueryTest, OpenFailuresNameTheProblemAndLeaveTheQueryClosed) {
    const struct {
        const char* database;
        const char* sql;
        bool setParam;
        const char* expected;
    } cases[] = {
        {"MemDB", "select * form T_smLove", false, "syntax error"},
        {"MemDB", "select * from T_smNear", false, "no such table: T_smNear"},
        {"MemDB", "select * from T_smLove where smID=:smID", false, ":smID"},
        {"MemDB", "select * from T_smLove where smID=?", true, "unnamed parameter"},
        {"MemDB", "select 1; drop table T_smLove", false, "one SQL statement"},
        {"MemDB", "delete from T_smLove", false, "change the database"},
        {"MemDB", "", false, "no SQL"},
        {"OtherDB", "select 1", false, "OtherDB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        MemQuery query(QString::fromLatin1(c.database));
        query.setSql(QString::fromUtf8(c.sql));
        if (c.setParam)
            query.setParam(u"smID", 1);
        try {
            query.open();
            ADD_FAILURE() << "no error";
        } catch (const QueryError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos)
                << error.what();
        }
        EXPECT_FALSE(query.isOpen());
        EXPECT_TRUE(query.eof());
    }
    // After all the failures, the table still holds its 7 rows, so neither the drop nor the delete
    // ran.
    EXPECT_TRUE(m_db.hasTable(u"T_smLove"));
    MemQuery count(&m_db);
    count.setSql(u"select count(*) as n from T_smLove"_s);
    count.open();
    EXPECT_EQ(count.fieldAsInt(u"n"), 7);
}

} // namespace
