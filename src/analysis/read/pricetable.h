#pragma once

#include "analysis/read/inputreport.h"
#include "analysis/rules/rawmarket.h"

#include <cstddef>
#include <vector>

namespace tamso {

// A stretch of rows of one series, as they came in the file.
struct SeriesRun {
    std::size_t series;
    std::size_t begin;
    std::size_t end;
};

// Adds row (the next one of the table) of series to the runs.
inline void addToRuns(std::vector<SeriesRun>& runs, std::size_t series, std::size_t row) {
    if (!runs.empty() && runs.back().series == series)
        runs.back().end = row + 1;
    else
        runs.push_back({series, row, row + 1});
}

// Puts the rows of each series together (copied only when a series came in more than one run),
// sorts each series by date, keeps one row of rows repeated exactly and drops every row of a day
// given two different prices, reporting them at their lines (lines: each row's, as the table).
void settleTable(PriceTable& table, std::vector<int>& lines, const std::vector<SeriesRun>& runs,
                 std::size_t seriesCount, RawFile file, InputReport& report);

} // namespace tamso
