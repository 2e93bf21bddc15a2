#include "analysis/rules/followbacktest.h"

#include "analysis/rules/currentlist.h"

#include "analysis/rates.h"
#include "analysis/rawfields.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tamso {

namespace {

// A stock's prices read on dates that never decrease: each price row is passed once.
class PriceCursor {
public:
    explicit PriceCursor(const FollowStockPrices& prices)
        : m_prices(&prices) {}

    // P of the last trading day on or before date; 0 when the stock has none.
    double returnPriceOn(int date) {
        const std::span<const int> dates = m_prices->dates;
        if (m_next < dates.size() && dates[m_next] <= date) {
            if (m_next + 1 < dates.size() && dates[m_next + 1] <= date)
                m_next = static_cast<std::size_t>(
                    std::upper_bound(dates.begin() + static_cast<std::ptrdiff_t>(m_next) + 1,
                                     dates.end(), date) -
                    dates.begin());
            else
                ++m_next;
        }
        return m_next == 0 ? 0 : m_prices->returnPrices[m_next - 1];
    }

private:
    const FollowStockPrices* m_prices;
    std::size_t m_next = 0; // the first day after the last date asked for
};

// A list of one of the manager's stocks becoming known on the day after its announcement, with
// the manager's shares in it (0: the manager is not in that list).
struct ListEvent {
    int announced = 0;
    int slot = 0; // the stock's place among the manager's stocks
    int period = 0;
    double shares = 0;
    double periodClose = 0;
};

// The list of a stock a follower goes by: the latest report period known, and of its
// announcements the latest known.
struct KnownList {
    int period = 0;
    int announced = 0;
    double disclosedValue = 0; // shares × the close of the period's last trading day
};

// The manager's stocks (ascending) and every list of them, by announcement.
void collectEvents(const FollowMarket& market, const FollowManager& manager,
                   std::vector<int>& stocks, std::vector<ListEvent>& events) {
    for (const FollowHolding& holding : manager.holdings)
        stocks.push_back(holding.stock);
    std::sort(stocks.begin(), stocks.end());
    stocks.erase(std::unique(stocks.begin(), stocks.end()), stocks.end());
    const auto slotOf = [&](int stock) {
        return static_cast<int>(std::lower_bound(stocks.begin(), stocks.end(), stock) -
                                stocks.begin());
    };
    for (const FollowHolding& holding : manager.holdings)
        events.push_back({holding.announced, slotOf(holding.stock), holding.period, holding.shares,
                          holding.periodClose});
    for (std::size_t slot = 0; slot < stocks.size(); ++slot) {
        for (const FollowListKey& list : market.lists[static_cast<std::size_t>(stocks[slot])])
            events.push_back({list.announced, static_cast<int>(slot), list.period, 0, 0});
    }
    const auto key = [](const ListEvent& e) { return std::tie(e.announced, e.slot, e.period); };
    std::sort(events.begin(), events.end(),
              [&](const ListEvent& a, const ListEvent& b) { return key(a) < key(b); });
    // One event per list, the manager's rows in it added.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (kept > 0 && key(events[kept - 1]) == key(events[i])) {
            events[kept - 1].shares += events[i].shares;
            events[kept - 1].periodClose =
                std::max(events[kept - 1].periodClose, events[i].periodClose);
        } else {
            events[kept++] = events[i];
        }
    }
    events.resize(kept);
}

bool lastDayOfMonthIn(std::span<const FollowCalendarDay> days, std::size_t i) {
    return i + 1 == days.size() || days[i + 1].date / 100 != days[i].date / 100;
}

} // namespace

void backtestFollower(const FollowMarket& market, const FollowManager& manager, double cost,
                      FollowTables& tables) {
    const auto calendarEnd =
        std::upper_bound(market.calendar.begin(), market.calendar.end(), market.asOf,
                         [](int date, const FollowCalendarDay& day) { return date < day.date; });
    const auto startDay =
        std::upper_bound(market.calendar.begin(), calendarEnd, manager.firstTime,
                         [](int date, const FollowCalendarDay& day) { return date < day.date; });
    if (startDay == calendarEnd)
        return;
    const std::span<const FollowCalendarDay> days(startDay, calendarEnd);

    std::vector<int> stocks;
    std::vector<ListEvent> events;
    collectEvents(market, manager, stocks, events);
    std::vector<PriceCursor> cursors;
    cursors.reserve(stocks.size());
    for (const int stock : stocks)
        cursors.emplace_back(market.stocks[static_cast<std::size_t>(stock)]);
    std::vector<KnownList> known(stocks.size());
    std::vector<double> target(stocks.size(), 0.0); // weights, all 0: cash
    std::vector<double> held(stocks.size(), 0.0);   // the target of the last trade
    std::vector<double> units(stocks.size(), 0.0);  // of P, per stock held
    std::vector<int> heldSlots;
    double cash = 1;
    std::size_t nextEvent = 0;
    int oldestCurrent = 0;

    FollowSummaryRow summary;
    summary.smID = manager.smID;
    summary.startDate = days.front().date;
    double value = 1;
    double peak = 1;
    double drawdown = 0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        const int date = days[i].date;
        bool targetMayChange = false;
        for (; nextEvent < events.size() && events[nextEvent].announced < date; ++nextEvent) {
            const ListEvent& event = events[nextEvent];
            KnownList& list = known[static_cast<std::size_t>(event.slot)];
            // Events come by announcement: a later one of the same period corrects the list; an
            // older period re-announced never replaces a newer one.
            if (event.period < list.period)
                continue;
            list = {event.period, event.announced, event.shares * event.periodClose};
            targetMayChange = true;
        }
        if (const int oldest = oldestCurrentPeriod(date); oldest != oldestCurrent) {
            oldestCurrent = oldest;
            targetMayChange = true;
        }
        if (targetMayChange) {
            double total = 0;
            for (std::size_t slot = 0; slot < known.size(); ++slot) {
                const KnownList& list = known[slot];
                const bool current = isCurrentPeriod(list.period, date);
                target[slot] = current ? list.disclosedValue : 0;
                total += target[slot];
            }
            for (double& weight : target)
                weight = total > 0 ? weight / total : 0;
        }

        if (i > 0) {
            value = cash;
            for (const int slot : heldSlots)
                value += units[static_cast<std::size_t>(slot)] *
                         cursors[static_cast<std::size_t>(slot)].returnPriceOn(date);
        }
        peak = std::max(peak, value);
        drawdown = std::max(drawdown, 1 - value / peak);
        if (i == 0 || lastDayOfMonthIn(days, i))
            tables.values.push_back({manager.smID, date, value, days[i].index / days[0].index});

        if (targetMayChange && target != held) {
            double traded = 0;
            for (std::size_t slot = 0; slot < target.size(); ++slot) {
                const double price =
                    target[slot] > 0 || held[slot] > 0 ? cursors[slot].returnPriceOn(date) : 0;
                traded += std::abs(target[slot] * value - units[slot] * price);
            }
            const double invested = value - cost * traded;
            heldSlots.clear();
            cash = invested;
            for (std::size_t slot = 0; slot < target.size(); ++slot) {
                units[slot] = 0;
                if (target[slot] > 0) {
                    units[slot] = target[slot] * invested / cursors[slot].returnPriceOn(date);
                    heldSlots.push_back(static_cast<int>(slot));
                    cash = 0;
                }
            }
            held = target;
            ++summary.trades;
        }
    }

    summary.totalRate = rateOf(value - 1);
    summary.yearRate =
        yearRateOf(summary.totalRate, dayNumber(market.asOf) - dayNumber(summary.startDate));
    summary.maxDrawdown = rateOf(drawdown);
    summary.indexRate = rateOf(days.back().index / days.front().index - 1);
    tables.summaries.push_back(summary);
}

} // namespace tamso
