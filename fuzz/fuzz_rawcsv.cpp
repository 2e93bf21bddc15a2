// Feeds arbitrary bytes to the raw-file CSV reader of the analysis engine and the readers of its
// fields, as a raw file from outside would reach them.
#include "analysis/read/csvstream.h"
#include "analysis/rules/rawfields.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        tamso::CsvStream csv(bytes, QStringLiteral("fuzz.csv"));
        qint64 previousLine = 0;
        while (csv.next()) {
            // Lines only go forward, and no record holds more bytes than the input.
            if (csv.line() <= previousLine)
                std::abort();
            previousLine = csv.line();
            std::size_t total = 0;
            for (int i = 0; i < csv.fieldCount(); ++i) {
                const std::string_view field = csv.field(i);
                total += field.size();
                tamso::validUtf8(field);
                tamso::parseNumber(field);
                if (const auto date = tamso::parseYmd(field))
                    tamso::dayNumber(*date);
                tamso::parseStockCode(field);
            }
            if (total > size)
                std::abort();
        }
    } catch (const tamso::CsvError&) {
        // Refused input is a valid outcome.
    }
    return 0;
}
