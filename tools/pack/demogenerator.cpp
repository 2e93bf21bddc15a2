/*
 * Checks the demo options, simulates the raw market files into a given or a temporary folder, and
 * runs the analysis engine over them to write the data files. demoStocks repeats the stock draws
 * from the same seed.
 */
#include "demogenerator.h"

#include "demomarket.h"
#include "demostocks.h"

#include "analysis/analysisengine.h"
#include "analysis/analysiswriter.h"

#include <QDir>
#include <QTemporaryDir>

#include <stdexcept>

namespace tamso {

void writeDemoDataSet(const QString& folder, const DemoOptions& options) {
    if (options.funds < 1 || options.funds > kDemoMaxFunds)
        throw std::invalid_argument("the number of funds must be between 1 and " +
                                    std::to_string(kDemoMaxFunds));
    if (options.stocks < kDemoMinStocks || options.stocks > kDemoMaxStocks)
        throw std::invalid_argument("the number of stocks must be between " +
                                    std::to_string(kDemoMinStocks) + " and " +
                                    std::to_string(kDemoMaxStocks));
    if (options.years < 1 || options.years > kDemoMaxYears)
        throw std::invalid_argument("the number of years must be between 1 and " +
                                    std::to_string(kDemoMaxYears));
    // The scratch folder is created even when a raw folder is given, but it is only checked and
    // used when none is; it is removed when the function returns.
    QTemporaryDir scratch;
    QString raw = options.rawFolder;
    if (raw.isEmpty()) {
        if (!scratch.isValid())
            throw std::runtime_error("cannot create a temporary folder for the raw files");
        raw = scratch.path();
    }
    writeDemoRawSet(raw, options);
    InputReport report;
    // The input report is filled by the analysis but not used afterwards.
    const AnalysisResult result = analyzeRawFolder(raw, AnalysisOptions{}, report);
    writeAnalysis(folder, result, options.key);
}

QStringList demoDataFileNames() {
    return analysisFileNames();
}

std::vector<DemoStock> demoStocks(const DemoOptions& options) {
    DemoRandom random(options.seed);
    return makeDemoStocks(random, options.stocks);
}

} // namespace tamso
