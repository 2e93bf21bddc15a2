/*
 * Turns a parsed test document into the lines the test box shows. The three header members always
 * give the first three lines. After them comes the block for "sz" and then the block for "sh",
 * each built by dumpMarket from the first entry of its list.
 */
#include "views/moneyflow/moneyflowdump.h"

#include "views/moneyflow/jsonmembers.h"

namespace tamso {

namespace {

using Json = nlohmann::ordered_json;

// A dumped value: as memberText, but a JSON null is written as "null", not as an empty line.
QString valueText(const Json& value) {
    return value.is_null() ? QStringLiteral("null") : memberText(value);
}

void dumpMarket(const Json& list, const QString& name, QStringList& lines) {
    // A market member that is missing or not a list adds no line at all, not even a "name:0"
    // count.
    if (!list.is_array())
        return;
    lines << name + QLatin1Char(':') + QString::number(list.size());
    // An empty list keeps only its count line, e.g. "sh:0".
    if (list.empty())
        return;
    const Json& first = list.front();
    lines << valueText(first);
    // A first entry that is an object or a scalar is written once, as a whole. Only a list entry
    // is also split into its values, one line each.
    if (!first.is_array())
        return;
    for (const Json& value : first)
        lines << valueText(value);
}

} // namespace

QStringList moneyFlowTestDump(const Json& document) {
    QStringList lines;
    lines << memberText(memberOf(document, "ut")) << memberText(memberOf(document, "fd"))
          << memberText(memberOf(document, "desc"));
    const Json& data = memberOf(document, "data");
    dumpMarket(memberOf(data, "sz"), QStringLiteral("sz"), lines);
    dumpMarket(memberOf(data, "sh"), QStringLiteral("sh"), lines);
    return lines;
}

} // namespace tamso
