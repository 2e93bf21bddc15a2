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
            options.followCost >= 0.5)
            // Below a half, a trade never costs all there is (it trades at most twice the value).
            throw UsageError("--follow-cost needs a share of the traded value from 0 to below "
                             "0.5, such as 0.001");
    }
    // Held from the start: a second run stops before it has read anything, and what an
    // interrupted run left is put back before this one begins.
    DataFolderReplacement output(parsed.positional[1]);
    InputReport report;
    AnalysisResult result;
    try {
        result = analyzeRawFolder(parsed.positional[0], options, report);
    } catch (const AnalysisInputError&) {
        // Rows were read but none could be used: the reasons lead to the cause.
        if (report.skippedTotal() > 0)
            writeStdout(report.readingLines().join(u'\n').toUtf8() + '\n');
        throw;
    }
    writeAnalysis(output, result, keyOption(parsed));
    writeStdout(report.summaryLines().join(u'\n').toUtf8() + '\n');
    return 0;
}

} // namespace tamso
