/*
 * Counts the rows read, used and skipped for each raw file and formats them as summary text. Skips
 * are grouped by their reason text in a std::map, so reasons print in byte order. Each reason
 * keeps a full count, plus at most kExamplesPerReason places: the ones that sort first by file and
 * then by line. add merges a report made over part of a file, shifting its lines by lineOffset.
 */
#include "analysis/inputreport.h"

#include <algorithm>

namespace tamso {

// kNames is indexed by the enum value, so its order must match RawFile.
const char* rawFileName(RawFile file) {
    static constexpr const char* kNames[] = {"stocks.csv", "prices.csv", "bonus.csv", "index.csv",
                                             "holders.csv"};
    return kNames[static_cast<int>(file)];
}

void InputReport::keepExample(std::vector<Place>& examples, Place place) {
    const auto at = std::upper_bound(examples.begin(), examples.end(), place);
    if (at == examples.end() && examples.size() >= kExamplesPerReason)
        return;
    examples.insert(at, place);
    if (examples.size() > kExamplesPerReason)
        examples.pop_back();
}

// The key is built from the text, so the same reason passed through different pointers still
// shares one entry.
void InputReport::skip(RawFile file, qint64 line, const char* reason) {
    Reason& entry = m_skips[reason];
    ++entry.count;
    keepExample(entry.examples, {file, line});
}

void InputReport::add(const InputReport& other, qint64 lineOffset) {
    for (std::size_t i = 0; i < m_read.size(); ++i) {
        m_read[i] += other.m_read[i];
        m_used[i] += other.m_used[i];
    }
    for (const auto& [reason, entry] : other.m_skips) {
        Reason& mine = m_skips[reason];
        mine.count += entry.count;
        for (const Place& example : entry.examples)
            keepExample(mine.examples, {example.file, example.line + lineOffset});
    }
}

// find is used rather than operator[], so asking about an unknown reason returns 0 without adding
// an entry.
qint64 InputReport::skipped(const std::string& reason) const {
    const auto found = m_skips.find(reason);
    return found == m_skips.end() ? 0 : found->second.count;
}

qint64 InputReport::skippedTotal() const {
    qint64 total = 0;
    for (const auto& [reason, entry] : m_skips)
        total += entry.count;
    return total;
}

QStringList InputReport::summaryLines() const {
    QStringList lines = readingLines();
    lines.append(QStringLiteral("as of %1: %2 managers, %3 stocks, %4 records")
                     .arg(asOf)
                     .arg(managers)
                     .arg(stocks)
                     .arg(records));
    return lines;
}

QStringList InputReport::readingLines() const {
    QStringList lines;
    for (int i = 0; i < kRawFileCount; ++i) {
        lines.append(QStringLiteral("%1: %2 rows read, %3 used")
                         .arg(QLatin1String(rawFileName(static_cast<RawFile>(i))))
                         .arg(m_read[static_cast<std::size_t>(i)])
                         .arg(m_used[static_cast<std::size_t>(i)]));
    }
    lines.append(QStringLiteral("rows skipped: %1").arg(skippedTotal()));
    for (const auto& [reason, entry] : m_skips) {
        QStringList places;
        for (const Place& example : entry.examples)
            places.append(QStringLiteral("%1:%2")
                              .arg(QLatin1String(rawFileName(example.file)))
                              .arg(example.line));
        // The trailing ", ..." marks that more rows were skipped than are listed, as in "  bad
        // date: 5 (prices.csv:4, prices.csv:9, prices.csv:17, ...)".
        lines.append(QStringLiteral("  %1: %2 (%3%4)")
                         .arg(QString::fromUtf8(reason))
                         .arg(entry.count)
                         .arg(places.join(QStringLiteral(", ")))
                         .arg(entry.count > static_cast<qint64>(entry.examples.size())
                                  ? QStringLiteral(", ...")
                                  : QString()));
    }
    return lines;
}

} // namespace tamso
