#include "demogenerator.h"

#include "demostocks.h"

#include "data/atomicfile.h"
#include "data/datafile.h"
#include "data/referencetables.h"
#include "platform/analysistables.h"

#include <QDate>
#include <QDir>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace tamso {

namespace {

constexpr const char16_t* kCities[] = {u"上海", u"北京", u"深圳", u"杭州", u"广州", u"宁波",
                                       u"南京", u"成都", u"厦门", u"苏州", u"珠海", u"天津",
                                       u"重庆", u"武汉", u"西安", u"青岛"};
constexpr char16_t kFundFirst[] = u"景淡明重高星泓睿弘玄元敦和朱赤骥宁泉望正乐拾合晟灵均鸿道磐致久"
                                  u"银青云松竹岳川澄";
constexpr char16_t kFundSecond[] = u"林泊晖阳毅石源远衡谷川和瑞信诚德岩丰泽禾弈策钧舟盈翼澜朴懿"
                                   u"睿杉峻泓恒安";
constexpr const char16_t* kFundKinds[] = {u"投资管理有限公司",     u"资产管理有限公司",
                                          u"私募基金管理有限公司", u"投资管理合伙企业（有限合伙）",
                                          u"股权投资管理有限公司", u"投资有限公司"};

struct Record {
    int codeId = 0;
    double amount = 0;
    int rate = 0; // hundredths of a percent
    int holdTime = 1;
    int plate = -1;
    // recent holdings only
    bool recent = false;
    int direction = 0;
    int compRate = 0;
};

struct Fund {
    QString name;
    int firstTime = 0;
    double scale = 0;
    std::vector<Record> records;
};

int ymd(const QDate& date) {
    return date.year() * 10000 + date.month() * 100 + date.day();
}

QDate dateOfYmd(int ymd) {
    return QDate(ymd / 10000, ymd / 100 % 100, ymd % 100);
}

int clampRate(double value) {
    return static_cast<int>(std::clamp(std::lround(value), -2000000000L, 2000000000L));
}

class StockPicker {
public:
    explicit StockPicker(const std::vector<DemoStock>& stocks) {
        double total = 0;
        for (const DemoStock& stock : stocks) {
            total += stock.weight;
            m_cumulative.push_back(total);
        }
        for (int i = 0; i < static_cast<int>(stocks.size()); ++i) {
            if (stocks[static_cast<std::size_t>(i)].plate >= 0)
                m_bySector[static_cast<std::size_t>(stocks[static_cast<std::size_t>(i)].plate)]
                    .push_back(i);
        }
    }
    int any(DemoRandom& random) const {
        const double roll = random.unit() * m_cumulative.back();
        return static_cast<int>(std::upper_bound(m_cumulative.begin(), m_cumulative.end(), roll) -
                                m_cumulative.begin());
    }
    const std::vector<int>& inSector(int sector) const {
        return m_bySector[static_cast<std::size_t>(sector)];
    }

private:
    std::vector<double> m_cumulative;
    std::array<std::vector<int>, kDemoSectorCount> m_bySector;
};

// A return from a deep loss to a large gain, in hundredths of a percent.
int drawRate(DemoRandom& random) {
    const double band = random.unit();
    const double u = random.unit();
    if (band < 0.30)
        return -1 - static_cast<int>(9400 * u * u);
    if (band < 0.68)
        return static_cast<int>(2999 * u);
    if (band < 0.90)
        return 3000 + static_cast<int>(6999 * u);
    return 10000 + static_cast<int>(50000 * u * u);
}

std::vector<Fund> makeFunds(DemoRandom& random, int count, const std::vector<DemoStock>& stocks) {
    const StockPicker picker(stocks);
    const QDate dataDate = dateOfYmd(kDemoDataTime);
    const QDate earliest(2005, 1, 1);
    const int span = static_cast<int>(earliest.daysTo(QDate(2024, 12, 31)));
    const int maxRecords = std::min(180, static_cast<int>(stocks.size()) / 2);
    QSet<QString> names;
    std::vector<Fund> funds;
    funds.reserve(static_cast<std::size_t>(count));
    while (static_cast<int>(funds.size()) < count) {
        Fund fund;
        fund.name =
            QString::fromUtf16(kCities[random.below(static_cast<int>(std::size(kCities)))]) +
            PickChar(random, kFundFirst) + PickChar(random, kFundSecond) +
            QString::fromUtf16(kFundKinds[random.below(static_cast<int>(std::size(kFundKinds)))]);
        if (names.contains(fund.name))
            continue;
        names.insert(fund.name);
        const QDate first = earliest.addDays(random.below(span));
        fund.firstTime = ymd(first);
        const int monthsActive = std::max(1, static_cast<int>(first.daysTo(dataDate) / 30));
        fund.scale = roundToHundred(random.logBetween(2e5, 4e9));

        // Specialists keep to at most three sectors; the others spread widely.
        const bool specialist = random.chance(0.1);
        const int wanted =
            std::min(maxRecords, specialist ? random.between(3, 12) : random.between(5, 105));
        std::vector<int> sectors;
        if (specialist) {
            const int n = random.between(1, 3);
            while (static_cast<int>(sectors.size()) < n)
                sectors.push_back(random.below(kDemoSectorCount));
        }
        QSet<int> held;
        int attempts = 0;
        while (static_cast<int>(fund.records.size()) < wanted && attempts++ < wanted * 50) {
            int codeId = picker.any(random);
            if (specialist) {
                const auto& pool = picker.inSector(sectors[static_cast<std::size_t>(
                    random.below(static_cast<int>(sectors.size())))]);
                if (!pool.empty())
                    codeId =
                        pool[static_cast<std::size_t>(random.below(static_cast<int>(pool.size())))];
            }
            if (held.contains(codeId))
                continue;
            held.insert(codeId);
            Record record;
            record.codeId = codeId;
            record.plate = stocks[static_cast<std::size_t>(codeId)].plate;
            record.rate = drawRate(random);
            const double u = random.unit();
            record.holdTime = std::max(1, static_cast<int>(std::min(monthsActive, 60) * u * u));
            record.amount = roundToHundred(fund.scale * (0.05 + 0.35 * random.unit()));
            fund.records.push_back(record);
        }

        // Recent holdings: a share of the records, holding most of the fund's capital. One fund
        // in ten holds nothing at the quarter's end.
        if (!random.chance(0.1)) {
            const int n = static_cast<int>(fund.records.size());
            const int recent = std::min(n, random.between(1, 18));
            std::vector<double> weights;
            for (int i = 0; i < recent; ++i) {
                Record& record = fund.records[static_cast<std::size_t>(random.below(n))];
                if (record.recent)
                    continue;
                record.recent = true;
                weights.push_back(0.2 + random.unit());
            }
            double total = 0;
            for (double w : weights)
                total += w;
            const double invested = fund.scale * (0.5 + 0.5 * random.unit());
            std::size_t w = 0;
            for (Record& record : fund.records) {
                if (!record.recent)
                    continue;
                record.amount = roundToHundred(invested * weights[w++] / total);
                const double roll = random.unit();
                record.direction = roll < 0.25 ? -1 : roll < 0.6 ? 1 : 0;
                if (random.chance(0.25))
                    record.holdTime = random.between(1, 3); // entered this quarter
                record.compRate = record.rate - random.between(-1500, 2500);
            }
        }
        funds.push_back(std::move(fund));
    }
    return funds;
}

// The pool lists show capital as a 32-bit amount: keep each stock's total within it by trimming
// the holdings of the most held stocks.
void capStockTotals(std::vector<Fund>& funds, int stockCount) {
    std::vector<int> holders(static_cast<std::size_t>(stockCount), 0);
    for (const Fund& fund : funds)
        for (const Record& record : fund.records)
            if (record.recent)
                ++holders[static_cast<std::size_t>(record.codeId)];
    for (Fund& fund : funds) {
        for (Record& record : fund.records) {
            if (!record.recent)
                continue;
            const double limit =
                std::floor(4.0e9 / holders[static_cast<std::size_t>(record.codeId)] / 100) * 100;
            record.amount = std::min(record.amount, limit);
        }
    }
}

void writeReferenceFiles(const QString& folder, const DemoOptions& options,
                         const std::vector<DemoStock>& stocks, const std::vector<Fund>& funds) {
    QByteArray codes;
    for (const DemoStock& stock : stocks)
        codes += makeCodeRecord(stock.code, stock.name);
    QByteArray sectors;
    for (int plate = 0; plate < kDemoSectorCount; ++plate)
        sectors += makeNameRecord(demoSectorName(plate), kSectorRecordSize);
    QByteArray holders;
    for (const Fund& fund : funds)
        holders += makeNameRecord(fund.name, kHolderRecordSize);
    const QDir dir(folder);
    writeFileAtomically(dir.filePath(codeFileName()), packDataFile(codes, options.key, true));
    writeFileAtomically(dir.filePath(sectorFileName()), packDataFile(sectors, options.key, true));
    writeFileAtomically(dir.filePath(holderFileName()), packDataFile(holders, options.key, true));
}

void writeRankingTables(const QString& folder, const std::vector<Fund>& funds) {
    const QDate dataDate = dateOfYmd(kDemoDataTime);
    TableFileWriter phb = openTableFileWriter(folder, kFundRankTable);
    TableFileWriter love = openTableFileWriter(folder, kSectorPreferenceTable);
    TableFileWriter nearTable = openTableFileWriter(folder, kRecentHoldingsTable);
    TableFileWriter all = openTableFileWriter(folder, kOperationRecordTable);

    for (std::size_t id = 0; id < funds.size(); ++id) {
        const Fund& fund = funds[id];
        const qint64 smID = static_cast<qint64>(id);
        double recentSum = 0;
        double recentWeighted = 0;
        double profit = 0;
        qint64 rateSum = 0;
        int gains = 0;
        int longest = 0;
        qint64 holdSum = 0;
        std::array<int, 4> bands{};
        std::array<int, kDemoSectorCount + 1> perSector{}; // [0] counts "other"
        for (const Record& r : fund.records) {
            all.addRow({smID, qint64(r.codeId), r.amount, qint64(r.rate), qint64(r.holdTime),
                        qint64(r.plate)});
            if (r.recent) {
                nearTable.addRow({smID, qint64(r.codeId), r.amount, qint64(r.direction),
                                  qint64(r.rate), qint64(r.compRate)});
                recentSum += r.amount;
                recentWeighted += r.amount * r.rate;
            }
            profit += r.amount * r.rate;
            rateSum += r.rate;
            gains += r.rate > 0 ? 1 : 0;
            longest = std::max(longest, r.holdTime);
            holdSum += r.holdTime;
            bands[r.rate >= 10000 ? 0 : r.rate >= 3000 ? 1 : r.rate >= 0 ? 2 : 3] += 1;
            perSector[static_cast<std::size_t>(r.plate + 1)] += 1;
        }
        for (int plate = -1; plate < kDemoSectorCount; ++plate) {
            if (const int n = perSector[static_cast<std::size_t>(plate + 1)]; n > 0)
                love.addRow({smID, qint64(plate), qint64(n)});
        }
        const int n = static_cast<int>(fund.records.size());
        const QDate first = dateOfYmd(fund.firstTime);
        const double years = std::max(0.25, static_cast<double>(first.daysTo(dataDate)) / 365.25);
        const double total = profit / fund.scale; // in hundredths of a percent
        const double growth = 1 + total / 10000;
        const double yearly = growth > 0 ? (std::pow(growth, 1 / years) - 1) * 10000 : -10000;
        phb.addRow({smID, fund.name, qint64(kDemoDataTime), qint64(fund.firstTime),
                    qint64(recentSum > 0 ? clampRate(recentWeighted / recentSum) : 0),
                    qint64(n > 0 ? clampRate(static_cast<double>(rateSum) / n) : 0),
                    qint64(clampRate(total)), qint64(clampRate(yearly)),
                    qint64(n > 0 ? clampRate(10000.0 * gains / n) : 0), recentSum,
                    QString::number(n), QString::number(gains), qint64(longest),
                    qint64(n > 0 ? clampRate(static_cast<double>(holdSum) / n) : 0),
                    qint64(bands[0]), qint64(bands[1]), qint64(bands[2]), qint64(bands[3])});
    }
    phb.finish();
    love.finish();
    nearTable.finish();
    all.finish();
}

void writePoolTables(const QString& folder, const std::vector<DemoStock>& stocks,
                     const std::vector<Fund>& funds) {
    struct Tally {
        int count = 0;
        double sum = 0;
    };
    // Pools: most held, added to, newly entered, held at a loss.
    constexpr int kPools = 4;
    std::vector<std::array<Tally, kPools>> tallies(stocks.size());
    for (const Fund& fund : funds) {
        for (const Record& r : fund.records) {
            if (!r.recent)
                continue;
            auto& t = tallies[static_cast<std::size_t>(r.codeId)];
            const bool member[kPools] = {true, r.direction == 1, r.holdTime <= 3, r.rate < 0};
            for (int p = 0; p < kPools; ++p) {
                if (member[p]) {
                    t[static_cast<std::size_t>(p)].count += 1;
                    t[static_cast<std::size_t>(p)].sum += r.amount;
                }
            }
        }
    }
    static_assert(kPoolTables.size() == kPools);
    for (int p = 0; p < kPools; ++p) {
        TableFileWriter pool =
            openTableFileWriter(folder, kPoolTables[static_cast<std::size_t>(p)]);
        for (std::size_t s = 0; s < stocks.size(); ++s) {
            const Tally& t = tallies[s][static_cast<std::size_t>(p)];
            if (t.count == 0)
                continue;
            pool.addRow({qint64(s), qint64(clampRate(t.sum / stocks[s].floatCap * 10000)),
                         QString::number(t.count), t.sum, qint64(kDemoDataTime)});
        }
        pool.finish();
    }
}

} // namespace

void writeDemoDataSet(const QString& folder, const DemoOptions& options) {
    if (options.funds < 1 || options.funds > kDemoMaxFunds)
        throw std::invalid_argument("the number of funds must be between 1 and " +
                                    std::to_string(kDemoMaxFunds));
    if (options.stocks < kDemoMinStocks || options.stocks > kDemoMaxStocks)
        throw std::invalid_argument("the number of stocks must be between " +
                                    std::to_string(kDemoMinStocks) + " and " +
                                    std::to_string(kDemoMaxStocks));
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the folder \"" + folder.toStdString() + "\"");

    DemoRandom random(options.seed);
    // The stocks are the first draws of the seed's sequence, so demoStocks gives them again.
    const std::vector<DemoStock> stocks = makeDemoStocks(random, options.stocks);
    std::vector<Fund> funds = makeFunds(random, options.funds, stocks);
    capStockTotals(funds, options.stocks);

    writeReferenceFiles(folder, options, stocks, funds);
    writeRankingTables(folder, funds);
    writePoolTables(folder, stocks, funds);
}

QStringList demoDataFileNames() {
    QStringList names{codeFileName(), sectorFileName(), holderFileName()};
    for (const AnalysisTable& table : kAnalysisTables)
        names << QString::fromLatin1(table.fileName);
    return names;
}

std::vector<DemoStock> demoStocks(const DemoOptions& options) {
    DemoRandom random(options.seed);
    return makeDemoStocks(random, options.stocks);
}

} // namespace tamso
