#pragma once

#include <QString>
#include <QStringList>

namespace tamso {

class MemDatabase;
struct PoolDefinition;

// What loading the pool tables found.
struct PoolLoadReport {
    QStringList loaded;  // tables loaded from their files by this call
    QStringList missing; // tables neither in the database nor loadable (file missing or damaged)

    bool dataMissing() const { return !missing.isEmpty(); }
};

// The path of a pool's table file in the data folder.
QString PoolTableFilePath(const QString& dataDir, const PoolDefinition& pool);

// Loads each pool table, in tag order, that the database does not hold yet from its file in
// dataDir. A table already held is neither loaded again nor tested. A missing or damaged file
// marks that table as missing; the tables that did load stay. Never throws.
PoolLoadReport LoadPoolTables(MemDatabase& db, const QString& dataDir);

// The message for a pool listed while its table is not in the database: names the pool and its
// table file.
QString PoolMissingMessage(const PoolDefinition& pool, const QString& dataDir);

// The message shown when the first load finds pool data missing.
QString PoolDataMissingMessage();

} // namespace tamso
