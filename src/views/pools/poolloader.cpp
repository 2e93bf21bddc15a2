#include "views/pools/poolloader.h"

#include "platform/memdatabase.h"
#include "platform/tablefile.h"
#include "views/pools/pooldefinition.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace tamso {

QString PoolTableFilePath(const QString& dataDir, const PoolDefinition& pool) {
    return QDir(dataDir).filePath(pool.fileName);
}

PoolLoadReport LoadPoolTables(MemDatabase& db, const QString& dataDir) {
    PoolLoadReport report;
    for (const PoolDefinition& pool : PoolDefinitions()) {
        const QString path = PoolTableFilePath(dataDir, pool);
        try {
            if (db.hasTable(pool.table))
                continue;
            if (!QFileInfo::exists(path)) {
                report.missing << pool.table;
                continue;
            }
            // A damaged file counts as missing data: LoadTableFile leaves the database as it was.
            LoadTableFile(db, path);
            report.loaded << pool.table;
        } catch (const std::exception&) {
            report.missing << pool.table;
        }
    }
    return report;
}

QString PoolMissingMessage(const PoolDefinition& pool, const QString& dataDir) {
    return QStringLiteral("无%1数据（%2），请重新下载盘后数据")
        .arg(pool.caption, QDir::toNativeSeparators(PoolTableFilePath(dataDir, pool)));
}

QString PoolDataMissingMessage() {
    return QStringLiteral("无私募选股池数据，请重新下载盘后数据");
}

} // namespace tamso
