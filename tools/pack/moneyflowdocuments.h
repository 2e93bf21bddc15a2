#pragma once

#include "moneyflowfigures.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tamso {

// The update time of the demo's money-flow lists: the close of the demo data's last day.
QString moneyFlowUpdateTime();

// The stock list as the service sends it: GBK-encoded XML, one <item> per stock with its figures
// as attributes, largest net inflow first, at most items entries, preceded by two <updatetime>
// elements (the client reads the update time only from a list of them and shows the first).
// Throws std::runtime_error if a stock name cannot be written in GBK.
QByteArray stockFlowDocument(const std::vector<DemoStock>& stocks, std::vector<StockFlow> flows,
                             int items);

// The industry list: strict JSON in ASCII (non-ASCII characters escaped), one entry per sector.
QByteArray industryFlowDocument(const std::vector<IndustryFlow>& industries, int period);

// Writes moneyflow/gg<N>.xml and moneyflow/hy<N>.json for every period N into folder.
void writeMoneyFlowDocuments(const QString& folder, const std::vector<DemoStock>& stocks,
                             quint64 seed, int items);

} // namespace tamso
