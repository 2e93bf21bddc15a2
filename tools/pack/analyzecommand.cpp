#include "arguments.h"
#include "command.h"
#include "output.h"

#include "analysis/analysisengine.h"
#include "analysis/analysiswriter.h"
#include "analysis/rules/rawfields.h"

namespace tamso {

int runAnalyze(const QStringList& arguments) {
    const Arguments parsed =
        parseArguments(arguments, {QStringLiteral("as-of"), QStringLiteral("key")}, {}, 2, 2);
    AnalysisOptions options;
    if (parsed.has(QStringLiteral("as-of"))) {
        const QByteArray text = parsed.value(QStringLiteral("as-of"), QString()).toLatin1();
        const std::optional<int> date = parseYmd(std::string_view(text.constData(), text.size()));
        if (!date)
            throw UsageError("--as-of needs a date that exists, written YYYYMMDD");
        options.asOf = *date;
    }
    InputReport report;
    const AnalysisResult result = analyzeRawFolder(parsed.positional[0], options, report);
    writeAnalysis(parsed.positional[1], result, keyOption(parsed));
    writeStdout(report.summaryLines().join(u'\n').toUtf8() + '\n');
    return 0;
}

} // namespace tamso
