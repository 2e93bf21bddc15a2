#pragma once

#include "grid/dataview.h"
#include "platform/memquery.h"

#include <QString>

#include <array>

namespace tamso {

class MemDatabase;

// Column counts and header lists of the three grids. The painter picks colours by words in these
// headers, so they are part of its input.
inline constexpr int kRankListColumns = 12;
inline constexpr int kHoldingColumns = 6;
QString rankListHeader();
QString recentHoldingsHeader();
QString fullRecordHeader();

// The six queries of the view, all on the in-memory database. The five per-fund queries take the
// integer parameter "smID" and are opened and closed around each use; rankList stays open once
// the list has been filled and carries the search filter.
struct RankingQueries {
    explicit RankingQueries(MemDatabase* database);

    // Closes every query and sets its SQL.
    void prepare();

    MemQuery rankList;
    MemQuery recentHoldings;
    MemQuery fullRecord;
    MemQuery preference;
    MemQuery recentLargest;
    MemQuery fullLargest;
};

// Loads the table files of the view from dataDir into db. A missing file is skipped; a file that
// cannot be loaded (damaged, not a table file) is skipped as well, so its table stays absent and
// the view treats it as missing. Returns the names of the tables loaded.
QStringList loadRankingTables(MemDatabase& db, const QString& dataDir);
// The same load, with what it found (files that could not be read included).
ViewTableReport loadRankingTableReport(MemDatabase& db, const QString& dataDir);

} // namespace tamso
