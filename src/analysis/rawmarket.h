#pragma once

#include "analysis/inputreport.h"

#include <QByteArray>
#include <QString>

#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tamso {

// Input the engine cannot use at all (a missing file or column, a file that is not UTF-8 CSV, no
// usable row). The message names the file.
class AnalysisInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RawStock {
    int code = 0;         // the six digits as a number
    QString name;         // 名称
    QString sector;       // 行业, may be empty
    QByteArray gbkName;   // the name in GBK, whole
    QByteArray gbkSector; // the sector in GBK
};

// Daily closes of one stock or the index, by ascending date, one per day.
struct PriceSeries {
    std::span<const int> dates; // yyyymmdd
    std::span<const double> closes;
    std::span<const double> factors; // cumulative back-adjustment factor; empty for the index
};

// The daily closes of many series in three flat arrays (20 bytes a day, no allocation per
// series); series i is the slice [begin[i], end[i]).
struct PriceTable {
    std::vector<int> dates;
    std::vector<double> closes;
    std::vector<double> factors; // empty when the series have none
    std::vector<std::size_t> begin;
    std::vector<std::size_t> end;

    PriceSeries series(std::size_t i) const {
        const std::size_t b = begin[i];
        const std::size_t n = end[i] - b;
        return {std::span(dates).subspan(b, n), std::span(closes).subspan(b, n),
                factors.empty() ? std::span<const double>() : std::span(factors).subspan(b, n)};
    }
    std::size_t rows() const {
        std::size_t total = 0;
        for (std::size_t i = 0; i < begin.size(); ++i)
            total += end[i] - begin[i];
        return total;
    }
};

// One stock's trading days in one calendar quarter, summed as the formulas use them: with g the
// share factor of the day, Q = close × g and P = close × 复权因子.
struct QuarterPrices {
    int quarter = 0; // year × 4 + (month − 1) / 3
    int days = 0;
    double sumQ = 0; // Σ Q over the days, in date order
    double sumP = 0; // Σ P
    // Of the quarter's last trading day.
    double lastClose = 0;
    double lastQ = 0;
    double lastP = 0;
};

// A stock's close, Q and P on one day.
struct DayPrices {
    int date = 0; // yyyymmdd; 0: no such day
    double close = 0;
    double q = 0;
    double p = 0;
};

// Everything the formulas read of a stock's daily prices: its first day, its last day on or
// before the as-of date, and its quarters (a slice of RawMarket::quarters, by quarter).
struct StockPriceSummary {
    int firstDate = 0; // 0: the stock has no price
    DayPrices atAsOf;
    std::size_t quarterBegin = 0;
    std::size_t quarterEnd = 0;
    // Its P on the index's days: dailyCount days from index day dailyFirstDay on, at dailyBegin
    // in RawMarket::dailyReturnPrices[dailyPart].
    std::size_t dailyPart = 0;
    std::size_t dailyBegin = 0;
    std::size_t dailyFirstDay = 0;
    std::size_t dailyCount = 0;
};

// The quarter of a yyyymmdd date as a number that grows with time.
inline int quarterKey(int ymd) {
    return ymd / 10000 * 4 + (ymd / 100 % 100 - 1) / 3;
}

struct BonusEvent {
    int date = 0;     // 除权日
    double per10 = 0; // 每10股送转
};

// A good row of holders.csv. Fields are numbers into RawMarket's lists.
struct HolderRow {
    int stock = 0; // index into RawMarket::stocks
    int period = 0;
    int announced = 0;
    int holder = 0; // index into RawMarket::holderNames
    int nature = 0; // index into RawMarket::natures
    int line = 0;
    double shares = 0;
    double percent = 0;
};

// The order the engine walks holder rows in: by stock, period, holder, nature, shares, percent and
// announcement, then by line, so rows equal in every field follow each other in file order. (An
// object, not a function: std::sort then compares inline, millions of rows.)
struct HolderRowOrder {
    bool operator()(const HolderRow& a, const HolderRow& b) const {
        return std::tie(a.stock, a.period, a.holder, a.nature, a.shares, a.percent, a.announced,
                        a.line) < std::tie(b.stock, b.period, b.holder, b.nature, b.shares,
                                           b.percent, b.announced, b.line);
    }
};
inline constexpr HolderRowOrder holderRowBefore{};

// Whether each stock's rows lie together (the stocks in any order) and, when sortedWithin, are
// sorted by holderRowBefore there.
inline bool eachStockTogether(const std::vector<HolderRow>& rows, std::size_t stockCount,
                              bool sortedWithin) {
    std::vector<char> met(stockCount, 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto stock = static_cast<std::size_t>(rows[i].stock);
        if (i > 0 && rows[i].stock == rows[i - 1].stock) {
            if (sortedWithin && holderRowBefore(rows[i], rows[i - 1]))
                return false;
        } else if (stock >= stockCount || std::exchange(met[stock], 1) != 0) {
            return false;
        }
    }
    return true;
}

struct HolderName {
    std::string text;
    // The manager the name stands for when a row of it is a private fund's: an index into
    // RawMarket::managers; kNoManager when the text before the dash is empty, kNotGbk when the
    // manager's name cannot be written in GBK, kNotYet until a private row needed it.
    int manager = -3;
    bool saysPrivate = false; // holds "私募"
};
inline constexpr int kNoManager = -1;
inline constexpr int kNotGbk = -2;
inline constexpr int kNotYet = -3;

struct HolderNature {
    std::string text;
    bool isPrivate = false; // "私募基金"
    bool isEmpty = false;
};

// The raw files as read: every good row, nothing computed yet.
struct RawMarket {
    std::vector<RawStock> stocks; // ordered by code; the index is the CodeID
    // The daily prices of the stocks, summed per quarter as they are read: 20 bytes a day for
    // twenty years of a whole market would be most of the memory and much of the time.
    int pricesAsOf = 0;                            // the as-of date the summaries were made for
    std::vector<StockPriceSummary> priceSummaries; // per stock
    std::vector<QuarterPrices> quarters;
    std::vector<std::vector<BonusEvent>> bonus; // per stock, by date
    PriceTable index;                           // one series
    // Each stock's total-return price on the index's days, from the first index day on or after
    // its first day to the last its days reach: the last of its prices on or before each, for the
    // follower backtest. One array per part prices.csv was read in.
    std::vector<std::vector<double>> dailyReturnPrices;
    // Each stock's rows together, sorted by holderRowBefore there; the stocks in the order the
    // file gives them (by stock when it mixes them).
    std::vector<HolderRow> holders;
    std::vector<HolderName> holderNames;
    std::vector<HolderNature> natures;
    std::vector<QString> managers;       // manager names, in the order first met
    std::vector<QByteArray> managersGbk; // the same in GBK

    // The index's last day: no list is announced after it.
    int lastIndexDay() const { return index.dates.empty() ? 0 : index.series(0).dates.back(); }

    // Whether the row is a private fund's.
    bool isPrivate(const HolderRow& row) const {
        const HolderNature& nature = natures[static_cast<std::size_t>(row.nature)];
        return nature.isPrivate ||
               (nature.isEmpty && holderNames[static_cast<std::size_t>(row.holder)].saysPrivate);
    }
};

// Reads the raw files of folder, summing prices for the as-of date asOf (0: the latest 公告日 of
// the good rows of holders.csv). Bad rows are skipped and counted in report. Throws
// AnalysisInputError when a required file or column is missing, a file is not UTF-8 CSV, or
// stocks.csv, prices.csv or index.csv has no good row. prices.csv is read in priceParts parts at
// the same time (0: one per core for a big file); the result is the same for any number.
RawMarket readRawMarket(const QString& folder, InputReport& report, int asOf = 0,
                        int priceParts = 0);

} // namespace tamso
