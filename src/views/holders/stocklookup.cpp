/*
 * Looks up a stock's CodeID, which is its index in the code table, by code or by name. Each lookup
 * trims its input, scans the table in order, returns the first match, and gives -1 for empty input
 * or no match.
 */
#include "views/holders/stocklookup.h"

#include "data/referencetables.h"

namespace tamso {

namespace {

QStringView lastSixDigits(QStringView code) {
    code = code.trimmed();
    // Keeps the last six characters, so "sh600000" becomes "600000". Input of six characters or
    // fewer is compared whole.
    return code.size() > 6 ? code.right(6) : code;
}

} // namespace

qint32 codeIdOfStockCode(const ReferenceTables& tables, QStringView code) {
    const QStringView wanted = lastSixDigits(code);
    if (wanted.isEmpty())
        return -1;
    // The loop index is the CodeID, so the first record whose code equals the wanted text decides.
    for (int i = 0; i < tables.codes.recordCount(); ++i)
        if (codeRecordCode(tables.codeRecord(i)) == wanted)
            return i;
    return -1;
}

qint32 codeIdOfStockName(const ReferenceTables& tables, QStringView name) {
    const QStringView wanted = name.trimmed();
    if (wanted.isEmpty())
        return -1;
    for (int i = 0; i < tables.codes.recordCount(); ++i)
        if (tables.stockName(i) == wanted)
            return i;
    return -1;
}

} // namespace tamso
