#pragma once

#include <QStringView>

namespace tamso {

class ResultGrid;
struct PoolCandidates;
struct PoolDefinition;
struct ReferenceTables;

// Lists a pool into the grid: the pool's header row, then one row per candidate whose stock name
// matches the search text, numbered from 1, with bars scaled to the candidates' largest capital.
// Ends with the header row fixed when rows were listed, alone and not fixed otherwise.
// Returns the number of rows listed.
int fillPoolGrid(ResultGrid& grid, const PoolDefinition& pool, const PoolCandidates& candidates,
                 const ReferenceTables& tables, QStringView searchText);

} // namespace tamso
