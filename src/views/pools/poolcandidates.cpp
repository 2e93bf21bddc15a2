/*
 * Reads a pool's candidate rows from the in-memory database into plain records, then reads the
 * largest capital among those same rows with a second query. The records keep the query's order,
 * highest share first, and both queries finish before the caller changes anything on screen.
 */
#include "views/pools/poolcandidates.h"

#include "platform/memquery.h"
#include "views/pools/pooldefinition.h"

namespace tamso {

PoolCandidates readPoolCandidates(MemDatabase& db, const PoolDefinition& pool) {
    PoolCandidates candidates;

    MemQuery query1(&db);
    query1.setSql(poolQuerySql(pool));
    query1.open();
    // Reserving the reported count avoids regrowth while the loop copies each row.
    candidates.records.reserve(std::size_t(query1.recordCount()));
    for (query1.first(); !query1.eof(); query1.next()) {
        PoolRecord record;
        record.codeId = query1.fieldAsInt(u"CodeID");
        record.smRate = query1.fieldAsInt(u"smRate");
        record.smCount = query1.fieldAsText(u"smCount");
        record.curSum = query1.fieldAsDouble(u"CurSum");
        record.dataTime = query1.fieldAsInt(u"DataTime");
        candidates.records.push_back(std::move(record));
    }
    query1.close();

    MemQuery query2(&db);
    query2.setSql(poolMaxCapitalSql(pool));
    query2.open();
    // max() of no rows is null, which reads as 0.
    if (!query2.eof())
        candidates.maxCapital = query2.fieldAsDouble(u"CurSum");
    query2.close();
    return candidates;
}

} // namespace tamso
