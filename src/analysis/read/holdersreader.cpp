#include "analysis/read/holdersreader.h"

#include "analysis/kernels/plainholderrow.h"
#include "analysis/read/holdernames.h"
#include "analysis/read/rawcsv.h"
#include "analysis/rules/announcementdate.h"

#include <algorithm>
#include <climits>
#include <numeric>

namespace tamso {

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

namespace {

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

} // namespace

void readHolders(const QString& folder, RawMarket& market, const std::vector<int>& codeIndex,
                 InputReport& report, AsOfGate* latestAnnouncement) {
    RawCsv csv(folder, RawFile::Holders, false);
    const HolderColumns columns{csv.column(u8"代码"),        csv.column(u8"报告期"),
                                csv.column(u8"公告日"),      csv.column(u8"股东名称"),
                                csv.column(u8"股东性质"),    csv.column(u8"持股数"),
                                csv.column(u8"占流通股比例")};
    const PlainHolderRowReader plain(columns, codeIndex);
    HolderNames names(market);
    market.holders.reserve(rowsAtMost(folder, RawFile::Holders, 40));
    HolderRowMemory last;
    int latest = 0;
    const int lastIndexDay = market.lastIndexDay(); // index.csv is read before
    while (true) {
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
    if (latestAnnouncement != nullptr)
        latestAnnouncement->settle(latest);
    // Sorted here, while the prices are still being read.
    sortHolderRows(market.holders, market.stocks.size());
}

} // namespace tamso
