#pragma once

#include "platform/memquery.h"

#include <QString>

#include <array>

namespace tamso {

class MemDatabase;

// The four table files of the ranking view, in loading order, and the tables they hold.
struct RankingTableFile {
    const char16_t* fileName;
    const char16_t* tableName;
};
inline constexpr std::array<RankingTableFile, 4> kRankingTableFiles{{
    {u"smphb.mem", u"T_smPHB"},
    {u"smlove.mem", u"T_smLove"},
    {u"smnear.mem", u"T_smNear"},
    {u"small.mem", u"T_smAll"},
}};

// Column counts and header lists of the three grids. The painter picks colours by words in these
// headers, so they are part of its input.
inline constexpr int kRankListColumns = 12;
inline constexpr int kHoldingColumns = 6;
QString RankListHeader();
QString NearHeader();
QString AllHeader();

// The six queries of the view, all on the in-memory database. The five per-fund queries take the
// integer parameter "smID" and are opened and closed around each use; Qry_smPHB stays open once
// the list has been filled and carries the search filter.
struct RankingQueries {
    explicit RankingQueries(MemDatabase* database);

    // Closes every query and sets its SQL.
    void prepare();

    MemQuery Qry_smPHB;
    MemQuery Qry_Near;
    MemQuery Qry_All;
    MemQuery Qry_Love;
    MemQuery Qry_NearMax;
    MemQuery Qry_AllMax;
};

// Loads the table files of the view from dataDir into db. A missing file is skipped; a file that
// cannot be loaded (damaged, not a table file) is skipped as well, so its table stays absent and
// the view treats it as missing. Returns the names of the tables loaded.
QStringList LoadRankingTables(MemDatabase& db, const QString& dataDir);

} // namespace tamso
