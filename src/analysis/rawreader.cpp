#include "analysis/asofgate.h"
#include "analysis/csvstream.h"
#include "analysis/hugepages.h"
#include "analysis/pagesahead.h"
#include "analysis/plainholderrow.h"
#include "analysis/plainpricerow.h"
#include "analysis/pricechunks.h"
#include "analysis/rawfields.h"
#include "analysis/rawmarket.h"
#include "analysis/rules/announcementdate.h"
#include "analysis/workerthread.h"

#include "data/textcodec.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

namespace tamso {

namespace {

constexpr int kCodeCount = 1000000;

// Texts numbered 0, 1, 2, … in the order they are added, looked up by their bytes. Open
// addressing over a flat array of (hash, number) slots: millions of holder rows look their names
// up, and a node-based map spends most of that time following pointers.
class InternedTexts {
public:
    // The number of text; -1 when it was never added.
    int find(std::string_view text) const {
        if (m_texts.empty())
            return -1;
        const std::uint64_t hash = std::hash<std::string_view>{}(text);
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Slot slot = m_slots[i];
            if (slot.number < 0)
                return -1;
            if (slot.tag == tag && m_texts[static_cast<std::size_t>(slot.number)] == text)
                return slot.number;
        }
    }
    // Adds a text not added before; returns its number.
    int add(std::string_view text) {
        if ((m_texts.size() + 1) * 2 > m_slots.size())
            grow();
        const int number = static_cast<int>(m_texts.size());
        m_texts.emplace_back(text);
        place(std::hash<std::string_view>{}(text), number);
        return number;
    }

private:
    struct Slot {
        std::uint32_t tag = 0;
        int number = -1; // -1: empty
    };

    void place(std::uint64_t hash, int number) {
        std::size_t i = hash & m_mask;
        while (m_slots[i].number >= 0)
            i = (i + 1) & m_mask;
        m_slots[i] = {static_cast<std::uint32_t>(hash >> 32), number};
    }

    void grow() {
        m_slots.assign(std::max<std::size_t>(m_slots.size() * 2, 64), Slot{});
        m_mask = m_slots.size() - 1;
        for (std::size_t n = 0; n < m_texts.size(); ++n)
            place(std::hash<std::string_view>{}(m_texts[n]), static_cast<int>(n));
    }

    std::vector<std::string> m_texts;
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
};

QString rawFilePath(const QString& folder, RawFile file) {
    return QDir(folder).filePath(QLatin1String(rawFileName(file)));
}

// The columns of one file, found by name in its header row.
class RawCsv {
public:
    RawCsv(const QString& folder, RawFile file, bool optional)
        : m_file(file) {
        const QString path = rawFilePath(folder, file);
        if (!QFileInfo(path).isFile()) {
            if (optional)
                return;
            fail("is missing");
        }
        try {
            m_csv.emplace(path, QString::fromLatin1(rawFileName(file)));
            m_hasHeader = m_csv->next();
        } catch (const CsvError& error) {
            throw AnalysisInputError(error.what());
        }
        if (!m_hasHeader) {
            if (optional)
                return;
            fail("is empty: it needs a header row");
        }
        for (int i = 0; i < m_csv->fieldCount(); ++i) {
            if (!validUtf8(m_csv->field(i)))
                fail("is not UTF-8 text (a GBK file? save it as UTF-8)");
            // Lines ending in a lone CR run together into one line.
            if (m_csv->field(i).find('\r') != std::string_view::npos)
                fail("has lines ending in a lone CR (classic Mac text): save it with LF or CRLF "
                     "line ends");
        }
    }

    // The rows of a part of a file whose columns are known: those starting at a byte offset in
    // [begin, end), the line at begin numbered firstLine (see CsvStream).
    RawCsv(const QString& folder, RawFile file, qint64 begin, qint64 end, qint64 firstLine)
        : m_file(file)
        , m_hasHeader(true) {
        try {
            m_csv.emplace(rawFilePath(folder, file), QString::fromLatin1(rawFileName(file)), begin,
                          end, firstLine);
        } catch (const CsvError& error) {
            throw AnalysisInputError(error.what());
        }
    }

    bool present() const { return m_hasHeader; }
    RawFile file() const { return m_file; }
    // Where the rows after the current one start: the byte offset and the line.
    qint64 offset() const { return m_csv->offset(); }
    qint64 nextLine() const { return m_csv->nextLine(); }

    // The position of the column named name; throws when there is none.
    int column(std::u8string_view name) const {
        const std::string_view wanted(reinterpret_cast<const char*>(name.data()), name.size());
        for (int i = 0; i < m_csv->fieldCount(); ++i) {
            if (trimField(m_csv->field(i)) == wanted)
                return i;
        }
        fail("has no column \"" + std::string(wanted) + "\"");
    }

    bool next() {
        try {
            return m_csv->next();
        } catch (const CsvError& error) {
            throw AnalysisInputError(error.what());
        }
    }
    // See CsvStream.
    std::string_view unreadBytes() const { return m_csv->unreadBytes(); }
    void skipLine(std::size_t bytes) { m_csv->skipLine(bytes); }
    std::string_view field(int i) const { return trimField(m_csv->field(i)); }
    qint64 line() const { return m_csv->line(); }
    bool recordEndsLine() const { return m_csv->recordEndsLine(); }

    [[noreturn]] void fail(const std::string& what) const {
        throw AnalysisInputError(std::string(rawFileName(m_file)) + " " + what);
    }

private:
    RawFile m_file;
    std::optional<CsvStream> m_csv;
    bool m_hasHeader = false;
};

// Checks one row's fields in turn; the first bad one names the reason the row is skipped.
class RowCheck {
public:
    RowCheck(const RawCsv& csv, InputReport& report)
        : m_csv(csv)
        , m_report(report) {}

    bool ok() const { return m_reason == nullptr; }
    void reject(const char* reason) {
        if (m_reason == nullptr)
            m_reason = reason;
    }
    // Counts the row as skipped when a check failed; true when it is good. A bad last row
    // without a line end is a file cut off inside it, not a bad row: the whole file fails.
    bool finish() {
        if (m_reason == nullptr)
            return true;
        if (!m_csv.recordEndsLine())
            m_csv.fail("在一行中间结束（文件不完整？）");
        m_report.skip(m_csv.file(), m_csv.line(), m_reason);
        return false;
    }

    // known: the text was met in a good row before, so it is valid UTF-8 without a NUL byte.
    std::string_view text(int column, bool known = false) {
        const std::string_view value = m_csv.field(column);
        if (ok() && !known && !validUtf8(value))
            reject("text not UTF-8");
        // The name files end a text at its first NUL byte: the text would be cut there.
        if (ok() && !known && value.find('\0') != std::string_view::npos)
            reject("NUL byte in a field");
        return value;
    }
    std::string_view required(int column, bool known = false) {
        const std::string_view value = text(column, known);
        if (ok() && value.empty())
            reject("required field empty");
        return value;
    }
    double number(int column) { return parsed(column, parseNumber, "not a number"); }
    int date(int column) { return parsed(column, parseYmd, "not a date that exists (YYYYMMDD)"); }
    // The stock's index, or -1.
    int stock(int column, const std::vector<int>& codeIndex) {
        if (!ok())
            return -1;
        const std::string_view value = m_csv.field(column);
        const std::optional<int> code = parseStockCode(value);
        if (!code) {
            reject(value.empty() ? "required field empty" : "not a six-digit stock code");
            return -1;
        }
        const int index = codeIndex[static_cast<std::size_t>(*code)];
        if (index < 0)
            reject("unknown stock code");
        return index;
    }

private:
    // A required field read by parse; a row whose field is empty or does not parse is rejected
    // with the reason, and gives the type's zero.
    template <typename Value>
    Value parsed(int column, std::optional<Value> (*parse)(std::string_view), const char* problem) {
        if (!ok())
            return Value{};
        const std::string_view value = m_csv.field(column);
        if (value.empty()) {
            reject("required field empty");
            return Value{};
        }
        const std::optional<Value> result = parse(value);
        if (!result)
            reject(problem);
        return result.value_or(Value{});
    }

    const RawCsv& m_csv;
    InputReport& m_report;
    const char* m_reason = nullptr;
};

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// stocks.csv: one stock per code. A code given again with another name or sector is a stock
// renamed (ST and back, a new sector): its last row counts, the others are reported.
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
        if (check.ok() && !number)
            check.reject("not a six-digit stock code");
        RawStock stock;
        stock.code = number.value_or(0);
        stock.name = fromUtf8(check.required(name));
        stock.sector = fromUtf8(check.text(sector));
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
    report.countUsed(RawFile::Stocks, static_cast<qint64>(stocks.size()));
    if (stocks.empty())
        csv.fail("has no usable row");
    return stocks;
}

// A line number as the rows keep it (a file of more than two billion lines has its later lines
// named by the largest).
int lineNumber(qint64 line) {
    return static_cast<int>(std::min<qint64>(line, INT_MAX));
}

// A stretch of rows of one series, as they came in the file.
struct SeriesRun {
    std::size_t series;
    std::size_t begin;
    std::size_t end;
};

// Adds row (the next one of the table) of series to the runs.
void addToRuns(std::vector<SeriesRun>& runs, std::size_t series, std::size_t row) {
    if (!runs.empty() && runs.back().series == series)
        runs.back().end = row + 1;
    else
        runs.push_back({series, row, row + 1});
}

// Puts the rows of each series together (copied only when a series came in more than one run),
// sorts each series by date, keeps one row of rows repeated exactly and drops every row of a day
// given two different prices, reporting them at their lines (lines: each row's, as the table).
void settleTable(PriceTable& table, std::vector<int>& lines, const std::vector<SeriesRun>& runs,
                 std::size_t seriesCount, RawFile file, InputReport& report) {
    const bool withFactors = !table.factors.empty();
    std::vector<std::size_t> count(seriesCount, 0);
    std::vector<int> runCount(seriesCount, 0);
    for (const SeriesRun& run : runs) {
        count[run.series] += run.end - run.begin;
        runCount[run.series] += 1;
    }
    table.begin.assign(seriesCount, 0);
    table.end.assign(seriesCount, 0);
    if (std::all_of(runCount.begin(), runCount.end(), [](int n) { return n <= 1; })) {
        for (const SeriesRun& run : runs) {
            table.begin[run.series] = run.begin;
            table.end[run.series] = run.end;
        }
    } else {
        std::size_t offset = 0;
        for (std::size_t s = 0; s < seriesCount; ++s) {
            table.begin[s] = offset;
            table.end[s] = offset;
            offset += count[s];
        }
        PriceTable grouped;
        std::vector<int> groupedLines(offset);
        grouped.dates.resize(offset);
        grouped.closes.resize(offset);
        if (withFactors)
            grouped.factors.resize(offset);
        for (const SeriesRun& run : runs) {
            const auto from = static_cast<std::ptrdiff_t>(run.begin);
            const auto to = static_cast<std::ptrdiff_t>(run.end);
            const auto at = static_cast<std::ptrdiff_t>(table.end[run.series]);
            std::copy(table.dates.begin() + from, table.dates.begin() + to,
                      grouped.dates.begin() + at);
            std::copy(table.closes.begin() + from, table.closes.begin() + to,
                      grouped.closes.begin() + at);
            if (withFactors)
                std::copy(table.factors.begin() + from, table.factors.begin() + to,
                          grouped.factors.begin() + at);
            std::copy(lines.begin() + from, lines.begin() + to, groupedLines.begin() + at);
            table.end[run.series] += run.end - run.begin;
        }
        table.dates = std::move(grouped.dates);
        table.closes = std::move(grouped.closes);
        table.factors = std::move(grouped.factors);
        lines = std::move(groupedLines);
    }

    std::vector<std::size_t> order;
    std::vector<int> dates;
    std::vector<double> closes;
    std::vector<double> factors;
    for (std::size_t s = 0; s < seriesCount; ++s) {
        const std::size_t b = table.begin[s];
        const std::size_t e = table.end[s];
        bool ordered = true;
        for (std::size_t i = b + 1; i < e && ordered; ++i)
            ordered = table.dates[i - 1] < table.dates[i];
        if (ordered)
            continue;
        order.resize(e - b);
        std::iota(order.begin(), order.end(), b);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            return table.dates[x] < table.dates[y];
        });
        dates.clear();
        closes.clear();
        factors.clear();
        for (std::size_t i = 0; i < order.size();) {
            const std::size_t head = order[i];
            std::size_t j = i + 1;
            bool conflict = false;
            while (j < order.size() && table.dates[order[j]] == table.dates[head]) {
                const std::size_t other = order[j];
                conflict = conflict || table.closes[other] != table.closes[head] ||
                           (withFactors && table.factors[other] != table.factors[head]);
                ++j;
            }
            for (std::size_t k = i + 1; k < j; ++k)
                report.skip(file, lines[order[k]], conflict ? "conflicting rows" : "duplicate row");
            if (conflict) {
                report.skip(file, lines[head], "conflicting rows");
            } else {
                dates.push_back(table.dates[head]);
                closes.push_back(table.closes[head]);
                if (withFactors)
                    factors.push_back(table.factors[head]);
            }
            i = j;
        }
        std::copy(dates.begin(), dates.end(), table.dates.begin() + static_cast<std::ptrdiff_t>(b));
        std::copy(closes.begin(), closes.end(),
                  table.closes.begin() + static_cast<std::ptrdiff_t>(b));
        if (withFactors)
            std::copy(factors.begin(), factors.end(),
                      table.factors.begin() + static_cast<std::ptrdiff_t>(b));
        table.end[s] = b + dates.size();
    }
}

// Rows a file of this size holds at most, for reserving: its rows are at least minRowBytes long.
std::size_t rowsAtMost(const QString& folder, RawFile file, std::size_t minRowBytes) {
    const qint64 size = QFileInfo(rawFilePath(folder, file)).size();
    return static_cast<std::size_t>(std::max<qint64>(size, 0)) / minRowBytes + 1;
}

// The price summaries of the stocks of one reading of prices.csv, or of one part of it.
struct PriceSums {
    std::vector<StockPriceSummary> summaries; // per stock; those of stocks not met stay empty
    std::vector<int> stocks;                  // the stocks met, in the order they came
    std::vector<QuarterPrices> quarters;
    std::vector<double> dailyReturnPrices; // on the index's days, each stock's together
};

// Sums the days of the stocks' prices into quarters as the formulas read them. Each stock's days
// must come together and by ascending date; the sums then add in date order, exactly as a walk
// over the stored days would.
class PriceSummer {
public:
    PriceSummer(const RawMarket& market, AsOfGate& asOf, PriceSums& sums)
        : m_market(market)
        , m_sums(sums)
        , m_asOf(asOf) {
        m_sums.summaries.assign(market.stocks.size(), {});
        m_sums.stocks.clear();
        m_sums.quarters.clear();
        m_sums.dailyReturnPrices.clear();
        m_started.assign(market.stocks.size(), 0);
        m_asOfBound = asOf.bound();
        m_asOfSettled = asOf.settled();
    }

    // Adds a day of stock; false when the stock's days do not come together by ascending date.
    bool add(int stock, int date, double close, double factor) {
        if (stock != m_stock) {
            if (m_started[static_cast<std::size_t>(stock)] != 0)
                return false;
            m_started[static_cast<std::size_t>(stock)] = 1;
            closeStock();
            m_stock = stock;
            m_sums.stocks.push_back(stock);
            m_summary = &m_sums.summaries[static_cast<std::size_t>(stock)];
            m_summary->firstDate = date;
            m_summary->quarterBegin = m_sums.quarters.size();
            m_summary->dailyBegin = m_sums.dailyReturnPrices.size();
            m_indexDay = 0;
            m_bonus = &m_market.bonus[static_cast<std::size_t>(stock)];
            m_nextBonus = 0;
            m_shareFactor = 1;
            m_lastDate = 0;
        }
        if (date <= m_lastDate)
            return false;
        m_lastDate = date;
        while (m_nextBonus < m_bonus->size() && (*m_bonus)[m_nextBonus].date <= date) {
            m_shareFactor *= 1 + (*m_bonus)[m_nextBonus].per10 / 10;
            ++m_nextBonus;
        }
        const int quarter = quarterKey(date);
        if (m_sums.quarters.size() == m_summary->quarterBegin ||
            m_sums.quarters.back().quarter != quarter) {
            makeRoomForOneMore(m_sums.quarters);
            m_sums.quarters.push_back({quarter, 0, 0, 0, 0, 0, 0});
        }
        QuarterPrices& sums = m_sums.quarters.back();
        const double q = close * m_shareFactor;
        const double p = close * factor;
        sums.days += 1;
        sums.sumQ += q;
        sums.sumP += p;
        sums.lastClose = close;
        sums.lastQ = q;
        sums.lastP = p;
        noteAsOf(stock, {date, close, q, p});
        addOnIndexDays(date, p);
        return true;
    }

    // Ends the stocks' days: settles the days kept aside against the as-of date, waiting for it.
    void finish() {
        closeStock();
        settleAsOf();
    }

private:
    // The price counts from the index day on or after its date; the index days between the
    // stock's days keep the last price before them.
    void addOnIndexDays(int date, double p) {
        const std::span<const int> indexDates = m_market.index.series(0).dates;
        StockPriceSummary& summary = *m_summary;
        if (summary.dailyCount == 0 && m_indexDay == 0)
            m_indexDay = static_cast<std::size_t>(
                std::lower_bound(indexDates.begin(), indexDates.end(), date) - indexDates.begin());
        while (m_indexDay < indexDates.size() && indexDates[m_indexDay] < date)
            ++m_indexDay;
        if (m_indexDay == indexDates.size())
            return; // after the last index day
        const std::size_t day = m_indexDay;
        std::vector<double>& prices = m_sums.dailyReturnPrices;
        if (summary.dailyCount == 0)
            summary.dailyFirstDay = day;
        else if (day < summary.dailyFirstDay + summary.dailyCount)
            summary.dailyCount -= 1; // the same index day: the later price replaces it
        while (summary.dailyFirstDay + summary.dailyCount < day) {
            makeRoomForOneMore(prices);
            prices.push_back(prices.back());
            summary.dailyCount += 1;
        }
        makeRoomForOneMore(prices);
        if (summary.dailyBegin + summary.dailyCount < prices.size())
            prices.back() = p;
        else
            prices.push_back(p);
        summary.dailyCount += 1;
    }

    void closeStock() {
        if (m_summary != nullptr)
            m_summary->quarterEnd = m_sums.quarters.size();
    }

    // Days come by ascending date, so the last one on or before the as-of date is the latest
    // taken. A day after the bound known so far is kept aside until the date is settled.
    void noteAsOf(int stock, const DayPrices& day) {
        if (day.date <= m_asOfBound) {
            m_summary->atAsOf = day;
            return;
        }
        if (m_asOfSettled)
            return;
        m_asOfBound = m_asOf.bound();
        m_asOfSettled = m_asOf.settled();
        if (day.date <= m_asOfBound) {
            m_summary->atAsOf = day;
            return;
        }
        if (m_asOfSettled)
            return;
        m_laterDays.push_back({stock, day});
        if (m_laterDays.size() >= kMaxLaterDays) // bounded memory: wait for the holders instead
            settleAsOf();
    }

    void settleAsOf() {
        if (!m_asOfSettled) {
            m_asOfBound = m_asOf.wait();
            m_asOfSettled = true;
        }
        for (const auto& [stock, day] : m_laterDays) {
            DayPrices& atAsOf = m_sums.summaries[static_cast<std::size_t>(stock)].atAsOf;
            if (day.date <= m_asOfBound && day.date > atAsOf.date)
                atAsOf = day;
        }
        m_laterDays.clear();
        m_laterDays.shrink_to_fit();
    }

    static constexpr std::size_t kMaxLaterDays = 1 << 20;

    const RawMarket& m_market;
    PriceSums& m_sums;
    AsOfGate& m_asOf;
    int m_asOfBound = 0;
    bool m_asOfSettled = false;
    std::vector<std::pair<int, DayPrices>> m_laterDays; // stock and day
    std::vector<char> m_started;
    int m_stock = -1;
    StockPriceSummary* m_summary = nullptr;
    const std::vector<BonusEvent>* m_bonus = nullptr;
    std::size_t m_nextBonus = 0;
    double m_shareFactor = 1;
    int m_lastDate = 0;
    std::size_t m_indexDay = 0; // the first index day on or after the stock's last day
};

PriceColumns priceColumns(const RawCsv& csv) {
    return {csv.column(u8"代码"), csv.column(u8"日期"), csv.column(u8"收盘"),
            csv.column(u8"复权因子")};
}

// The good rows of prices.csv, one at a time; bad rows are skipped and counted.
class PriceRows {
public:
    PriceRows(RawCsv& csv, const PriceColumns& columns, const std::vector<int>& codeIndex,
              InputReport& report)
        : m_csv(csv)
        , m_columns(columns)
        , m_codeIndex(codeIndex)
        , m_report(report)
        , m_plain(columns, codeIndex) {}

    // False at the end of the rows.
    bool next(PriceRowValues& row) {
        while (true) {
            // A good row written plainly is read straight from the buffer; any other as a record,
            // and checked field by field for the reason when it is bad.
            const std::size_t plain = m_plain.readLine(m_csv.unreadBytes(), m_last, row);
            if (plain > 0) {
                ++m_read;
                m_csv.skipLine(plain);
                return true;
            }
            if (!m_csv.next())
                return false;
            ++m_read;
            if (readGoodRow(row))
                return true;
            RowCheck check(m_csv, m_report);
            check.stock(m_columns.code, m_codeIndex);
            check.date(m_columns.date);
            const double close = check.number(m_columns.close);
            const double factor = check.number(m_columns.factor);
            if (check.ok() && (close <= 0 || factor <= 0))
                check.reject("price or factor not positive");
            check.finish();
        }
    }

    // The rows read so far, good or bad.
    qint64 read() const { return m_read; }

private:
    // A good row that is not written plainly (blanks around a field, quotes, signs, exponents).
    bool readGoodRow(PriceRowValues& row) {
        row.stock = m_last.code.index(m_csv.field(m_columns.code), m_codeIndex);
        row.date = m_last.month.date(m_csv.field(m_columns.date));
        return row.stock >= 0 && row.date != 0 &&
               readNumber(m_csv.field(m_columns.close), row.close) &&
               m_last.factor.read(m_csv.field(m_columns.factor), row.factor) && row.close > 0 &&
               row.factor > 0;
    }

    RawCsv& m_csv;
    const PriceColumns& m_columns;
    const std::vector<int>& m_codeIndex;
    InputReport& m_report;
    PlainPriceRowReader m_plain;
    PriceRowMemory m_last;
    qint64 m_read = 0;
};

// Prices in any order: every day is kept, each series sorted, repeated and conflicting days
// settled, then summed.
qint64 readPricesByDay(const QString& folder, RawMarket& market, const std::vector<int>& codeIndex,
                       InputReport& report, AsOfGate& asOf) {
    RawCsv csv(folder, RawFile::Prices, false);
    const PriceColumns columns = priceColumns(csv);
    PriceTable table;
    std::vector<int> lines;
    std::vector<SeriesRun> runs;
    PriceRows rows(csv, columns, codeIndex, report);
    PriceRowValues row;
    while (rows.next(row)) {
        addToRuns(runs, static_cast<std::size_t>(row.stock), table.dates.size());
        table.dates.push_back(row.date);
        table.closes.push_back(row.close);
        table.factors.push_back(row.factor);
        lines.push_back(lineNumber(csv.line()));
    }
    report.countRead(RawFile::Prices, rows.read());
    settleTable(table, lines, runs, market.stocks.size(), RawFile::Prices, report);
    PriceSums sums;
    PriceSummer summer(market, asOf, sums);
    for (std::size_t s = 0; s < market.stocks.size(); ++s) {
        for (std::size_t d = table.begin[s]; d < table.end[s]; ++d)
            summer.add(static_cast<int>(s), table.dates[d], table.closes[d], table.factors[d]);
    }
    summer.finish();
    market.priceSummaries = std::move(sums.summaries);
    market.quarters = std::move(sums.quarters);
    market.dailyReturnPrices.clear();
    market.dailyReturnPrices.push_back(std::move(sums.dailyReturnPrices));
    return static_cast<qint64>(table.rows());
}

// One part of prices.csv, summed on a thread of its own: the rows starting at a byte offset in
// [begin, end), their lines counted from firstLine.
struct PricePart {
    qint64 begin = 0;
    qint64 end = -1;
    qint64 firstLine = 1;

    PriceSums sums;
    InputReport report; // lines counted from firstLine
    qint64 used = 0;
    bool inOrder = true;  // false: a stock's days came apart or out of order; the reading stopped
    qint64 endOffset = 0; // where the reading ended
    qint64 nextLine = 0;  // the line there
    std::exception_ptr error;
};

// Room for a day of every row of the part at once: growing by doubling would copy hundreds of
// megabytes. Pages of the room not written are never touched.
void reserveDailyPrices(const QString& folder, const PricePart& part, std::vector<double>& prices) {
    constexpr qint64 kMinRowBytes = 16; // "000001,20250102,1,1\n" and a little less
    const qint64 end =
        part.end >= 0 ? part.end : QFileInfo(rawFilePath(folder, RawFile::Prices)).size();
    prices.reserve(static_cast<std::size_t>(std::max<qint64>(end - part.begin, 0) / kMinRowBytes));
    adviseHugePages(prices.data(), prices.capacity() * sizeof(double));
}

void readPricePart(const QString& folder, const RawMarket& market, const PriceColumns& columns,
                   const std::vector<int>& codeIndex, AsOfGate& asOf, PricePart& part) {
    try {
        RawCsv csv(folder, RawFile::Prices, part.begin, part.end, part.firstLine);
        PriceSummer summer(market, asOf, part.sums);
        reserveDailyPrices(folder, part, part.sums.dailyReturnPrices);
        PriceRows rows(csv, columns, codeIndex, part.report);
        PriceRowValues row;
        while (rows.next(row)) {
            if (!summer.add(row.stock, row.date, row.close, row.factor)) {
                part.inOrder = false;
                break;
            }
            ++part.used;
        }
        summer.finish();
        part.report.countRead(RawFile::Prices, rows.read());
        part.endOffset = csv.offset();
        part.nextLine = csv.nextLine();
    } catch (...) {
        part.error = std::current_exception();
    }
}

// How a reading of prices.csv in parts ended.
enum class PartsOutcome {
    Summed,     // the sums are in the market and the parts' reports in the report
    OutOfOrder, // a stock's days came apart (maybe in two parts) or out of order
    Redo,       // the parts did not meet (a quoted line break at a cut) or one failed
};

// Reads prices.csv in the parts between the cuts, each on a thread of its own (the first on this
// one), and joins them in file order: the summaries and quarters as one reading in order would
// have made them, the lines of each part's report moved on by the lines before it.
PartsOutcome readPriceParts(const QString& folder, RawMarket& market,
                            const std::vector<int>& codeIndex, InputReport& report, AsOfGate& asOf,
                            const PriceColumns& columns, qint64 dataBegin, qint64 firstLine,
                            const std::vector<qint64>& cuts) {
    std::vector<PricePart> parts(cuts.size() + 1);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        parts[k].begin = k == 0 ? dataBegin : cuts[k - 1];
        parts[k].end = k < cuts.size() ? cuts[k] : -1;
        parts[k].firstLine = k == 0 ? firstLine : 1;
    }
    {
        std::vector<std::unique_ptr<WorkerThread>> workers;
        for (std::size_t k = 1; k < parts.size(); ++k)
            workers.push_back(std::make_unique<WorkerThread>(
                [&, k] { readPricePart(folder, market, columns, codeIndex, asOf, parts[k]); }));
        readPricePart(folder, market, columns, codeIndex, asOf, parts[0]);
    }
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (parts[k].error) {
            if (parts.size() == 1)
                std::rethrow_exception(parts[k].error);
            return PartsOutcome::Redo;
        }
        if (k > 0 && parts[k - 1].inOrder && parts[k - 1].endOffset != parts[k].begin)
            return PartsOutcome::Redo;
    }
    std::vector<char> met(market.stocks.size(), 0);
    std::size_t quarterCount = 0;
    for (const PricePart& part : parts) {
        if (!part.inOrder)
            return PartsOutcome::OutOfOrder;
        for (const int stock : part.sums.stocks)
            if (std::exchange(met[static_cast<std::size_t>(stock)], 1) != 0)
                return PartsOutcome::OutOfOrder; // a stock in two parts
        quarterCount += part.sums.quarters.size();
    }
    // The first part's sums stay where they are (its quarters come first); the others' join
    // behind them.
    market.priceSummaries = std::move(parts[0].sums.summaries);
    market.quarters = std::move(parts[0].sums.quarters);
    market.quarters.reserve(quarterCount);
    // The daily prices stay in their parts' arrays.
    market.dailyReturnPrices.clear();
    for (PricePart& part : parts)
        market.dailyReturnPrices.push_back(std::move(part.sums.dailyReturnPrices));
    for (std::size_t k = 1; k < parts.size(); ++k) {
        PriceSums& sums = parts[k].sums;
        const std::size_t offset = market.quarters.size();
        market.quarters.insert(market.quarters.end(), sums.quarters.begin(), sums.quarters.end());
        for (const int stock : sums.stocks) {
            StockPriceSummary summary = sums.summaries[static_cast<std::size_t>(stock)];
            summary.quarterBegin += offset;
            summary.quarterEnd += offset;
            summary.dailyPart = k;
            market.priceSummaries[static_cast<std::size_t>(stock)] = summary;
        }
        sums = PriceSums();
    }
    qint64 used = 0;
    qint64 lineOffset = 0; // of the part's lines, counted from 1 after the first part
    for (std::size_t k = 0; k < parts.size(); ++k) {
        report.add(parts[k].report, lineOffset);
        used += parts[k].used;
        lineOffset += parts[k].nextLine - 1;
    }
    if (used == 0)
        RawCsv(folder, RawFile::Prices, false).fail("has no usable row");
    report.countUsed(RawFile::Prices, used);
    return PartsOutcome::Summed;
}

// How many parts prices.csv is read in: one per core, each of at least kMinPartBytes.
int pricePartCount(qint64 bytes) {
    constexpr qint64 kMinPartBytes = 4 << 20;
    const int cores = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    return static_cast<int>(std::clamp<qint64>(bytes / kMinPartBytes, 1, std::min(cores, 64)));
}

void readPrices(const QString& folder, RawMarket& market, const std::vector<int>& codeIndex,
                InputReport& report, AsOfGate& asOf, int parts) {
    // Prices come by stock and by date: summed as they stream in, nothing of a day is kept, in
    // parts cut where the stock changes, read at the same time. Otherwise the file is read again
    // keeping every day (the report as it was before the first reading, so no row counts twice).
    const InputReport before = report;
    RawCsv header(folder, RawFile::Prices, false);
    const PriceColumns columns = priceColumns(header);
    const qint64 dataBegin = header.offset();
    const qint64 firstLine = header.nextLine();
    const QString path = rawFilePath(folder, RawFile::Prices);
    if (parts <= 0)
        parts = pricePartCount(QFileInfo(path).size() - dataBegin);
    std::vector<qint64> cuts;
    if (parts > 1)
        cuts = priceChunkCuts(path, columns.code, dataBegin, parts);
    PartsOutcome outcome = readPriceParts(folder, market, codeIndex, report, asOf, columns,
                                          dataBegin, firstLine, cuts);
    if (outcome == PartsOutcome::Redo) // the parts' reports were not joined
        outcome = readPriceParts(folder, market, codeIndex, report, asOf, columns, dataBegin,
                                 firstLine, {});
    if (outcome == PartsOutcome::OutOfOrder) {
        report = before;
        const qint64 used = readPricesByDay(folder, market, codeIndex, report, asOf);
        if (used == 0)
            RawCsv(folder, RawFile::Prices, false).fail("has no usable row");
        report.countUsed(RawFile::Prices, used);
    }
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
        if (check.ok() && value <= 0)
            check.reject("price or factor not positive");
        if (!check.finish())
            continue;
        addToRuns(runs, 0, market.index.dates.size());
        market.index.dates.push_back(day);
        market.index.closes.push_back(value);
        lines.push_back(lineNumber(csv.line()));
    }
    settleTable(market.index, lines, runs, 1, RawFile::Index, report);
    const auto used = static_cast<qint64>(market.index.rows());
    report.countUsed(RawFile::Index, used);
    if (used == 0)
        csv.fail("has no usable row");
}

void readBonus(const QString& folder, RawMarket& market, const std::vector<int>& codeIndex,
               InputReport& report) {
    market.bonus.assign(market.stocks.size(), {});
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
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.stock, a.event.date, a.event.per10) <
               std::tie(b.stock, b.event.date, b.event.per10);
    });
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

// Interns holder names and natures; works out each name's manager once.
class HolderNames {
public:
    explicit HolderNames(RawMarket& market)
        : m_market(market) {}

    // The index of a name or nature already interned; -1 when it is new.
    int knownName(std::string_view text) const { return m_names.find(text); }
    int knownNature(std::string_view text) const { return m_natures.find(text); }

    int name(std::string_view text) {
        const int known = m_names.find(text);
        if (known >= 0)
            return known;
        HolderName entry;
        entry.text = std::string(text);
        entry.saysPrivate =
            text.find(reinterpret_cast<const char*>(u8"私募")) != std::string_view::npos;
        m_market.holderNames.push_back(std::move(entry));
        return m_names.add(text); // numbered as holderNames
    }

    // The manager of a private fund's name, worked out the first time one is needed.
    int manager(int name) {
        HolderName& entry = m_market.holderNames[static_cast<std::size_t>(name)];
        if (entry.manager != kNotYet)
            return entry.manager;
        const QString whole = fromUtf8(entry.text);
        qsizetype dash = -1;
        for (qsizetype i = 0; i < whole.size() && dash < 0; ++i) {
            if (whole[i] == u'-' || whole[i] == QChar(0xFF0D))
                dash = i;
        }
        const QString manager = (dash < 0 ? whole : whole.left(dash)).trimmed();
        entry.manager = manager.isEmpty() ? kNoManager : managerIndex(manager);
        return entry.manager;
    }

    // The row of fields read from a plain line when its name and nature were met before and, for
    // a private fund's row, its manager is one; false otherwise (the checks then give the reason).
    bool takeKnown(const HolderRowFields& fields, HolderRow& row) {
        row.holder = m_names.find(fields.name);
        row.nature = m_natures.find(fields.nature);
        if (row.holder < 0 || row.nature < 0)
            return false;
        row.stock = fields.stock;
        row.period = fields.period;
        row.announced = fields.announced;
        row.shares = fields.shares;
        row.percent = fields.percent;
        return managerOfPrivate(row) >= 0;
    }

    // The manager of a private fund's row (kNoManager or kNotGbk when it has none); 0 for any
    // other row.
    int managerOfPrivate(const HolderRow& row) {
        return m_market.isPrivate(row) ? manager(row.holder) : 0;
    }

    int nature(std::string_view text) {
        const int known = m_natures.find(text);
        if (known >= 0)
            return known;
        m_market.natures.push_back(
            {std::string(text), text == std::string_view("私募基金"), text.empty()});
        return m_natures.add(text); // numbered as natures
    }

private:
    int managerIndex(const QString& manager) {
        const auto found = m_managers.find(manager);
        if (found != m_managers.end())
            return found->second;
        const std::optional<QByteArray> bytes = m_gbk.encode(manager);
        int index = kNotGbk;
        if (bytes) {
            index = static_cast<int>(m_market.managers.size());
            m_market.managers.push_back(manager);
            m_market.managersGbk.push_back(*bytes);
        }
        m_managers.emplace(manager, index);
        return index;
    }

    RawMarket& m_market;
    InternedTexts m_names;
    InternedTexts m_natures;
    std::unordered_map<QString, int> m_managers;
    GbkEncoder m_gbk;
};

// Puts each stock's rows together and sorts them by holderRowBefore there, in place. Files give
// the rows list by list, stock after stock (in any order of the stocks): then they are only
// sorted within each stock. Otherwise they are first put in stock order, each row swapped to the
// next free place of its stock (one pass, and no second copy of hundreds of megabytes: fresh
// memory costs a page fault and a page cleared per 4 KB, dear on a virtual machine). Each stock's
// rows are then sorted on their own, a few hundred at a time, much cheaper than one sort of
// millions. The order is total (the line decides last), so the result is that of any sort.
void sortHolderRows(std::vector<HolderRow>& rows, std::size_t stockCount) {
    if (!eachStockTogether(rows, stockCount, false)) {
        std::vector<std::size_t> begin(stockCount + 1, 0); // where each stock's rows go
        for (const HolderRow& row : rows)
            ++begin[static_cast<std::size_t>(row.stock) + 1];
        std::partial_sum(begin.begin(), begin.end(), begin.begin());
        std::vector<std::size_t> next(begin.begin(), begin.end() - 1);
        for (std::size_t s = 0; s < stockCount; ++s) {
            while (next[s] < begin[s + 1]) {
                HolderRow& row = rows[next[s]];
                const auto home = static_cast<std::size_t>(row.stock);
                if (home == s)
                    ++next[s];
                else
                    std::swap(row, rows[next[home]++]);
            }
        }
    }
    for (auto first = rows.begin(); first != rows.end();) {
        auto last = first;
        while (last != rows.end() && last->stock == first->stock)
            ++last;
        // Into period order first, by a key far cheaper to compare (lists mostly come period by
        // period already), then each period's ten or so rows on their own.
        const auto byPeriod = [](const HolderRow& a, const HolderRow& b) {
            return a.period < b.period;
        };
        if (!std::is_sorted(first, last, byPeriod))
            std::sort(first, last, [](const HolderRow& a, const HolderRow& b) {
                return std::tie(a.period, a.line) < std::tie(b.period, b.line);
            });
        for (auto list = first; list != last;) {
            auto end = list;
            while (end != last && end->period == list->period)
                ++end;
            std::sort(list, end, holderRowBefore);
            list = end;
        }
        first = last;
    }
}

// Reads the current record of holders.csv into row, checking its fields; false, with the row
// counted as skipped, when one is bad.
bool checkHolderRow(RawCsv& csv, const HolderColumns& columns, const std::vector<int>& codeIndex,
                    HolderNames& names, HolderRowMemory& last, HolderRow& row,
                    InputReport& report) {
    RowCheck check(csv, report);
    // A field that does not read is checked again, in order, for the reason.
    row.stock = last.code.index(csv.field(columns.code), codeIndex);
    if (row.stock < 0)
        row.stock = check.stock(columns.code, codeIndex);
    row.period = last.period.date(csv.field(columns.period));
    if (row.period == 0)
        row.period = check.date(columns.period);
    row.announced = last.announced.date(csv.field(columns.announced));
    if (row.announced == 0)
        row.announced = check.date(columns.announced);
    // Names repeat on every list of a holder: only a new one needs its bytes checked.
    const int knownName = names.knownName(csv.field(columns.name));
    const int knownNature = names.knownNature(csv.field(columns.nature));
    const std::string_view nameText = check.required(columns.name, knownName >= 0);
    const std::string_view natureText = check.text(columns.nature, knownNature >= 0);
    row.shares = check.number(columns.shares);
    row.percent = check.number(columns.percent);
    if (check.ok() && row.shares <= 0)
        check.reject("shares not positive");
    if (check.ok() && row.percent < 0)
        check.reject("negative percent");
    if (check.ok()) {
        row.holder = knownName >= 0 ? knownName : names.name(nameText);
        row.nature = knownNature >= 0 ? knownNature : names.nature(natureText);
        const int manager = names.managerOfPrivate(row);
        if (manager == kNoManager)
            check.reject("no manager name before the dash");
        else if (manager == kNotGbk)
            check.reject("text not representable in GBK");
    }
    return check.finish();
}

// Reads holders.csv. latestAnnouncement, when given, is raised to each good row's 公告日 as the
// rows come and settled at the latest at the end.
void readHolders(const QString& folder, RawMarket& market, const std::vector<int>& codeIndex,
                 InputReport& report, AsOfGate* latestAnnouncement, PagesAhead& pages) {
    RawCsv csv(folder, RawFile::Holders, false);
    const HolderColumns columns{csv.column(u8"代码"),        csv.column(u8"报告期"),
                                csv.column(u8"公告日"),      csv.column(u8"股东名称"),
                                csv.column(u8"股东性质"),    csv.column(u8"持股数"),
                                csv.column(u8"占流通股比例")};
    const PlainHolderRowReader plain(columns, codeIndex);
    HolderNames names(market);
    market.holders.reserve(rowsAtMost(folder, RawFile::Holders, 40));
    adviseHugePages(market.holders.data(), market.holders.capacity() * sizeof(HolderRow));
    HolderRowMemory last;
    const auto fileBytes =
        static_cast<double>(QFileInfo(rawFilePath(folder, RawFile::Holders)).size());
    int latest = 0;
    const int lastIndexDay = market.lastIndexDay(); // index.csv is read before
    while (true) {
        if (market.holders.size() % 8192 == 0)
            pages.progress(market.holders.data(), market.holders.capacity() * sizeof(HolderRow),
                           market.holders.size() * sizeof(HolderRow),
                           static_cast<double>(csv.offset()) / fileBytes);
        HolderRow row;
        // A good row written plainly whose name and nature were met before is read straight from
        // the buffer; any other as a record, checked field by field.
        HolderRowFields fields;
        const std::size_t plainBytes = plain.readLine(csv.unreadBytes(), last, fields);
        if (plainBytes > 0 && names.takeKnown(fields, row)) {
            report.countRead(RawFile::Holders);
            csv.skipLine(plainBytes);
        } else if (!csv.next()) {
            break;
        } else {
            report.countRead(RawFile::Holders);
            if (!checkHolderRow(csv, columns, codeIndex, names, last, row, report))
                continue;
        }
        row.line = lineNumber(csv.line());
        market.holders.push_back(row);
        if (row.announced > latest && isAnnouncedInTime(row.announced, lastIndexDay)) {
            latest = row.announced;
            if (latestAnnouncement != nullptr)
                latestAnnouncement->raise(latest);
        }
    }
    pages.finish();
    if (latestAnnouncement != nullptr)
        latestAnnouncement->settle(latest);
    // Sorted here, while the prices are still being read.
    sortHolderRows(market.holders, market.stocks.size());
}

} // namespace

RawMarket readRawMarket(const QString& folder, InputReport& report, int asOf, int priceParts) {
    if (!QFileInfo(folder).isDir())
        throw AnalysisInputError("the raw folder \"" + folder.toStdString() + "\" does not exist");
    RawMarket market;
    market.stocks = readStocks(folder, report);
    std::vector<int> codeIndex(kCodeCount, -1);
    for (std::size_t i = 0; i < market.stocks.size(); ++i)
        codeIndex[static_cast<std::size_t>(market.stocks[i].code)] = static_cast<int>(i);
    readBonus(folder, market, codeIndex, report);
    readIndex(folder, market, report);
    // The two big files are read at the same time, each into its own part of the market and its
    // own report; the reports join in the order the files were read one after the other before.
    AsOfGate gate(asOf);
    InputReport holdersReport;
    InputReport pricesReport;
    PagesAhead holderPages;
    WorkerThread holders([&] {
        try {
            readHolders(folder, market, codeIndex, holdersReport, asOf == 0 ? &gate : nullptr,
                        holderPages);
        } catch (...) {
            holderPages.finish();
            gate.abandon();
            throw;
        }
    });
    std::exception_ptr pricesError;
    try {
        readPrices(folder, market, codeIndex, pricesReport, gate, priceParts);
    } catch (...) {
        pricesError = std::current_exception();
    }
    // The holders' rows take longer than the prices: this thread provides their pages meanwhile.
    holderPages.provideUntilFinished();
    holders.join();
    report.add(holdersReport);
    if (pricesError)
        std::rethrow_exception(pricesError);
    report.add(pricesReport);
    market.pricesAsOf = gate.wait();
    return market;
}

} // namespace tamso
