/*
 * Simulates a stock market from a seed and writes it as raw CSV files: an index series, a stock
 * list, daily prices with an adjustment factor, bonus share events and quarterly top-ten holder
 * lists. writeDemoRawSet draws the stocks, the fund managers and the index moves from one random
 * sequence, in that order. It then runs one StockSimulation per stock, each with its own seeded
 * sequence, sharing the read-only ManagerPool and the market moves. Each simulation appends rows
 * to three shared CsvOut writers, which buffer text and must be closed to write the rest, so the
 * same options give the same bytes.
 */
#include "demomarket.h"

#include "demorandom.h"
#include "demostocks.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace tamso {

namespace {

// Name pieces are picked by position, so changing the length of a list changes which entries a
// given seed picks.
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
constexpr const char16_t* kProductWords[] = {u"稳健", u"成长", u"价值", u"精选",
                                             u"远见", u"领航", u"鼎盛", u"致远"};
constexpr const char16_t* kFundHouses[] = {u"华夏", u"易方达", u"嘉实", u"南方", u"博时", u"广发",
                                           u"富国", u"汇添富", u"招商", u"鹏华", u"中欧", u"兴全"};
constexpr const char16_t* kFundStyles[] = {u"成长混合型",     u"价值精选混合型", u"新兴产业股票型",
                                           u"优势行业混合型", u"消费升级股票型", u"稳健回报混合型"};
constexpr const char16_t* kBanks[] = {u"中国工商银行股份有限公司", u"中国建设银行股份有限公司",
                                      u"招商银行股份有限公司", u"中国银行股份有限公司",
                                      u"交通银行股份有限公司"};
constexpr char16_t kSurnames[] = u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何林高罗";
constexpr char16_t kGivenNames[] = u"伟芳娜敏静丽强磊军洋勇艳杰涛明超秀霞平刚";
constexpr char16_t kSocialDigits[] = u"一二三四五六七八九";

// The last day of the simulation: the announcements of the last quarter come before it.
constexpr int kDemoLastDay = 20261030;

// Packs a date as the integer yyyymmdd, e.g. the 31st of March of year Y becomes Y*10000 + 331;
// dateOf undoes it.
int ymdOf(const QDate& date) {
    return date.year() * 10000 + date.month() * 100 + date.day();
}

QDate dateOf(int ymd) {
    return QDate(ymd / 10000, ymd / 100 % 100, ymd % 100);
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

// Turns two uniform draws into one standard normal value; the lower bound keeps log away from
// zero.
double normal(DemoRandom& random) {
    const double u = std::max(random.unit(), 1e-300);
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * std::numbers::pi * random.unit());
}

// Multiplies uniform draws until the product falls to exp(-lambda) and counts the steps, which
// gives a Poisson count with mean lambda; the loop grows longer as lambda grows.
int poisson(DemoRandom& random, double lambda) {
    const double limit = std::exp(-lambda);
    int k = 0;
    for (double p = random.unit(); p > limit; p *= random.unit())
        ++k;
    return k;
}

// Rounds to cents, e.g. 12.346 becomes 12.35.
double round2(double value) {
    return std::round(value * 100) / 100;
}

// Rounds to a multiple of 100 with 100 as the floor, e.g. 149 becomes 100, 250 becomes 300 and 30
// becomes 100.
double roundShares(double value) {
    return std::max(100.0, std::round(value / 100) * 100);
}

// A buffered CSV file of plain fields (none of the demo's texts needs quoting).
class CsvOut {
public:
    // The header is the first buffered line, and binary mode keeps row endings LF on every
    // platform.
    CsvOut(const QString& folder, const char* name, const char* header)
        : m_path(QDir(folder).filePath(QLatin1String(name))) {
        m_file = std::fopen(QFile::encodeName(m_path).constData(), "wb");
        if (m_file == nullptr)
            throw std::runtime_error("cannot write " + m_path.toStdString());
        m_buffer = header;
        m_buffer += '\n';
    }
    // The destructor only releases the handle; rows still in the buffer are written only by close,
    // so every writer must be closed to be complete.
    ~CsvOut() {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    CsvOut(const CsvOut&) = delete;
    CsvOut& operator=(const CsvOut&) = delete;

    // Values go out as given, with no quoting, so they must not hold commas or line breaks.
    CsvOut& text(std::string_view value) {
        separate();
        m_buffer += value;
        return *this;
    }
    CsvOut& integer(long long value) {
        separate();
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        m_buffer.append(digits, end);
        return *this;
    }
    CsvOut& fixed(double value, int decimals) {
        separate();
        char digits[48];
        const auto end =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals)
                .ptr;
        m_buffer.append(digits, end);
        return *this;
    }
    void endRow() {
        m_buffer += '\n';
        m_first = true;
        if (m_buffer.size() > (1 << 20))
            flush();
    }
    void close() {
        flush();
        if (std::fclose(m_file) != 0) {
            // The handle is cleared before throwing so the destructor does not close it a second
            // time.
            m_file = nullptr;
            throw std::runtime_error("cannot write " + m_path.toStdString());
        }
        m_file = nullptr;
    }

private:
    void separate() {
        if (!m_first)
            m_buffer += ',';
        m_first = false;
    }
    void flush() {
        if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size())
            throw std::runtime_error("cannot write " + m_path.toStdString());
        m_buffer.clear();
    }

    QString m_path;
    std::FILE* m_file = nullptr;
    std::string m_buffer;
    bool m_first = true;
};

struct Manager {
    std::vector<std::string> products; // full holder names
    std::vector<bool> emptyNature;     // the product is listed without 股东性质
    int sector = 0;
};

struct Holder {
    std::string name;
    std::string nature;
    double shares = 0;
    bool isPrivate = false;
    bool replaceable = false; // an individual or a mutual fund, who come and go
};

// The private-fund managers and their products.
class ManagerPool {
public:
    // Draws managers until count distinct names exist; a repeated name is simply drawn again, and
    // a manager's other draws happen only after its name is accepted.
    ManagerPool(DemoRandom& random, int count) {
        QSet<QString> names;
        double total = 0;
        m_bySector.resize(kDemoSectorCount);
        while (static_cast<int>(m_managers.size()) < count) {
            const QChar first = PickChar(random, kFundFirst);
            const QString name =
                QString::fromUtf16(kCities[random.below(static_cast<int>(std::size(kCities)))]) +
                first + PickChar(random, kFundSecond) +
                QString::fromUtf16(
                    kFundKinds[random.below(static_cast<int>(std::size(kFundKinds)))]);
            if (names.contains(name))
                continue;
            names.insert(name);
            Manager manager;
            manager.sector = random.below(kDemoSectorCount);
            // Each manager gets between(1, 3) products named after it with its own first
            // character, a word and a number; 10% of products use a full-width dash, and 15% are
            // listed without a nature.
            const int products = random.between(1, 3);
            for (int p = 0; p < products; ++p) {
                const QString dash =
                    random.chance(0.1) ? QStringLiteral("－") : QStringLiteral("-");
                const QString product =
                    name + dash + first +
                    QString::fromUtf16(
                        kProductWords[random.below(static_cast<int>(std::size(kProductWords)))]) +
                    QString::number(p + 1) + QStringLiteral("号私募证券投资基金");
                manager.products.push_back(utf8(product));
                manager.emptyNature.push_back(random.chance(0.15));
            }
            // m_cumulative holds running sums of the managers' weights, so that pickProduct can
            // choose managers in proportion to weight; m_bySector lists manager indices for each
            // sector.
            total += random.logBetween(0.3, 3);
            m_cumulative.push_back(total);
            m_bySector[static_cast<std::size_t>(manager.sector)].push_back(
                static_cast<int>(m_managers.size()));
            m_managers.push_back(std::move(manager));
        }
    }

    // A private product to enter a stock of sector plate.
    Holder pickProduct(DemoRandom& random, int plate) const {
        int index = 0;
        // With a plate given, 40% of picks take a uniform manager of that sector, provided it has
        // any, and the rest are weighted; chance is drawn before the emptiness test.
        if (plate >= 0 && random.chance(0.4) &&
            !m_bySector[static_cast<std::size_t>(plate)].empty()) {
            const auto& pool = m_bySector[static_cast<std::size_t>(plate)];
            index = pool[static_cast<std::size_t>(random.below(static_cast<int>(pool.size())))];
        } else {
            // upper_bound finds the first running sum above the roll: weights 1, 2, 1 give sums 1,
            // 3, 4, and a roll of 2.5 picks index 1. The min keeps a roll equal to the total in
            // range.
            const double roll = random.unit() * m_cumulative.back();
            index =
                static_cast<int>(std::upper_bound(m_cumulative.begin(), m_cumulative.end(), roll) -
                                 m_cumulative.begin());
            index = std::min(index, static_cast<int>(m_managers.size()) - 1);
        }
        const Manager& manager = m_managers[static_cast<std::size_t>(index)];
        const std::size_t product =
            static_cast<std::size_t>(random.below(static_cast<int>(manager.products.size())));
        Holder holder;
        holder.name = manager.products[product];
        holder.nature = manager.emptyNature[product] ? std::string() : std::string("私募基金");
        holder.isPrivate = true;
        return holder;
    }

private:
    std::vector<Manager> m_managers;
    std::vector<double> m_cumulative;
    std::vector<std::vector<int>> m_bySector;
};

Holder mutualFund(DemoRandom& random) {
    Holder holder;
    holder.name = utf8(
        QString::fromUtf16(kBanks[random.below(static_cast<int>(std::size(kBanks)))]) + u'-' +
        QString::fromUtf16(kFundHouses[random.below(static_cast<int>(std::size(kFundHouses)))]) +
        QString::fromUtf16(kFundStyles[random.below(static_cast<int>(std::size(kFundStyles)))]) +
        QStringLiteral("证券投资基金"));
    holder.nature = "证券投资基金";
    holder.replaceable = true;
    return holder;
}

// A two- or three-character personal name; moveRoster swaps such holders for new individuals now
// and then.
Holder individual(DemoRandom& random) {
    Holder holder;
    holder.name = utf8(QString(PickChar(random, kSurnames)) + PickChar(random, kGivenNames) +
                       (random.chance(0.5) ? QString(PickChar(random, kGivenNames)) : QString()));
    holder.nature = "个人";
    holder.replaceable = true;
    return holder;
}

// One stock's life: its prices, its bonus shares and its holder lists.
class StockSimulation {
public:
    // The private density grows with the stock's weight, capped at 12: a weight of 2.4 leaves it
    // unchanged, and a weight of 12 or more multiplies it by 5. The stock and the pool are held by
    // reference and must outlive the simulation.
    StockSimulation(const DemoStock& stock, quint64 seed, double privateDensity,
                    const ManagerPool& managers)
        : m_stock(stock)
        , m_code(utf8(stock.code))
        , m_random(seed)
        , m_managers(managers)
        , m_density(privateDensity * std::min(stock.weight, 12.0) / 2.4) {
        // Beta, volatility and the first close come from the stock's own sequence; the float is
        // the float cap divided by that close, e.g. 1e9 at 20.00 gives 50,000,000 shares.
        m_beta = 0.6 + 0.8 * m_random.unit();
        m_sigma = 0.01 + 0.02 * m_random.unit();
        m_close = round2(m_random.logBetween(4, 60));
        m_floatShares = roundShares(stock.floatCap / m_close);
    }

    void run(const std::vector<int>& days, const std::vector<double>& market,
             const std::vector<int>& periods, CsvOut& prices, CsvOut& bonus, CsvOut& holders) {
        std::size_t next = 0; // the next period to list
        for (std::size_t t = 0; t < days.size(); ++t) {
            double base = m_close;
            // From the second day on, a cash dividend comes with chance 0.6/250 a day. It cuts
            // 0.5% to 2.5% off the base price and multiplies the factor by base/(base-dividend),
            // e.g. 10.00 less 0.20 gives 10/9.8. It is skipped when 0.5 or less would remain.
            if (t > 0 && m_random.chance(0.6 / 250)) {
                const double dividend = round2(base * (0.005 + 0.02 * m_random.unit()));
                if (dividend > 0 && base - dividend > 0.5) {
                    m_factor *= base / (base - dividend);
                    base -= dividend;
                }
            }
            // A bonus issue comes with chance 0.2/250 a day: per10 new shares per ten held, so 5
            // gives a ratio of 1.5, which divides the price and multiplies the factor and the
            // float. m_pendingBonus collects these ratios until moveRoster applies them to the
            // holders.
            if (t > 0 && m_random.chance(0.2 / 250)) {
                static constexpr int kPer10[] = {2, 3, 4, 5, 10};
                const int per10 = kPer10[m_random.below(5)];
                const double ratio = 1 + per10 / 10.0;
                base /= ratio;
                m_factor *= ratio;
                m_floatShares = std::round(m_floatShares * ratio);
                m_pendingBonus *= ratio;
                bonus.text(m_code).integer(days[t]).integer(per10).endRow();
            }
            // The log move follows the market by beta plus the stock's own normal noise, less
            // sigma²/2 so that the noise adds no average drift; the close never falls below 0.01.
            const double move =
                m_beta * market[t] + m_sigma * normal(m_random) - m_sigma * m_sigma / 2;
            m_close = std::max(0.01, round2(base * std::exp(move)));
            prices.text(m_code).integer(days[t]).fixed(m_close, 2).fixed(m_factor, 6).endRow();
            // A period is listed on its last trading day: the day on or before the period end
            // whose next day, if there is one, lies after it, e.g. a Friday when the quarter ends
            // on a weekend.
            const bool periodEnds = next < periods.size() && days[t] <= periods[next] &&
                                    (t + 1 == days.size() || days[t + 1] > periods[next]);
            if (periodEnds) {
                listHolders(periods[next], next == 0, holders);
                ++next;
            }
        }
    }

private:
    void addPrivate(int count) {
        for (int i = 0; i < count; ++i) {
            Holder holder = m_managers.pickProduct(m_random, m_stock.plate);
            // A new private holder takes 0.4% to 2.5% of the float, but no more than 2.5e8 worth
            // at the current close, e.g. 25,000,000 shares at 10.00.
            const double wanted = m_floatShares * (0.004 + 0.021 * m_random.unit());
            holder.shares = roundShares(std::min(wanted, 2.5e8 / m_close));
            m_roster.push_back(std::move(holder));
        }
    }

    void startRoster() {
        Holder state;
        // The largest holder is named from the first two characters of the stock name and holds
        // 20% to 45% of the float; the other fixed holders take smaller stakes.
        state.name = utf8(m_stock.name.left(2) + QStringLiteral("集团有限公司"));
        state.nature = m_random.chance(0.5) ? "国有法人" : "一般法人";
        state.shares = roundShares(m_floatShares * (0.2 + 0.25 * m_random.unit()));
        m_roster.push_back(state);
        Holder hongKong;
        hongKong.name = "香港中央结算有限公司";
        hongKong.nature = "境外法人";
        hongKong.shares = roundShares(m_floatShares * (0.01 + 0.04 * m_random.unit()));
        m_roster.push_back(hongKong);
        if (m_random.chance(0.3)) {
            Holder social;
            social.name = utf8(QStringLiteral("全国社保基金") + PickChar(m_random, kSocialDigits) +
                               PickChar(m_random, kSocialDigits) +
                               PickChar(m_random, kSocialDigits) + QStringLiteral("组合"));
            social.nature = "社保基金";
            social.shares = roundShares(m_floatShares * (0.005 + 0.015 * m_random.unit()));
            m_roster.push_back(social);
        }
        for (int i = m_random.between(2, 4); i > 0; --i) {
            Holder fund = mutualFund(m_random);
            fund.shares = roundShares(m_floatShares * (0.003 + 0.027 * m_random.unit()));
            m_roster.push_back(fund);
        }
        for (int i = m_random.between(2, 4); i > 0; --i) {
            Holder person = individual(m_random);
            person.shares = roundShares(m_floatShares * (0.002 + 0.01 * m_random.unit()));
            m_roster.push_back(person);
        }
        addPrivate(poisson(m_random, m_density));
    }

    void moveRoster() {
        std::vector<Holder> kept;
        for (Holder& holder : m_roster) {
            // Bonus ratios since the last list are applied first, so holdings keep pace with the
            // grown float.
            holder.shares = std::round(holder.shares * m_pendingBonus);
            const double roll = m_random.unit();
            if (holder.isPrivate) {
                // Of the private holders, 22% sell out, 30% grow their holding to 1.1 to 1.8
                // times, 25% cut it to 0.5 to 0.9 times, and the rest keep it.
                if (roll < 0.22)
                    continue; // sold out
                if (roll < 0.52)
                    holder.shares = roundShares(holder.shares * (1.1 + 0.7 * m_random.unit()));
                else if (roll < 0.77)
                    holder.shares = roundShares(holder.shares * (0.5 + 0.4 * m_random.unit()));
            } else if (holder.replaceable && roll < 0.1) {
                // An individual or mutual fund with a roll below 0.1 is replaced by a new holder
                // of the same kind with 0.7 to 1.3 times the shares.
                const double shares = holder.shares;
                holder = holder.nature == "个人" ? individual(m_random) : mutualFund(m_random);
                holder.shares = roundShares(shares * (0.7 + 0.6 * m_random.unit()));
            } else if (roll > 0.6) {
                holder.shares = roundShares(holder.shares * (0.75 + 0.6 * m_random.unit()));
            }
            kept.push_back(std::move(holder));
        }
        m_roster = std::move(kept);
        m_pendingBonus = 1;
        const int privateCount = static_cast<int>(std::count_if(
            m_roster.begin(), m_roster.end(), [](const Holder& h) { return h.isPrivate; }));
        // Newcomers arrive at a quarter of the starting density, up to eight private holders in
        // all; with eight or more already present the limit is zero or negative, and none are
        // added.
        addPrivate(std::min(poisson(m_random, m_density * 0.25), 8 - privateCount));
        // Keep the private funds' total within what the pool lists show.
        double value = 0;
        for (const Holder& holder : m_roster)
            value += holder.isPrivate ? holder.shares * m_close : 0;
        // When the private holders together are worth more than 1.5e9 at the close, each holding
        // is scaled by the same factor, e.g. a total of 3e9 halves every one.
        if (value > 1.5e9) {
            for (Holder& holder : m_roster) {
                if (holder.isPrivate)
                    holder.shares = roundShares(holder.shares * 1.5e9 / value);
            }
        }
    }

    void listHolders(int period, bool first, CsvOut& out) {
        if (first)
            startRoster();
        else
            moveRoster();
        // These pointers point into m_roster, which does not change until the next call, after
        // writeList has used them.
        std::vector<const Holder*> listed;
        for (const Holder& holder : m_roster)
            listed.push_back(&holder);
        // stable_sort keeps roster order among equal holdings, so ties come out the same for a
        // given seed; only the ten largest are listed.
        std::stable_sort(listed.begin(), listed.end(),
                         [](const Holder* a, const Holder* b) { return a->shares > b->shares; });
        listed.resize(std::min<std::size_t>(listed.size(), 10));
        const int month = period / 100 % 100;
        // December periods are announced 60 to 119 days later, June periods 30 to 60 days later
        // and the others 15 to 29 days later, never after kDemoLastDay; e.g. a September period
        // with a 20-day delay is announced on the 20th of October.
        const int delay = month == 12  ? m_random.between(60, 119)
                          : month == 6 ? m_random.between(30, 60)
                                       : m_random.between(15, 29);
        const int announced = std::min(ymdOf(dateOf(period).addDays(delay)), kDemoLastDay);
        writeList(period, announced, listed, out);
        // Now and then a list dated by an event (a placement, a takeover) between quarter ends.
        if (m_random.chance(0.01)) {
            const int eventDate = ymdOf(dateOf(period).addDays(-m_random.between(10, 60)));
            writeList(eventDate, ymdOf(dateOf(eventDate).addDays(5)), listed, out);
        }
    }

    void writeList(int period, int announced, const std::vector<const Holder*>& listed,
                   CsvOut& out) const {
        for (const Holder* holder : listed) {
            // The last column is the holder's share of the float to two decimals, e.g. 3,000,000
            // of 100,000,000 gives 3.00.
            out.text(m_code)
                .integer(period)
                .integer(announced)
                .text(holder->name)
                .text(holder->nature)
                .fixed(holder->shares, 0)
                .fixed(holder->shares / m_floatShares * 100, 2)
                .endRow();
        }
    }

    const DemoStock& m_stock;
    std::string m_code;
    DemoRandom m_random;
    const ManagerPool& m_managers;
    // The mean number of private products entering at the first list; later lists use a quarter of
    // it.
    double m_density;
    double m_beta = 1;
    double m_sigma = 0.02;
    double m_close = 10;
    double m_factor = 1;
    double m_floatShares = 0;
    double m_pendingBonus = 1;
    std::vector<Holder> m_roster;
};

// The quarter ends of the simulation, the earliest first, the last being kDemoDataTime.
std::vector<int> quarterEnds(int years) {
    std::vector<int> periods;
    QDate end = dateOf(kDemoDataTime);
    for (int i = 0; i < years * 4; ++i) {
        periods.push_back(ymdOf(end));
        // Steps back one quarter by going to the first of the month, back two months, then back
        // one day: the end of September gives the 1st of September, then the 1st of July, then the
        // 30th of June.
        end = QDate(end.year(), end.month(), 1).addMonths(-2).addDays(-1);
    }
    std::reverse(periods.begin(), periods.end());
    return periods;
}

// Every Monday to Friday from from to to, both included, counts as a trading day; there is no
// holiday calendar.
std::vector<int> tradingDays(int from, int to) {
    std::vector<int> days;
    for (QDate day = dateOf(from); ymdOf(day) <= to; day = day.addDays(1)) {
        if (day.dayOfWeek() <= 5)
            days.push_back(ymdOf(day));
    }
    return days;
}

} // namespace

void writeDemoRawSet(const QString& rawFolder, const DemoOptions& options) {
    if (!QDir().mkpath(rawFolder))
        throw std::runtime_error("cannot create the folder \"" + rawFolder.toStdString() + "\"");
    DemoRandom random(options.seed);
    // The stocks are the first draws of the seed's sequence, so demoStocks gives them again.
    const std::vector<DemoStock> stocks = makeDemoStocks(random, options.stocks);
    // The managers come next from the same sequence, then the index moves, so reordering these
    // steps changes every later value.
    const ManagerPool managers(random, options.funds);

    const std::vector<int> periods = quarterEnds(options.years);
    const QDate firstPeriod = dateOf(periods.front());
    // Days start in the first month of the first listed quarter (the period month less two, e.g.
    // July for September), so prices run before the first list, and they end at kDemoLastDay.
    const std::vector<int> days =
        tradingDays(ymdOf(QDate(firstPeriod.year(), firstPeriod.month() - 2, 1)), kDemoLastDay);
    std::vector<double> market;
    market.reserve(days.size());
    CsvOut index(rawFolder, "index.csv", "日期,收盘");
    double level = 1000;
    for (const int day : days) {
        // Each day's market log move has mean 0.0003 and spread 0.012; the index starts at 1000
        // and is written rounded to cents, while the unrounded level keeps compounding.
        market.push_back(0.0003 + 0.012 * normal(random));
        level *= std::exp(market.back());
        index.integer(day).fixed(round2(level), 2).endRow();
    }
    index.close();

    CsvOut stockList(rawFolder, "stocks.csv", "代码,名称,行业");
    for (const DemoStock& stock : stocks)
        stockList.text(utf8(stock.code))
            .text(utf8(stock.name))
            .text(utf8(demoSectorName(stock.plate)))
            .endRow();
    stockList.close();

    CsvOut prices(rawFolder, "prices.csv", "代码,日期,收盘,复权因子");
    CsvOut bonus(rawFolder, "bonus.csv", "代码,除权日,每10股送转");
    CsvOut holders(rawFolder, "holders.csv",
                   "代码,报告期,公告日,股东名称,股东性质,持股数,占流通股比例");
    // The mean number of private products per stock comes from funds per stock and is kept between
    // 0.6 and 4: the defaults of 300 and 3000 give 0.4, which is raised to 0.6.
    const double density = std::clamp(4.0 * options.funds / std::max(1, options.stocks), 0.6, 4.0);
    for (std::size_t i = 0; i < stocks.size(); ++i) {
        // Each stock's seed is derived from the options seed and the stock's position, so its
        // draws do not depend on how many draws earlier stocks used.
        StockSimulation stock(stocks[i], options.seed * 0x9E3779B97F4A7C15ULL + i + 1, density,
                              managers);
        stock.run(days, market, periods, prices, bonus, holders);
    }
    // Closing writes the remaining buffered rows and reports any failed write, which the
    // destructors would not do.
    prices.close();
    bonus.close();
    holders.close();
}

} // namespace tamso
