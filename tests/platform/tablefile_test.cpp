#include "dbtestutil.h"
#include "platform/analysistables.h"
#include "platform/memdatabase.h"
#include "platform/memquery.h"
#include "platform/sqlitestatement.h"
#include "platform/tablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace tamso;
using namespace Qt::Literals::StringLiterals;
using tamso::testing::writeSqliteFile;

namespace {

// Everything observable about the database: its schema and every row of every table.
QString Snapshot(MemDatabase& db) {
    QString out;
    SqliteStatement schema(db.handle(), "select type, name, tbl_name, sql from sqlite_schema "
                                        "order by type, name");
    while (schema.step()) {
        for (int c = 0; c < 4; ++c)
            out += schema.columnText(c) + u'|';
        out += u'\n';
    }
    for (const QString& table : db.tableNames()) {
        SqliteStatement rows(db.handle(), "select * from " + QuoteIdentifier(table));
        while (rows.step()) {
            for (int c = 0; c < rows.columnCount(); ++c)
                out += rows.columnText(c) + u',';
            out += u'\n';
        }
    }
    return out;
}

QStringList Column(MemDatabase& db, const char* sql) {
    QStringList values;
    SqliteStatement stmt(db.handle(), sql);
    while (stmt.step())
        values.append(stmt.columnText(0));
    return values;
}

int attachedCount(MemDatabase& db) {
    SqliteStatement stmt(db.handle(), "select count(*) from pragma_database_list");
    stmt.step();
    return static_cast<int>(stmt.columnInt64(0));
}

class TableFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A table file of several pages: enough rows that damage in the middle hits real data.
    QString bigFile(const QString& name, const char* table = "T") {
        const QString file = path(name);
        const std::string sql = std::string("create table ") + table +
                                "(smID integer, txt text);"
                                "with recursive n(i) as (select 1 union all select i+1 from n "
                                "where i<3000) insert into " +
                                table + " select i, printf('row %05d', i) from n;";
        writeSqliteFile(file, sql.c_str());
        return file;
    }

    QTemporaryDir m_dir;
    MemDatabase m_db{QStringLiteral("TEST_TABLEFILE")};
};

TEST_F(TableFileTest, CopiesColumnsRowsOrderAndPlainIndexes) {
    const QString file = path(QStringLiteral("t.mem"));
    writeSqliteFile(file, "create table T_columns(id integer primary key, smID integer not null, "
                          "name text collate nocase, Amount real, note varchar(20) default 'x');"
                          "insert into T_columns values(7,1,'abc',1.5,'a'),(3,2,'Def',2,null),"
                          "(5,1,'ghi',-3.25,'c');"
                          "create index ix_sm on T_columns(smID desc);"
                          "create unique index ux_name on T_columns(name);"
                          "create index ix_expr on T_columns(smID+1);"
                          "create index ix_part on T_columns(Amount) where Amount>0;");
    EXPECT_EQ(loadTableFile(m_db, file), QStringLiteral("T_columns"));

    EXPECT_TRUE(m_db.hasTable(u"t_columns"));
    // Rowid order is the stored order, and the integer key stays the rowid.
    EXPECT_EQ(Column(m_db, "select rowid || ':' || smID || ':' || typeof(Amount) from T_columns"),
              (QStringList{u"3:2:real"_s, u"5:1:real"_s, u"7:1:real"_s}));
    // The column collation came along: NOCASE matches across case.
    EXPECT_EQ(Column(m_db, "select id from T_columns where name='DEF'"), QStringList{u"3"_s});
    EXPECT_EQ(Column(m_db, "select count(*) from T_columns where note is null"),
              QStringList{u"1"_s});
    // Plain indexes are rebuilt; expression and partial ones are left out.
    EXPECT_EQ(Column(m_db, "select name from sqlite_schema where type='index' order by name"),
              (QStringList{u"ix_sm"_s, u"ux_name"_s}));
    EXPECT_EQ(attachedCount(m_db), 1);
}

TEST_F(TableFileTest, RebuildsTheSchemaInsteadOfRunningTheFilesText) {
    const QString file = path(QStringLiteral("hostile.mem"));
    writeSqliteFile(file,
                    "create table T(a integer default (random()), b integer check (b > 0));"
                    "insert into T(a, b) values(1, 1), (2, 2);"
                    "create trigger tr before insert on T begin select raise(abort, 'boom'); end;"
                    "create view V as select * from T;");
    ASSERT_EQ(loadTableFile(m_db, file), QStringLiteral("T"));
    EXPECT_EQ(Column(m_db, "select a || ',' || b from T"), (QStringList{u"1,1"_s, u"2,2"_s}));
    // Neither the trigger nor the view came along, and the CHECK clause was not copied.
    EXPECT_EQ(Column(m_db, "select type || ' ' || name from sqlite_schema"),
              QStringList{u"table T"_s});
    execSql(m_db.handle(), "insert into T(b) values (-1)");
    EXPECT_EQ(Column(m_db, "select count(*) from T where a is null"), QStringList{u"1"_s});
}

TEST_F(TableFileTest, ReplacesATableOfTheSameNameAndKeepsOthers) {
    const QString first = path(QStringLiteral("a.mem"));
    const QString second = path(QStringLiteral("b.mem"));
    const QString other = path(QStringLiteral("c.mem"));
    writeSqliteFile(first, (createTableSql(kHeldPoolTable) +
                            ";insert into T_smCG(CodeID, smRate) values(1,10),(2,20),(3,30);"
                            "create index ix on T_smCG(CodeID);")
                               .constData());
    // A table of the same name in another shape, and its name in other letter case.
    writeSqliteFile(second, "create table t_smcg(CodeID integer, CurSum real);"
                            "insert into t_smcg values(9,1.5);"
                            "create index ix on t_smcg(CurSum);");
    writeSqliteFile(other,
                    (createTableSql(kAddedPoolTable) + ";insert into T_smJC(CodeID) values(4);"
                                                       "create index ix on T_smJC(CodeID);")
                        .constData());
    loadTableFile(m_db, first);
    loadTableFile(m_db, other);
    loadTableFile(m_db, second);
    EXPECT_EQ(m_db.tableNames(), (QStringList{u"T_smJC"_s, u"t_smcg"_s}));
    EXPECT_EQ(Column(m_db, "select CodeID || '/' || CurSum from T_smCG"), QStringList{u"9/1.5"_s});
    EXPECT_EQ(Column(m_db, "select CodeID from T_smJC"), QStringList{u"4"_s});
    // Index names are shared by all tables: T_smJC's "ix" was renamed after its table, and the
    // replaced table's own "ix" went with it.
    EXPECT_EQ(Column(m_db, "select tbl_name || ':' || name from sqlite_schema where type='index' "
                           "order by 1"),
              (QStringList{u"T_smJC:T_smJC_ix"_s, u"t_smcg:ix"_s}));
}

// A view loads each file for one table: a file that records another one is refused before it
// can replace that table, and the name it records is what the caller learns.
TEST_F(TableFileTest, AFileForOneTableMustRecordThatTable) {
    writeSqliteFile(path(u"smjc.mem"_s), "create table T_smJC(CodeID integer);"
                                         "insert into T_smJC values(1);");
    loadTableFile(m_db, path(u"smjc.mem"_s));
    const QString before = Snapshot(m_db);
    const struct {
        const char* recorded;
        bool accepted;
    } cases[] = {
        {"T_smOther", false},
        {"T_smJC", false}, // another view's table: loading it would replace that one
        {"T_smCG", true},
        {"t_SMcg", true}, // SQLite's names ignore ASCII case
        {"T_smCG\u00e9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recorded);
        const QString file = path(u"smcg.mem"_s);
        QFile::remove(file);
        writeSqliteFile(file, (std::string("create table \"") + c.recorded +
                               "\"(CodeID integer); insert into \"" + c.recorded + "\" values(2);")
                                  .c_str());
        if (c.accepted) {
            EXPECT_EQ(loadTableFile(m_db, file, u"T_smCG"_s), QString::fromUtf8(c.recorded));
            EXPECT_EQ(Column(m_db, "select CodeID from T_smCG"), QStringList{u"2"_s});
            execSql(m_db.handle(), "drop table T_smCG");
            continue;
        }
        try {
            loadTableFile(m_db, file, u"T_smCG"_s);
            ADD_FAILURE() << "loaded";
        } catch (const TableFileError& error) {
            const std::string message = error.what();
            EXPECT_NE(
                message.find(std::string("holds table \"") + c.recorded + "\", not \"T_smCG\""),
                std::string::npos)
                << message;
        }
        EXPECT_EQ(Snapshot(m_db), before);
        EXPECT_EQ(attachedCount(m_db), 1);
    }
}

TEST_F(TableFileTest, BadFilesRaiseAndLeaveTheDatabaseAsItWas) {
    writeSqliteFile(path(QStringLiteral("good.mem")),
                    "create table T(smID integer, txt text); insert into T values(1,'keep');"
                    "create index ix on T(smID);");
    loadTableFile(m_db, path(QStringLiteral("good.mem")));
    execSql(m_db.handle(), "create table Other(x); insert into Other values(42)");
    const QString before = Snapshot(m_db);

    const auto garbage = [&](const QString& name) {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        QByteArray bytes(8192, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 7919) % 251);
        f.write(bytes);
        return f.fileName();
    };
    const auto empty = [&](const QString& name) {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        return f.fileName();
    };
    const auto truncated = [&](const QString& name, qint64 cut) {
        const QString file = bigFile(name);
        QFile f(file);
        f.open(QIODevice::ReadWrite);
        f.resize(f.size() - cut);
        return file;
    };
    // Damage in the middle of the file: a b-tree page whose type byte is invalid. The table has
    // the name of the one already loaded, so the replacement must be undone.
    const auto damaged = [&](const QString& name) {
        const QString file = bigFile(name);
        QFile f(file);
        f.open(QIODevice::ReadWrite);
        const qint64 pages = f.size() / 4096;
        f.seek((pages / 2) * 4096);
        f.write(QByteArray(64, '\x55'));
        return file;
    };

    const struct {
        const char* what;
        std::function<QString()> make;
        const char* reason;
    } cases[] = {
        {"missing", [&] { return path(QStringLiteral("none.mem")); }, "does not exist"},
        {"directory", [&] { return m_dir.path(); }, "is not a file"},
        {"garbage", [&] { return garbage(QStringLiteral("garbage.mem")); },
         "is not a SQLite database"},
        {"empty", [&] { return empty(QStringLiteral("empty.mem")); }, "is not a SQLite database"},
        {"two tables",
         [&] {
             writeSqliteFile(path(QStringLiteral("two.mem")),
                             "create table T(a); create table U(b); insert into T values(1);");
             return path(QStringLiteral("two.mem"));
         },
         "holds 2 tables"},
        {"only a view",
         [&] {
             writeSqliteFile(path(QStringLiteral("view.mem")), "create view T as select 1 as a;");
             return path(QStringLiteral("view.mem"));
         },
         "holds no table"},
        {"generated column",
         [&] {
             writeSqliteFile(path(QStringLiteral("gen.mem")),
                             "create table T(a integer, b as (a*2));");
             return path(QStringLiteral("gen.mem"));
         },
         "generated"},
        {"truncated mid-page", [&] { return truncated(QStringLiteral("cut.mem"), 1000); },
         "truncated"},
        {"truncated at a page boundary",
         [&] { return truncated(QStringLiteral("cut2.mem"), 2 * 4096); }, "truncated"},
        {"damaged page", [&] { return damaged(QStringLiteral("bad.mem")); }, "is damaged"},
        // Rows copied, then the unique index cannot be built: the replacement must be undone,
        // also right after a damaged file failed.
        {"unique index the rows break",
         [&] {
             writeSqliteFile(path(QStringLiteral("unique.mem")),
                             "create table T(smID integer, txt text);"
                             "insert into T values(1,'a'),(2,'A');"
                             "create unique index ux on T(txt);"
                             "pragma writable_schema=on;"
                             "update sqlite_schema set sql='create unique index ux on T(txt "
                             "collate nocase)' where name='ux';");
             return path(QStringLiteral("unique.mem"));
         },
         "UNIQUE constraint failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = c.make();
        try {
            loadTableFile(m_db, file);
            ADD_FAILURE() << "no error";
        } catch (const TableFileError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_NE(message.find(QFileInfo(file).fileName().toStdString()), std::string::npos)
                << message;
        }
        EXPECT_EQ(Snapshot(m_db), before);
        EXPECT_EQ(attachedCount(m_db), 1);
    }
}

TEST_F(TableFileTest, FileNamesNeedNoEscaping) {
    const QString file = path(QStringLiteral("数据 #1?%20&mode=rw.mem"));
    writeSqliteFile(file,
                    (createTableSql(kPotentialPoolTable) + ";insert into T_smXG(CodeID) values(5);")
                        .constData());
    EXPECT_EQ(loadTableFile(m_db, file), QStringLiteral("T_smXG"));
    EXPECT_EQ(Column(m_db, "select CodeID from T_smXG"), QStringList{u"5"_s});
}

TEST_F(TableFileTest, WriterMakesLoadableFilesAndLeavesNothingOnError) {
    const QString file = path(QStringLiteral("w.mem"));
    {
        TableFileWriter writer(file, QStringLiteral("T_smLove"),
                               {{QStringLiteral("smID"), ColumnType::Integer},
                                {QStringLiteral("Share"), ColumnType::Real},
                                {QStringLiteral("Name"), ColumnType::Text}});
        writer.addRow({qint64(1), 0.5, QStringLiteral("上海")});
        writer.addRow({qint64(2), std::monostate(), QStringLiteral("x")});
        writer.addIndex(QStringLiteral("smID"));
        EXPECT_FALSE(QFile::exists(file));
        writer.finish();
    }
    ASSERT_EQ(loadTableFile(m_db, file), QStringLiteral("T_smLove"));
    EXPECT_EQ(Column(m_db, "select smID || ':' || ifnull(Share, 'null') || ':' || Name || ':' || "
                           "typeof(smID) from T_smLove"),
              (QStringList{u"1:0.5:上海:integer"_s, u"2:null:x:integer"_s}));
    EXPECT_EQ(Column(m_db, "select count(*) from sqlite_schema where type='index'"),
              QStringList{u"1"_s});

    // An abandoned writer leaves neither the table file nor its temporary behind.
    const QString other = path(QStringLiteral("other.mem"));
    {
        TableFileWriter writer(other, QStringLiteral("T"),
                               {{QStringLiteral("a"), ColumnType::Integer}});
        writer.addRow({qint64(1)});
        EXPECT_THROW(writer.addRow({qint64(1), qint64(2)}), TableFileError);
        EXPECT_THROW(writer.addIndex(QStringLiteral("nope")), TableFileError);
    }
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"w.mem"_s});
    EXPECT_THROW(TableFileWriter(other, QStringLiteral("T"),
                                 {{QStringLiteral("a"), ColumnType::Integer},
                                  {QStringLiteral("A"), ColumnType::Text}}),
                 TableFileError);
}

// An index kept up as rows are added is the same index whatever order the rows come in, and
// across the batches rows are inserted in.
TEST_F(TableFileTest, IndexKeptUpWithTheRowsMatchesTheRows) {
    for (const bool ordered : {true, false}) {
        SCOPED_TRACE(ordered ? "rows in the column's order" : "rows out of order");
        const QString file = path(QStringLiteral("kept.mem"));
        {
            TableFileWriter writer(file, QStringLiteral("T_smNear"),
                                   {{QStringLiteral("smID"), ColumnType::Integer},
                                    {QStringLiteral("CodeID"), ColumnType::Integer}});
            writer.addIndex(QStringLiteral("smID"), TableFileWriter::IndexBuild::WithRows);
            writer.addIndex(QStringLiteral("CodeID"));
            for (qint64 i = 0; i < 200; ++i)
                writer.addRow({ordered ? i / 3 : (i * 37) % 71, 1000 - i});
            writer.finish();
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY,
                                  nullptr),
                  SQLITE_OK);
        const auto text = [&](const char* sql) {
            SqliteStatement query(db, sql);
            return query.step() ? query.columnText(0) : QString();
        };
        EXPECT_EQ(text("pragma integrity_check"), u"ok"_s);
        EXPECT_EQ(text("select group_concat(name) from (select name from sqlite_schema where "
                       "type = 'index' order by name)"),
                  u"T_smNear_CodeID,T_smNear_smID"_s);
        EXPECT_EQ(text("select count(*) from T_smNear indexed by T_smNear_smID where smID >= 0"),
                  u"200"_s);
        sqlite3_close(db);
        ASSERT_EQ(loadTableFile(m_db, file), QStringLiteral("T_smNear"));
        EXPECT_EQ(Column(m_db, "select count(*) from T_smNear"), QStringList{u"200"_s});
        QFile::remove(file);
    }
}

TEST(MemDatabaseTest, FoundByNameWithoutRegardToCaseAndClosingDropsTables) {
    EXPECT_EQ(MemDatabase::find(u"MemDB"), nullptr);
    {
        MemDatabase db(QStringLiteral("MEMDB"));
        EXPECT_EQ(MemDatabase::find(u"MemDB"), &db);
        EXPECT_EQ(MemDatabase::find(u"memdb"), &db);
        EXPECT_EQ(MemDatabase::find(u"MEMDB2"), nullptr);
        EXPECT_THROW(MemDatabase(QStringLiteral("memdb")), std::invalid_argument);

        EXPECT_FALSE(db.hasTable(u"T_smPHB"));
        execSql(db.handle(), createTableSql(kFundRankTable));
        EXPECT_TRUE(db.hasTable(u"T_SMPHB"));
        EXPECT_FALSE(db.hasTable(u"T_smPH"));
        db.close();
        EXPECT_FALSE(db.isOpen());
        EXPECT_FALSE(db.hasTable(u"T_smPHB"));
        EXPECT_TRUE(db.tableNames().isEmpty());
        // A later use starts afresh.
        execSql(db.handle(), "create table X(a)");
        EXPECT_EQ(db.tableNames(), QStringList{u"X"_s});
    }
    EXPECT_EQ(MemDatabase::find(u"MemDB"), nullptr);
}

} // namespace
