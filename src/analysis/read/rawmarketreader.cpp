#include "analysis/read/rawmarketreader.h"

#include "analysis/analysisinputerror.h"

#include "analysis/parallel/asofgate.h"
#include "analysis/parallel/workerthread.h"
#include "analysis/read/holdersreader.h"
#include "analysis/read/pricesreader.h"
#include "analysis/read/smallfilereaders.h"

#include <QFileInfo>

#include <exception>
#include <vector>

namespace tamso {

namespace {

// The six-digit codes: 000000 to 999999.
constexpr int kCodeCount = 1000000;

} // namespace

RawMarket readRawMarket(const QString& folder, InputReport& report, int asOf, int priceParts) {
    if (!QFileInfo(folder).isDir())
        throw AnalysisInputError("the raw folder \"" + folder.toStdString() + "\" does not exist");
    RawMarket market;
    market.stocks = readStocks(folder, report);
    std::vector<int> codeIndex(kCodeCount, -1);
    for (std::size_t i = 0; i < market.stocks.size(); ++i)
        codeIndex[static_cast<std::size_t>(market.stocks[i].code)] = static_cast<int>(i);
    readBonus(folder, market, codeIndex, report);
    readIndex(folder, market, report);
    // The two big files are read at the same time, each into its own part of the market and its
    // own report; the reports join in the order the files were read one after the other before.
    AsOfGate gate(asOf);
    InputReport holdersReport;
    InputReport pricesReport;
    WorkerThread holders([&] {
        try {
            readHolders(folder, market, codeIndex, holdersReport, asOf == 0 ? &gate : nullptr);
        } catch (...) {
            gate.abandon();
            throw;
        }
    });
    std::exception_ptr pricesError;
    try {
        readPrices(folder, market, codeIndex, pricesReport, gate, priceParts);
    } catch (...) {
        pricesError = std::current_exception();
    }
    holders.join();
    report.add(holdersReport);
    if (pricesError)
        std::rethrow_exception(pricesError);
    report.add(pricesReport);
    market.asOf = gate.wait();
    return market;
}

} // namespace tamso
