#pragma once

#include "views/holders/pinyininitials.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace tamso {

struct ReferenceTables;

// The stocks of the code table, searchable by what a user types to find one: a code
// ("600519", "600519.SH", "sh600519"), a name or a part of it ("茅台"), or its pinyin initials
// ("gzmt"). No widgets.
class StockSearchIndex {
public:
    StockSearchIndex() = default;
    explicit StockSearchIndex(const ReferenceTables& tables);

    // The stocks matching typed, best first, at most limit: the stock of an exact code or name,
    // then codes starting with the digits typed, then names starting with or containing the
    // text, then names whose initials start with or contain it; within each, in code order.
    std::vector<qint32> find(QStringView typed, int limit = 20) const;
    // The one stock typed means: a completion line ("600519 贵州茅台") or the best match of
    // find; -1 when nothing matches.
    qint32 resolve(QStringView typed) const;

    // "600519 贵州茅台", as the completion lists it.
    QString completionText(qint32 codeId) const;
    int stockCount() const { return int(m_stocks.size()); }

private:
    struct Stock {
        qint32 codeId = 0;
        QString code;
        QString name;
        InitialsOfName initials;
    };
    const Stock* stockOf(qint32 codeId) const;

    std::vector<Stock> m_stocks;
};

// The digits of a typed code with a market prefix or suffix removed ("600519.SH", "SZ000001",
// "sh600519" -> the six digits); empty when typed is no code.
QString typedStockCode(QStringView typed);

} // namespace tamso
