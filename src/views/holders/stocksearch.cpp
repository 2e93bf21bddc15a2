/*
 * Builds an in-memory index of the code table's stocks, sorted by code, and ranks stocks against
 * what a user types. find places each stock in one of six rank buckets and concatenates the
 * buckets up to the limit. resolve either reads the code of a completion line or takes find's top
 * match. completionText builds the "code name" lines the completion list shows, which resolve
 * reads back.
 */
#include "views/holders/stocksearch.h"

#include "data/referencetables.h"

#include <algorithm>
#include <array>

namespace tamso {

namespace {

bool allDigits(QStringView text) {
    // Only ASCII digits count, so full-width digits are never read as a code.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= u'0' && c.unicode() <= u'9';
    });
}

bool isLatinOrDigit(QStringView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        // The < 128 test keeps CJK characters out, since isLetterOrNumber alone would accept them.
        return c.unicode() < 128 && c.isLetterOrNumber();
    });
}

} // namespace

QString typedStockCode(QStringView typed) {
    QStringView text = typed.trimmed();
    static const std::array<QStringView, 3> kMarkets = {u"SH", u"SZ", u"BJ"};
    // Each market is tried first as a ".SH" suffix, then as a prefix, and the first match ends the
    // loop. For example, "600519.sh" has '.' three from the end, so chopping 3 leaves "600519".
    // "sh.600519" drops "sh" and then the dot.
    for (const QStringView market : kMarkets) {
        if (text.size() > 3 && text.endsWith(market, Qt::CaseInsensitive) &&
            text[text.size() - 3] == u'.') {
            text = text.chopped(3);
            break;
        }
        // The size > 2 test keeps a bare "SH" as typed. It then fails allDigits and yields no
        // code.
        if (text.size() > 2 && text.startsWith(market, Qt::CaseInsensitive)) {
            text = text.mid(2);
            if (text.startsWith(u'.'))
                text = text.mid(1);
            break;
        }
    }
    // At most six digits are accepted, so "6005" is a partial code used for prefix search, while
    // seven or more digits yield no code.
    return allDigits(text) && text.size() <= 6 ? text.toString() : QString();
}

StockSearchIndex::StockSearchIndex(const ReferenceTables& tables) {
    const int count = tables.codes.recordCount();
    m_stocks.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        Stock stock;
        stock.codeId = i;
        stock.code = codeRecordCode(tables.codeRecord(i));
        stock.name = tables.stockName(i);
        // A record with neither a code nor a name is left out, so stockCount can be below the
        // table's record count.
        if (stock.code.isEmpty() && stock.name.isEmpty())
            continue;
        stock.initials = pinyinInitials(stock.name);
        m_stocks.push_back(std::move(stock));
    }
    // A stable sort by code keeps table order among equal codes. This ordering gives the "code
    // order within each rank" that find promises.
    std::stable_sort(m_stocks.begin(), m_stocks.end(),
                     [](const Stock& a, const Stock& b) { return a.code < b.code; });
}

std::vector<qint32> StockSearchIndex::find(QStringView typed, int limit) const {
    const QStringView text = typed.trimmed();
    std::vector<qint32> found;
    if (text.isEmpty() || limit <= 0)
        return found;
    // Ranks: 0 exact code or name, 1 code prefix, 2 name prefix, 3 name part, 4 initials
    // prefix, 5 initials anywhere.
    std::array<std::vector<qint32>, 6> ranked;
    const QString code = typedStockCode(text);
    const bool latin = isLatinOrDigit(text);
    for (const Stock& stock : m_stocks) {
        // A code match files the stock under rank 0 or 1 and skips the name tests, so each stock
        // lands in at most one bucket.
        if (!code.isEmpty() && stock.code.startsWith(code)) {
            ranked[stock.code == code ? 0 : 1].push_back(stock.codeId);
            continue;
        }
        // An exact name match is case-sensitive, while the prefix and part tests ignore case.
        if (stock.name == text) {
            ranked[0].push_back(stock.codeId);
        } else if (stock.name.startsWith(text, Qt::CaseInsensitive)) {
            ranked[2].push_back(stock.codeId);
        } else if (stock.name.contains(text, Qt::CaseInsensitive)) {
            ranked[3].push_back(stock.codeId);
        } else if (latin && code.isEmpty()) {
            // head holds the first min(initials count, typed length) initials, so the rank 4 test
            // compares the typed text only with the start of the initials.
            const InitialsOfName head(
                stock.initials.begin(),
                stock.initials.begin() +
                    qsizetype(std::min(stock.initials.size(), std::size_t(text.size()))));
            if (initialsMatch(head, text))
                ranked[4].push_back(stock.codeId);
            else if (initialsMatch(stock.initials, text))
                ranked[5].push_back(stock.codeId);
        }
    }
    // Buckets are drained in rank order, so better ranks fill the limit first. For example, with
    // limit 1 only the first stock of the best non-empty bucket is returned.
    for (const auto& rank : ranked)
        for (const qint32 codeId : rank) {
            if (int(found.size()) >= limit)
                return found;
            found.push_back(codeId);
        }
    return found;
}

qint32 StockSearchIndex::resolve(QStringView typed) const {
    const QStringView text = typed.trimmed();
    // A completion line: its code decides.
    const qsizetype space = text.indexOf(u' ');
    // A completion line such as "600519 贵州茅台" has its space at index 6. Its first six characters
    // must equal a stock's code exactly. If none does, find decides.
    if (space == 6) {
        const QString code = typedStockCode(text.left(6));
        for (const Stock& stock : m_stocks)
            if (stock.code == code && !code.isEmpty())
                return stock.codeId;
    }
    const std::vector<qint32> found = find(text, 1);
    return found.empty() ? -1 : found.front();
}

const StockSearchIndex::Stock* StockSearchIndex::stockOf(qint32 codeId) const {
    // This is a linear scan, because m_stocks is ordered by code rather than by codeId.
    for (const Stock& stock : m_stocks)
        if (stock.codeId == codeId)
            return &stock;
    return nullptr;
}

QString StockSearchIndex::completionText(qint32 codeId) const {
    const Stock* stock = stockOf(codeId);
    // Yields exactly the form resolve's completion-line branch reads back: six-character code,
    // space, name.
    return stock ? stock->code + u' ' + stock->name : QString();
}

} // namespace tamso
