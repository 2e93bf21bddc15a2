#include "arguments.h"
#include "command.h"
#include "output.h"

#include "analysis/analysisengine.h"
#include "analysis/analysiswriter.h"
#include "analysis/rawfields.h"

#include <cmath>

namespace tamso {

int runAnalyze(const QStringList& arguments) {
    const Arguments parsed = parseArguments(
        arguments, {QStringLiteral("as-of"), QStringLiteral("key"), QStringLiteral("follow-cost")},
        {}, 2, 2);
    AnalysisOptions options;
    if (parsed.has(QStringLiteral("as-of"))) {
        const QByteArray text = parsed.value(QStringLiteral("as-of"), QString()).toLatin1();
        const std::optional<int> date = parseYmd(std::string_view(text.constData(), text.size()));
        if (!date)
            throw UsageError("--as-of needs a date that exists, written YYYYMMDD");
        options.asOf = *date;
    }
    if (parsed.has(QStringLiteral("follow-cost"))) {
        bool ok = false;
        options.followCost = parsed.value(QStringLiteral("follow-cost"), QString()).toDouble(&ok);
        if (!ok || !std::isfinite(options.followCost) || options.followCost < 0 ||
            options.followCost >= 1)
            throw UsageError("--follow-cost needs a share of the traded value in [0, 1), such as "
                             "0.001");
    }
    InputReport report;
    const AnalysisResult result = analyzeRawFolder(parsed.positional[0], options, report);
    writeAnalysis(parsed.positional[1], result, keyOption(parsed));
    writeStdout(report.summaryLines().join(u'\n').toUtf8() + '\n');
    return 0;
}

} // namespace tamso
