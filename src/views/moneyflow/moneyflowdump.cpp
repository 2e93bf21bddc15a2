#include "views/moneyflow/moneyflowdump.h"

#include "views/moneyflow/moneyflowstocklist.h"

namespace tamso {

namespace {

using Json = nlohmann::ordered_json;

const Json& member(const Json& object, const char* name) {
    static const Json kMissing;
    if (!object.is_object())
        return kMissing;
    const auto found = object.find(name);
    return found == object.end() ? kMissing : *found;
}

void dumpMarket(const Json& list, const QString& name, QStringList& lines) {
    if (!list.is_array())
        return;
    lines << name + QLatin1Char(':') + QString::number(list.size());
    if (list.empty())
        return;
    const Json& first = list.front();
    lines << memberText(first);
    if (!first.is_array())
        return;
    for (const Json& value : first)
        lines << memberText(value);
}

} // namespace

QStringList moneyFlowTestDump(const Json& document) {
    QStringList lines;
    lines << memberText(member(document, "ut")) << memberText(member(document, "fd"))
          << memberText(member(document, "desc"));
    const Json& data = member(document, "data");
    dumpMarket(member(data, "sz"), QStringLiteral("sz"), lines);
    dumpMarket(member(data, "sh"), QStringLiteral("sh"), lines);
    return lines;
}

} // namespace tamso
