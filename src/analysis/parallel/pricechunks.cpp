#include "analysis/parallel/pricechunks.h"

#include "analysis/analysislog.h"
#include "analysis/read/csvstream.h"
#include "analysis/rules/rawfields.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace tamso {

namespace {

// The offset of the first line that starts at or after offset; -1 when there is none.
qint64 lineStartFrom(std::FILE* file, qint64 offset) {
    if (offset == 0)
        return 0;
    if (fseeko(file, static_cast<off_t>(offset - 1), SEEK_SET) != 0)
        return -1;
    std::array<char, 64 * 1024> block{};
    qint64 at = offset - 1;
    while (true) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), file);
        if (got == 0)
            return -1;
        const void* lineFeed = std::memchr(block.data(), '\n', got);
        if (lineFeed != nullptr)
            return at + (static_cast<const char*>(lineFeed) - block.data()) + 1;
        at += static_cast<qint64>(got);
    }
}

// The offset of the first line at or after lineStart whose code differs from the line before
// it; -1 when the file ends first.
qint64 nextCodeChange(const QString& fileName, int codeColumn, qint64 lineStart) {
    CsvStream csv(fileName, QStringLiteral("prices.csv"), lineStart, -1, 1);
    if (!csv.next())
        return -1;
    std::string code(trimField(csv.field(codeColumn)));
    while (true) {
        const qint64 start = csv.offset();
        if (!csv.next())
            return -1;
        if (trimField(csv.field(codeColumn)) != code)
            return start;
    }
}

} // namespace

std::vector<qint64> priceChunkCuts(const QString& fileName, int codeColumn, qint64 dataBegin,
                                   int parts) {
    std::vector<qint64> cuts;
    const qint64 size = QFileInfo(fileName).size();
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(
        std::fopen(QFile::encodeName(fileName).constData(), "rb"), &std::fclose);
    if (!file || size <= dataBegin)
        return cuts;
    try {
        for (int k = 1; k < parts; ++k) {
            const qint64 target = dataBegin + (size - dataBegin) * k / parts;
            if (!cuts.empty() && target < cuts.back())
                continue; // a stock bigger than a part
            const qint64 lineStart = lineStartFrom(file.get(), target);
            if (lineStart < 0 || lineStart >= size)
                break;
            const qint64 cut = nextCodeChange(fileName, codeColumn, lineStart);
            if (cut < 0)
                break;
            if (cut > dataBegin && (cuts.empty() || cut > cuts.back()))
                cuts.push_back(cut);
        }
    } catch (const CsvError& error) {
        // The parts' own reading meets the fault again and reports it with its line.
        qCDebug(lcAnalysis) << "prices.csv not cut further:" << error.what();
    }
    return cuts;
}

} // namespace tamso
