#include "arguments.h"
#include "command.h"
#include "demogenerator.h"
#include "servicecontent.h"

#include <limits>

namespace tamso {

namespace {

qint64 numberOption(const Arguments& arguments, const char* name, qint64 fallback, qint64 low,
                    qint64 high) {
    const QString option = QString::fromLatin1(name);
    if (!arguments.has(option))
        return fallback;
    bool ok = false;
    const qint64 value = arguments.value(option, QString()).toLongLong(&ok);
    if (!ok || value < low || value > high)
        throw UsageError("--" + std::string(name) + " needs a whole number from " +
                         std::to_string(low) + " to " + std::to_string(high));
    return value;
}

} // namespace

int runDemo(const QStringList& arguments) {
    const Arguments parsed = parseArguments(
        arguments,
        {QStringLiteral("funds"), QStringLiteral("stocks"), QStringLiteral("seed"),
         QStringLiteral("key"), QStringLiteral("service"), QStringLiteral("flow-items")},
        {}, 1, 1);
    DemoOptions options;
    options.funds =
        static_cast<int>(numberOption(parsed, "funds", options.funds, 1, kDemoMaxFunds));
    options.stocks = static_cast<int>(
        numberOption(parsed, "stocks", options.stocks, kDemoMinStocks, kDemoMaxStocks));
    options.seed = static_cast<quint64>(
        numberOption(parsed, "seed", 1, 0, std::numeric_limits<qint64>::max()));
    options.key = keyOption(parsed);
    const int flowItems = static_cast<int>(
        numberOption(parsed, "flow-items", kDefaultMoneyFlowItems, 2, kDemoMaxStocks));
    if (parsed.has(QStringLiteral("flow-items")) && !parsed.has(QStringLiteral("service")))
        throw UsageError("--flow-items needs --service");
    writeDemoDataSet(parsed.positional[0], options);
    if (parsed.has(QStringLiteral("service")))
        writeServiceContent(parsed.value(QStringLiteral("service"), QString()), demoStocks(options),
                            options.seed, flowItems);
    return 0;
}

} // namespace tamso
