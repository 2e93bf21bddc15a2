/*
 * Locates pool table files in the data folder, hands loading to the shared view-table loader with
 * the pool table list, and words the missing-data messages.
 */
#include "views/pools/poolloader.h"

#include "views/pools/pooldefinition.h"

#include <QDir>

namespace tamso {

QString poolTableFilePath(const QString& dataDir, const PoolDefinition& pool) {
    return QDir(dataDir).filePath(pool.fileName);
}

ViewTableReport loadPoolTables(MemDatabase& db, const QString& dataDir) {
    return loadViewTables(db, dataDir, kPoolTables);
}

QString poolMissingMessage(const PoolDefinition& pool, const QString& dataDir) {
    // Native separators make the shown path use the platform's own form, such as backslashes on
    // Windows.
    return QStringLiteral("无%1数据（%2），请重新下载盘后数据")
        .arg(pool.caption, QDir::toNativeSeparators(poolTableFilePath(dataDir, pool)));
}

QString poolDataMissingMessage() {
    return QStringLiteral("无私募选股池数据，请重新下载盘后数据");
}

} // namespace tamso
