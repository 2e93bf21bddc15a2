#pragma once

#include "grid/dataview.h"

#include <QString>
#include <QStringList>

namespace tamso {

class MemDatabase;
struct PoolDefinition;

// The path of a pool's table file in the data folder.
QString poolTableFilePath(const QString& dataDir, const PoolDefinition& pool);

// Loads each pool table, in tag order, that the database does not hold yet from its file in
// dataDir. A table already held is neither loaded again nor tested. A missing or damaged file
// marks that table as missing; the tables that did load stay. Never throws.
ViewTableReport loadPoolTables(MemDatabase& db, const QString& dataDir);

// The message for a pool listed while its table is not in the database: names the pool and its
// table file.
QString poolMissingMessage(const PoolDefinition& pool, const QString& dataDir);

// The message shown when the first load finds pool data missing.
QString poolDataMissingMessage();

} // namespace tamso
