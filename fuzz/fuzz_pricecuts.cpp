// Feeds arbitrary bytes, as prices.csv, to the search for the cuts that split it into parts read on
// several threads, and reads each part as the reader does: cuts only go forward, land on line
// starts inside the rows, and the parts read without faults other than refused CSV.
#include "analysis/parallel/pricechunks.h"
#include "analysis/read/csvstream.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The first byte picks the number of parts and the code's column; the rest is the file.
    const int parts = data[0] % 8 + 1;
    const int codeColumn = (data[0] >> 3) % 3;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prices.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()))
        std::abort();
    file.close();
    const std::size_t headerEnd = bytes.find('\n');
    const qint64 dataBegin =
        static_cast<qint64>(headerEnd == std::string_view::npos ? bytes.size() : headerEnd + 1);
    const std::vector<qint64> cuts = tamso::priceChunkCuts(path, codeColumn, dataBegin, parts);
    if (cuts.size() >= static_cast<std::size_t>(parts))
        std::abort();
    qint64 begin = dataBegin;
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
        const qint64 end = k < cuts.size() ? cuts[k] : -1;
        if (end >= 0 && (end <= begin || end >= static_cast<qint64>(bytes.size()) ||
                         bytes[static_cast<std::size_t>(end - 1)] != '\n'))
            std::abort();
        try {
            tamso::CsvStream csv(path, QStringLiteral("prices.csv"), begin, end, 1);
            qint64 previousLine = 0;
            while (csv.next()) {
                if (csv.line() <= previousLine || csv.offset() > static_cast<qint64>(bytes.size()))
                    std::abort();
                previousLine = csv.line();
            }
        } catch (const tamso::CsvError&) {
            // Refused input is a valid outcome.
        }
        begin = end;
    }
    return 0;
}
