#pragma once

#include "views/ranking/rankingqueries.h"

#include <QDate>
#include <QString>

#include <array>
#include <utility>
#include <vector>

namespace tamso {

struct ReferenceTables;
class ResultGrid;

// Full length of the preference and return bars, in pixels.
inline constexpr int kProfileBarWidth = 60;

// Title line: "操作股票分析  " + first 4 characters of the holder name + "  入市时间：" + the entry
// date as yyyy年mm月dd日 + "  炒股年限：" + the holding period from the entry date to today.
QString profileTitle(const QString& holderName, const QDate& firstDate, const QDate& today);

// One shown row of the investment-preference block.
struct PreferenceRow {
    QString name;      // "其他板块" or the sector name cut to 6 characters
    QString countText; // "12只"
    int barWidth = 0;
};
// Rows of the block from the fund's (PlateID, OptCount) records, most stocks first (at most 4
// are shown). Row 0 has the full-length bar; the others are scaled to row 0's count (0 when that
// count is not positive).
std::vector<PreferenceRow> makePreferenceRows(const std::vector<std::pair<qint32, qint32>>& records,
                                              const ReferenceTables& tables);
QString preferenceSectorName(const ReferenceTables& tables, qint32 plateId);

// One return band: its count (the full stored value, not cut to 8 bits), count text and bar.
struct ReturnBand {
    qint32 count = 0;
    QString countText;
    int barWidth = 0;
};
// Bars scaled by 60 / largest count (held in single precision); all 0 when no count is positive.
std::array<ReturnBand, 4> makeReturnBands(const std::array<qint32, 4>& counts);

// Amount object of a holding: |amount| rounded half-even, as an unsigned 32-bit value (amounts
// beyond its range are held at its maximum).
qint32 holdingAmountObject(double amount);
// Bar length of a holding against the fund's largest amount: |amount / largest * 60| rounded,
// at least 1. A largest amount of 0 (or none) gives every holding the shortest bar, 1.
qint32 holdingBarLength(double amount, double largest);
// "减仓" for -1, "增仓" for 1, "不变" for anything else.
QString directionText(qint32 direction);
// "其他板块" for a negative PlateID, otherwise the whole sector name.
QString sectorText(const ReferenceTables& tables, qint32 plateId);

// One row of a holdings grid: object of column 0, bar length (object of column 2), texts.
struct HoldingRow {
    qint32 amountObject = 0;
    qint32 barLength = 0;
    std::array<QString, kHoldingColumns> texts;
};

// A holdings grid with its status caption.
struct HoldingBlock {
    QString caption;
    std::vector<HoldingRow> rows;
};

// Everything the profile panel shows for one fund.
struct FundProfile {
    QString title;
    QString operatedStocks;
    QString averageReturn;
    QString totalReturn;
    std::vector<PreferenceRow> preferenceRows; // 0 to 4 rows; the others stay hidden
    std::array<ReturnBand, 4> bands;
    HoldingBlock recentHoldings;
    HoldingBlock fullRecord;
};

// Captions of the holdings panels for n records.
QString recentHoldingsCaption(int count);
QString fullRecordCaption(int count);

// Fills a holdings grid: resetGrid with the row count, then each row in the order object of
// column 0, text of column 0, text of column 1, bar length of column 2, texts of columns 3 to 5.
void writeHoldingRows(ResultGrid& grid, const std::vector<HoldingRow>& rows);

} // namespace tamso
