/*
 * Reads the three small raw files row by row through RawCsv, with a RowCheck deciding for each row
 * whether it is kept or reported as skipped. readStocks keeps one row per code, in code order.
 * readBonus drops exact repeats and files each event under its stock. readIndex appends dated
 * closes and hands them to settleTable. readStocks must come first, because readBonus sizes
 * market.bonus from market.stocks and its codeIndex points into that vector.
 */
#include "analysis/read/smallfilereaders.h"

#include "analysis/read/pricetable.h"
#include "analysis/read/rawcsv.h"

#include "data/textcodec.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace tamso {

std::vector<RawStock> readStocks(const QString& folder, InputReport& report) {
    RawCsv csv(folder, RawFile::Stocks, false);
    const int code = csv.column(u8"代码");
    const int name = csv.column(u8"名称");
    const int sector = csv.column(u8"行业");
    struct Row {
        RawStock stock;
        qint64 line;
    };
    std::vector<Row> rows;
    GbkEncoder gbk;
    while (csv.next()) {
        report.countRead(RawFile::Stocks);
        RowCheck check(csv, report);
        const std::string_view codeText = check.required(code);
        const std::optional<int> number = parseStockCode(codeText);
        // The code error is added only while the row is still good, so a row already rejected gets
        // no second reason.
        if (check.ok() && !number)
            check.reject("not a six-digit stock code");
        RawStock stock;
        // The 0 only fills a stock whose row check has already rejected.
        stock.code = number.value_or(0);
        stock.name = fromUtf8(check.required(name));
        stock.sector = fromUtf8(check.text(sector));
        // GBK forms are made only for rows that passed the other checks. A name or sector that GBK
        // cannot hold rejects the whole row.
        if (check.ok()) {
            const std::optional<QByteArray> gbkName = gbk.encode(stock.name);
            const std::optional<QByteArray> gbkSector = gbk.encode(stock.sector);
            if (!gbkName || !gbkSector) {
                check.reject("text not representable in GBK");
            } else {
                stock.gbkName = *gbkName;
                stock.gbkSector = *gbkSector;
            }
        }
        if (check.finish())
            rows.push_back({std::move(stock), csv.line()});
    }
    // A stable sort keeps each code's rows in file order, which the last-row rule below relies on.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.stock.code < b.stock.code; });
    std::vector<RawStock> stocks;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i + 1;
        while (j < rows.size() && rows[j].stock.code == rows[i].stock.code)
            ++j;
        // The rows of the code are in file order: the last one stands.
        const RawStock& kept = rows[j - 1].stock;
        for (std::size_t k = i; k + 1 < j; ++k) {
            const bool same =
                rows[k].stock.name == kept.name && rows[k].stock.sector == kept.sector;
            report.skip(RawFile::Stocks, rows[k].line,
                        same ? "duplicate row" : "renamed: the code's last row counts");
        }
        stocks.push_back(std::move(rows[j - 1].stock));
        i = j;
    }
    // The used count is the number of distinct codes, not of rows read.
    report.countUsed(RawFile::Stocks, static_cast<qint64>(stocks.size()));
    if (stocks.empty())
        csv.fail("has no usable row");
    return stocks;
}

void readIndex(const QString& folder, RawMarket& market, InputReport& report) {
    RawCsv csv(folder, RawFile::Index, false);
    const int date = csv.column(u8"日期");
    const int close = csv.column(u8"收盘");
    std::vector<SeriesRun> runs;
    std::vector<int> lines;
    while (csv.next()) {
        report.countRead(RawFile::Index);
        RowCheck check(csv, report);
        const int day = check.date(date);
        const double value = check.number(close);
        // Zero and negative closes are rejected here, while bonus.csv accepts zero.
        if (check.ok() && value <= 0)
            check.reject("price or factor not positive");
        if (!check.finish())
            continue;
        addToRuns(runs, 0, market.index.dates.size());
        market.index.dates.push_back(day);
        market.index.closes.push_back(value);
        lines.push_back(lineNumber(csv.line()));
    }
    // The line numbers go along with the rows so settleTable can report any rows it drops. The
    // used count is taken from market.index after it runs.
    settleTable(market.index, lines, runs, 1, RawFile::Index, report);
    const auto used = static_cast<qint64>(market.index.rows());
    report.countUsed(RawFile::Index, used);
    if (used == 0)
        csv.fail("has no usable row");
}

void readBonus(const QString& folder, RawMarket& market, const std::vector<int>& codeIndex,
               InputReport& report) {
    // market.bonus gets one empty list per stock before the presence check, so it matches
    // market.stocks even when the file is absent.
    market.bonus.assign(market.stocks.size(), {});
    // true opens bonus.csv as optional, and present() tells whether it was found.
    RawCsv csv(folder, RawFile::Bonus, true);
    if (!csv.present())
        return;
    const int code = csv.column(u8"代码");
    const int date = csv.column(u8"除权日");
    const int per10 = csv.column(u8"每10股送转");
    struct Row {
        int stock;
        BonusEvent event;
        qint64 line;
    };
    std::vector<Row> rows;
    while (csv.next()) {
        report.countRead(RawFile::Bonus);
        RowCheck check(csv, report);
        const int stock = check.stock(code, codeIndex);
        const int day = check.date(date);
        const double value = check.number(per10);
        if (check.ok() && value < 0)
            check.reject("negative bonus");
        if (check.finish())
            rows.push_back({stock, {day, value}, csv.line()});
    }
    // Sorting by stock, date and amount puts exact repeats next to each other and leaves each
    // stock's events by ascending date. Because the sort is stable, the first row in the file
    // survives.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.stock, a.event.date, a.event.per10) <
               std::tie(b.stock, b.event.date, b.event.per10);
    });
    // Only a full match of stock, date and amount counts as a duplicate. Two events on one day
    // with different amounts are both kept.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0 && rows[i].stock == rows[i - 1].stock &&
            rows[i].event.date == rows[i - 1].event.date &&
            rows[i].event.per10 == rows[i - 1].event.per10) {
            report.skip(RawFile::Bonus, rows[i].line, "duplicate row");
            continue;
        }
        market.bonus[static_cast<std::size_t>(rows[i].stock)].push_back(rows[i].event);
        report.countUsed(RawFile::Bonus);
    }
}

} // namespace tamso
