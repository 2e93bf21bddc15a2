#pragma once

#include "demorandom.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tamso {

// A listed company of the demo data set.
struct DemoStock {
    QString code;
    QString name;
    int plate = -1;      // sector index; -1: no single sector
    double weight = 1;   // how popular with the funds
    double floatCap = 0; // market value of the tradable shares
};

// The sectors of the demo data set (the sector-name table), by index.
inline constexpr int kDemoSectorCount = 39;
QString demoSectorName(int plate);

// count stocks with distinct codes and names, drawn from random.
std::vector<DemoStock> makeDemoStocks(DemoRandom& random, int count);

// Amounts of the demo data are whole hundreds, at least 100.
inline double roundToHundred(double value) {
    return std::max(100.0, std::round(value / 100.0) * 100.0);
}

} // namespace tamso
