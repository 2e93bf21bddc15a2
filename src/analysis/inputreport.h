#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace tamso {

// The raw input files, in the order they are read.
enum class RawFile { Stocks, Prices, Bonus, Index, Holders };
inline constexpr int kRawFileCount = 5;

// The file name of a raw input file ("stocks.csv", ...).
const char* rawFileName(RawFile file);

// What the engine made of its input: rows read and used per file, rows skipped by reason with the
// first few places, and the size of the result.
class InputReport {
public:
    static constexpr std::size_t kExamplesPerReason = 3;

    void countRead(RawFile file, qint64 rows = 1) { m_read[index(file)] += rows; }
    void countUsed(RawFile file, qint64 rows = 1) { m_used[index(file)] += rows; }
    // One row of file, at line, skipped for reason (a short fixed text). Rows may be reported
    // in any order: each reason keeps the places that come first in the files.
    void skip(RawFile file, qint64 line, const char* reason);
    // Adds the counts and places of other, as if its rows had been reported after these; its
    // lines are moved on by lineOffset (other counted the lines of a part of a file from 1).
    void add(const InputReport& other, qint64 lineOffset = 0);

    qint64 read(RawFile file) const { return m_read[index(file)]; }
    qint64 used(RawFile file) const { return m_used[index(file)]; }
    // Rows skipped for reason, over all files.
    qint64 skipped(const std::string& reason) const;
    qint64 skippedTotal() const;

    int managers = 0;
    int stocks = 0;
    int records = 0;
    int asOf = 0;

    // The summary tamso-pack prints, one fact a line: the reading's lines, then the result's.
    QStringList summaryLines() const;
    // Rows read and used per file and the rows skipped by reason, each with its first places in
    // file order (files as listed, then lines).
    QStringList readingLines() const;

private:
    static std::size_t index(RawFile file) { return static_cast<std::size_t>(file); }

    struct Place {
        RawFile file;
        qint64 line;
        friend bool operator<(const Place& a, const Place& b) {
            return a.file != b.file ? a.file < b.file : a.line < b.line;
        }
    };
    // Adds place to the examples when it is among the first kExamplesPerReason in file order.
    static void keepExample(std::vector<Place>& examples, Place place);
    struct Reason {
        qint64 count = 0;
        std::vector<Place> examples;
    };
    std::array<qint64, kRawFileCount> m_read{};
    std::array<qint64, kRawFileCount> m_used{};
    std::map<std::string, Reason> m_skips;
};

} // namespace tamso
