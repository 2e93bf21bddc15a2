#pragma once

#include <QString>

#include <vector>

namespace tamso {

// Where to cut prices.csv so that its parts can be read on several threads at once: the rows of a
// stock come together, so a cut placed where the stock code changes leaves every stock whole in
// one part, and each part sums its stocks exactly as one reading of the file would.
//
// Returns up to parts − 1 cut offsets, ascending, each greater than dataBegin and less than the
// file's size: for each k, the line L that starts at or first after dataBegin + k × (size −
// dataBegin) / parts is found, and the cut is the first line after L whose code (field
// codeColumn, blanks trimmed) differs from L's. Fewer when stocks are bigger than a part or the
// file ends first; none for a file it cannot scan.
// A cut is only a guess at a record's start (a quoted field may hold a line break): the reader
// checks that each part ends where the next begins.
std::vector<qint64> priceChunkCuts(const QString& fileName, int codeColumn, qint64 dataBegin,
                                   int parts);

} // namespace tamso
