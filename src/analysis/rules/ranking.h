#pragma once

#include "analysis/analysisresult.h"

#include <QString>

#include <array>

namespace tamso {

// A manager's totals for its ranking row, added record by record.
struct ManagerTotals {
    int firstTime = 0;
    double nearAmount = 0;
    double nearWeighted = 0;
    double nearValue = 0;
    qint64 rateSum = 0;
    double returned = 0; // Σ (RP + VP)
    double invested = 0; // Σ IP
    int records = 0;
    int gains = 0;
    int longTime = 0;
    qint64 holdSum = 0;
    std::array<int, 4> bands{};

    // A record (formula 7): its DriftGainRate and HoldTime, RP + VP and IP.
    void addRecord(int rate, int holdTime, double returnedValue, double investedValue);
    // A recent holding (formula 8): its Amount and DriftGainRate, and N × Q(c,D).
    void addRecentHolding(double amount, int rate, double value);
};

// Formula 9: the ranking row of manager smID (named smName) from its totals at the as-of date.
FundRankRow rankingRow(int smID, const QString& smName, const ManagerTotals& totals, int asOf);

// Formula 9's bands of TwoReturn1..4: a record's DriftGainRate ≥ 10000, in [3000, 10000), in
// [0, 3000), < 0.
int returnBand(int rate);

} // namespace tamso
