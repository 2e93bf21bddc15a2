/*
 * Formats the texts and bar widths of a fund's profile panel: title, sector preference rows,
 * return bands, holding amount objects and bar lengths. writeHoldingRows then puts prepared
 * holding rows into a grid. These helpers are pure apart from the name lookups in ReferenceTables.
 * The scaling rules keep every bar width at 0 or more.
 */
#include "views/ranking/fundprofile.h"

#include "data/referencetables.h"
#include "data/valueformat.h"
#include "grid/cellpaint.h"
#include "grid/resultgrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamso {

QString profileTitle(const QString& holderName, const QDate& firstDate, const QDate& today) {
    const qint64 days = firstDate.daysTo(today);
    // The day count is clamped into the 32-bit range before holdingPeriodText, so far-apart dates
    // cannot overflow the narrowing cast.
    return QStringLiteral("操作股票分析  ") + holderName.left(4) + QStringLiteral("  入市时间：") +
           firstDate.toString(QStringLiteral("yyyy年MM月dd日")) + QStringLiteral("  炒股年限：") +
           holdingPeriodText(static_cast<qint32>(std::clamp<qint64>(
               days, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max())));
}

QString preferenceSectorName(const ReferenceTables& tables, qint32 plateId) {
    return sectorText(tables, plateId).left(6);
}

std::vector<PreferenceRow> makePreferenceRows(const std::vector<std::pair<qint32, qint32>>& records,
                                              const ReferenceTables& tables) {
    std::vector<PreferenceRow> rows;
    // Only the first four records are shown. Row 0's count is the scale for the rest, so the
    // records are expected most-stocks first.
    const std::size_t n = std::min<std::size_t>(records.size(), 4);
    const qint32 firstCount = n > 0 ? records[0].second : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& [plateId, count] = records[i];
        PreferenceRow row;
        row.name = preferenceSectorName(tables, plateId);
        row.countText = stockCountText(count);
        // Example: counts 12 and 5 give row 0 the full 60 and row 1 5/12 × 60 = 25. A non-positive
        // first count leaves the other rows at 0.
        if (i == 0)
            row.barWidth = kProfileBarWidth;
        else if (firstCount > 0)
            row.barWidth = std::max(
                0, static_cast<int>(roundHalfEven(double(count) / firstCount * kProfileBarWidth)));
        rows.push_back(row);
    }
    return rows;
}

std::array<ReturnBand, 4> makeReturnBands(const std::array<qint32, 4>& counts) {
    const qint32 largest = *std::max_element(counts.begin(), counts.end());
    // Example: counts {4, 2, 0, 1} give scale 60/4 = 15 and bars 60, 30, 0, 15. Negative counts
    // end at 0 through the max below.
    const float scale =
        largest >= 1 ? static_cast<float>(kProfileBarWidth) / static_cast<float>(largest) : 0.0f;
    std::array<ReturnBand, 4> bands;
    for (std::size_t k = 0; k < 4; ++k) {
        bands[k].count = counts[k];
        bands[k].countText = stockCountText(counts[k]);
        bands[k].barWidth = std::max(
            0, static_cast<int>(roundHalfEven(double(counts[k]) * static_cast<double>(scale))));
    }
    return bands;
}

qint32 holdingAmountObject(double amount) {
    const double rounded = roundHalfEven(std::fabs(amount));
    constexpr double kMax = std::numeric_limits<quint32>::max();
    // NaN becomes 0 and anything at or above the unsigned 32-bit maximum is held there. Example:
    // −2.5 gives |−2.5| = 2.5, rounded half-even to 2.
    const quint32 value = std::isnan(rounded) ? 0u
                          : rounded >= kMax   ? std::numeric_limits<quint32>::max()
                                              : static_cast<quint32>(rounded);
    return static_cast<qint32>(value);
}

qint32 holdingBarLength(double amount, double largest) {
    // With no usable largest amount, every holding gets the shortest bar rather than dividing by
    // zero.
    if (largest == 0.0 || std::isnan(largest))
        return 1;
    const double q = std::fabs(amount / largest * kAmountBarLength);
    // Written as a negation so that a NaN quotient also falls to the minimum length 1.
    if (!(q >= 1.0))
        return 1;
    // Painters hold the bar to 60 pixels; keep the object well inside 32 bits as well.
    return static_cast<qint32>(std::min(roundHalfEven(q), 1e9));
}

QString directionText(qint32 direction) {
    if (direction == -1)
        return QStringLiteral("减仓");
    if (direction == 1)
        return QStringLiteral("增仓");
    return QStringLiteral("不变");
}

QString sectorText(const ReferenceTables& tables, qint32 plateId) {
    if (plateId < 0)
        return QStringLiteral("其他板块");
    return tables.sectorName(plateId);
}

QString recentHoldingsCaption(int count) {
    return QStringLiteral("近期持股：") + stockCountText(count);
}

QString fullRecordCaption(int count) {
    return QStringLiteral("全部作战记录：") + stockCountText(count);
}

void writeHoldingRows(ResultGrid& grid, const std::vector<HoldingRow>& rows) {
    // Rows are numbered from 1; resetGrid is given the row count first.
    resetGrid(grid, static_cast<int>(rows.size()));
    int r = 1;
    for (const HoldingRow& row : rows) {
        // Column 0 carries the amount object and column 2 the bar length, set alongside their
        // cells in the order the header documents. Column 2's text is the row's empty string.
        grid.setObject(0, r, row.amountObject);
        grid.setCell(0, r, row.texts[0]);
        grid.setCell(1, r, row.texts[1]);
        grid.setObject(2, r, row.barLength);
        for (int c = 2; c < kHoldingColumns; ++c)
            grid.setCell(c, r, row.texts[std::size_t(c)]);
        ++r;
    }
}

} // namespace tamso
