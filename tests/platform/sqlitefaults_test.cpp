// What the database layer does when SQLite itself fails: this program puts its own
// sqlite3_db_config and sqlite3_exec in front of SQLite's (the library is linked in statically and
// resolves them here first) and makes chosen calls fail.
#include "dbtestutil.h"
#include "platform/analysistables.h"
#include "platform/memdatabase.h"
#include "platform/sqlitestatement.h"
#include "platform/tablefile.h"

#include "../logcapture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <dlfcn.h>

namespace {

enum class Fault { None, Fails, Ignored };

struct Faults {
    int configOp = -1; // the sqlite3_db_config option that misbehaves
    Fault configFault = Fault::None;
    int rollbacksToFail = 0; // how many "rollback" statements fail with SQLITE_BUSY
};
Faults g_faults;

template <typename Function> Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int sqlite3_db_config(sqlite3* db, int op, ...) {
    using Config = int (*)(sqlite3*, int, ...);
    static const Config config = real<Config>("sqlite3_db_config");
    // The layer only sets on/off options, which take an int and an int* for the result.
    if (op < SQLITE_DBCONFIG_ENABLE_FKEY || op > SQLITE_DBCONFIG_MAX)
        std::abort();
    va_list arguments;
    va_start(arguments, op);
    const int value = va_arg(arguments, int);
    int* result = va_arg(arguments, int*);
    va_end(arguments);
    if (op == g_faults.configOp && g_faults.configFault == Fault::Fails)
        return SQLITE_ERROR;
    if (op == g_faults.configOp && g_faults.configFault == Fault::Ignored)
        return config(db, op, -1, result); // reports the option unchanged
    return config(db, op, value, result);
}

extern "C" int sqlite3_exec(sqlite3* db, const char* sql,
                            int (*callback)(void*, int, char**, char**), void* argument,
                            char** error) {
    using Exec = int (*)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**);
    static const Exec exec = real<Exec>("sqlite3_exec");
    if (g_faults.rollbacksToFail > 0 && strcasecmp(sql, "rollback") == 0) {
        --g_faults.rollbacksToFail;
        if (error != nullptr)
            *error = sqlite3_mprintf("rollback failed on purpose");
        return SQLITE_BUSY;
    }
    return exec(db, sql, callback, argument, error);
}

namespace {

using namespace tamso;
using tamso::test::LogCapture;
using tamso::testing::writeSqliteFile;

class SqliteFaults : public ::testing::Test {
protected:
    void TearDown() override { g_faults = Faults(); }
    QTemporaryDir m_dir;
};

TEST_F(SqliteFaults, AHardeningSettingThatDoesNotApplyIsAnError) {
    const struct {
        int op;
        Fault fault;
    } cases[] = {
        {SQLITE_DBCONFIG_DEFENSIVE, Fault::Fails},
        {SQLITE_DBCONFIG_DEFENSIVE, Fault::Ignored},
        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, Fault::Fails},
        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, Fault::Ignored},
        {SQLITE_DBCONFIG_ENABLE_TRIGGER, Fault::Fails},
        {SQLITE_DBCONFIG_ENABLE_TRIGGER, Fault::Ignored},
        {SQLITE_DBCONFIG_ENABLE_VIEW, Fault::Fails},
        {SQLITE_DBCONFIG_ENABLE_VIEW, Fault::Ignored},
        {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, Fault::Fails},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "option " << c.op << " fault " << int(c.fault));
        g_faults.configOp = c.op;
        g_faults.configFault = c.fault;
        MemDatabase db(QStringLiteral("TEST_HARDENING"));
        EXPECT_THROW(db.handle(), SqliteError);
        EXPECT_FALSE(db.isOpen());
        // Once SQLite behaves, the connection opens hardened.
        g_faults = Faults();
        sqlite3* handle = db.handle();
        int defensive = -1;
        sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
        EXPECT_EQ(defensive, 1);
    }
}

// A load that fails inside its transaction rolls it back; when the rollback itself fails, the
// transaction must still end, or every later load would fail at its "begin".
TEST_F(SqliteFaults, AFailedRollbackLeavesNoTransactionOpen) {
    const QString good = m_dir.filePath(QStringLiteral("good.mem"));
    writeSqliteFile(good, (createTableSql(kHeldPoolTable) +
                           ";insert into T_smCG(CodeID, smRate) values (1, 10), (2, 20);")
                              .constData());
    // Its rows break its own unique index, so the load fails after replacing T_smCG.
    const QString breaking = m_dir.filePath(QStringLiteral("breaking.mem"));
    writeSqliteFile(breaking, (createTableSql(kHeldPoolTable) +
                               ";insert into T_smCG(CodeID, smCount) values(1,'a'),(2,'A');"
                               "create unique index ux on T_smCG(smCount);"
                               "pragma writable_schema=on;"
                               "update sqlite_schema set sql='create unique index ux on "
                               "T_smCG(smCount collate nocase)' where name='ux';")
                                  .constData());

    for (int failures : {1, 1000}) {
        SCOPED_TRACE(failures);
        MemDatabase db(QStringLiteral("TEST_ROLLBACK"));
        ASSERT_EQ(loadTableFile(db, good), QStringLiteral("T_smCG"));
        g_faults.rollbacksToFail = failures;
        LogCapture log;
        try {
            loadTableFile(db, breaking);
            ADD_FAILURE() << "loaded";
        } catch (const TableFileError& error) {
            // A rollback that never succeeds costs the connection, and the message says so.
            EXPECT_EQ(std::string(error.what()).find("tables dropped") != std::string::npos,
                      failures > 1)
                << error.what();
        }
        g_faults = Faults();
        EXPECT_TRUE(log.hasWarning(u"tamso.db", u"breaking.mem")) << log.dump();
        EXPECT_NE(sqlite3_get_autocommit(db.handle()), 0) << "a transaction is still open";
        // After a second attempt ended the transaction the table is back as it was; after a
        // closed connection it is gone.
        EXPECT_EQ(db.tableNames(),
                  failures == 1 ? QStringList{QStringLiteral("T_smCG")} : QStringList());
        if (failures == 1) {
            SqliteStatement rows(db.handle(), "select group_concat(CodeID) from T_smCG");
            ASSERT_TRUE(rows.step());
            EXPECT_EQ(rows.columnText(0), QStringLiteral("1,2"));
        }
        EXPECT_EQ(loadTableFile(db, good), QStringLiteral("T_smCG"));
    }
}

} // namespace
