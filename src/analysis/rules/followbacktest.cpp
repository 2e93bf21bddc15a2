#include "analysis/rules/followbacktest.h"

#include "analysis/rules/currentlist.h"

#include "analysis/rates.h"
#include "analysis/rawfields.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tamso {

namespace {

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
    std::vector<FollowStockPrices> prices;
    prices.reserve(stocks.size());
    for (const int stock : stocks)
        prices.push_back(market.stocks[static_cast<std::size_t>(stock)]);
    const auto dayOffset = static_cast<std::size_t>(startDay - market.calendar.begin());
    std::vector<KnownList> known(stocks.size());
    std::vector<int> valued;                        // the stocks whose known list holds m
    std::vector<double> weight(stocks.size(), 0.0); // the target, 0 outside targetSlots
    std::vector<int> targetSlots;                   // ascending; none: cash
    std::vector<double> units(stocks.size(), 0.0);  // of P, per stock held
    std::vector<char> isHeld(stocks.size(), 0);
    std::vector<int> heldSlots;      // the target of the last trade,
    std::vector<double> heldWeights; // with its weights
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
        const std::size_t day = dayOffset + i;
        bool targetMayChange = false;
        for (; nextEvent < events.size() && events[nextEvent].announced < date; ++nextEvent) {
            const ListEvent& event = events[nextEvent];
            KnownList& list = known[static_cast<std::size_t>(event.slot)];
            // Events come by announcement: a later one of the same period corrects the list; an
            // older period re-announced never replaces a newer one.
            if (event.period < list.period)
                continue;
            const bool had = list.disclosedValue > 0;
            list = {event.period, event.announced, event.shares * event.periodClose};
            const bool has = list.disclosedValue > 0;
            // A list without m after one without m changes nothing.
            targetMayChange = targetMayChange || had || has;
            if (has && !had)
                valued.push_back(event.slot);
            else if (had && !has)
                valued.erase(std::find(valued.begin(), valued.end(), event.slot));
        }
        if (const int oldest = oldestCurrentPeriod(date); oldest != oldestCurrent) {
            oldestCurrent = oldest;
            targetMayChange = true;
        }
        bool trade = false;
        if (targetMayChange) {
            for (const int slot : targetSlots)
                weight[static_cast<std::size_t>(slot)] = 0;
            targetSlots.clear();
            double total = 0;
            for (const int slot : valued) {
                const KnownList& list = known[static_cast<std::size_t>(slot)];
                if (isCurrentPeriod(list.period, date)) {
                    targetSlots.push_back(slot);
                    total += list.disclosedValue;
                }
            }
            std::sort(targetSlots.begin(), targetSlots.end());
            trade = targetSlots != heldSlots;
            for (std::size_t j = 0; j < targetSlots.size(); ++j) {
                const auto slot = static_cast<std::size_t>(targetSlots[j]);
                weight[slot] = known[slot].disclosedValue / total;
                trade = trade || weight[slot] != heldWeights[j];
            }
        }

        if (i > 0) {
            value = cash;
            for (const int slot : heldSlots)
                value += units[static_cast<std::size_t>(slot)] *
                         prices[static_cast<std::size_t>(slot)].on(day);
        }
        peak = std::max(peak, value);
        drawdown = std::max(drawdown, 1 - value / peak);
        if (i == 0 || lastDayOfMonthIn(days, i))
            tables.values.push_back({manager.smID, date, value, days[i].index / days[0].index});

        if (trade) {
            // Σ |w·V − x| over the stocks held and the stocks to hold.
            double traded = 0;
            for (const int held : heldSlots) {
                const auto slot = static_cast<std::size_t>(held);
                traded += std::abs(weight[slot] * value - units[slot] * prices[slot].on(day));
            }
            for (const int slot : targetSlots) {
                if (!isHeld[static_cast<std::size_t>(slot)])
                    traded += weight[static_cast<std::size_t>(slot)] * value;
            }
            const double invested = value - cost * traded;
            for (const int slot : heldSlots) {
                units[static_cast<std::size_t>(slot)] = 0;
                isHeld[static_cast<std::size_t>(slot)] = 0;
            }
            heldWeights.clear();
            for (const int target : targetSlots) {
                const auto slot = static_cast<std::size_t>(target);
                units[slot] = weight[slot] * invested / prices[slot].on(day);
                isHeld[slot] = 1;
                heldWeights.push_back(weight[slot]);
            }
            heldSlots = targetSlots;
            cash = targetSlots.empty() ? invested : 0;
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
