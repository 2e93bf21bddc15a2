#pragma once

#include "views/ranking/fundprofile.h"
#include "views/ranking/fundrow.h"

namespace tamso {

struct ReferenceTables;
struct RankingQueries;

// Builds the profile of one fund from its list summary and the five per-fund queries (each
// closed, given "smID", opened, read and closed again). A query that cannot be run (its table
// file was missing or damaged) leaves only its own block empty: no preference rows, or a
// holdings grid with its header only and a count of 0. Never touches rankList.
class FundProfileBuilder {
public:
    FundProfileBuilder(RankingQueries& queries, const ReferenceTables& tables);

    FundProfile build(const FundSummary& fund, const QDate& today) const;

    std::vector<PreferenceRow> preferenceRows(qint32 smID) const;
    HoldingBlock recentHoldings(qint32 smID) const;
    HoldingBlock fullRecord(qint32 smID) const;

private:
    RankingQueries& m_queries;
    const ReferenceTables& m_tables;
};

// The profile shown when the selected row holds no listed fund: zero-count holdings captions and
// header-only grids; everything else stays as it was.
HoldingBlock emptyRecentHoldings();
HoldingBlock emptyFullRecord();

} // namespace tamso
