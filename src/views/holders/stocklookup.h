#pragma once

#include <QString>
#include <QStringView>

namespace tamso {

struct ReferenceTables;

// CodeID of a stock by its code as the lists show it ("600000"; a market prefix such as "sh" or
// "SZ" is ignored), or by its name; -1 when the code table has no such stock. A name held by two
// stocks gives the first.
qint32 codeIdOfStockCode(const ReferenceTables& tables, QStringView code);
qint32 codeIdOfStockName(const ReferenceTables& tables, QStringView name);

} // namespace tamso
