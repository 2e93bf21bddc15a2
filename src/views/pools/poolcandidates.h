#pragma once

#include "views/pools/poolrow.h"

#include <vector>

namespace tamso {

class MemDatabase;
struct PoolDefinition;

// The stocks a pool may list (its top kPoolListSize by share, highest first) and the largest
// capital M among them, read before any name search narrows the list.
struct PoolCandidates {
    std::vector<PoolRecord> records;
    double maxCapital = 0; // 0 when the pool is empty
};

// Runs the pool query and the largest-capital query on the database.
// Throws QueryError when the table is missing or lacks a field the view reads.
PoolCandidates readPoolCandidates(MemDatabase& db, const PoolDefinition& pool);

} // namespace tamso
