#pragma once

#include "demostocks.h"

#include <QString>

#include <vector>

namespace tamso {

// The money-flow stock lists hold this many of the largest inflows unless told otherwise.
inline constexpr int kDefaultMoneyFlowItems = 600;

// Writes the content folder of tamso-service for a demo data set: the passport page
// "login.html", the manual "help/index.html" with "help/style.css", and the money-flow lists of
// every period for stocks. Screenshots already in "help" are kept. Throws std::runtime_error
// when a file cannot be written.
void writeServiceContent(const QString& folder, const std::vector<DemoStock>& stocks, quint64 seed,
                         int moneyFlowItems);

} // namespace tamso
