// Feeds arbitrary bytes, as prices.csv, to the one-pass reader of plainly written price rows, as
// the engine drives it beside the CSV reader, and checks it against the field checks it stands in
// for: every line it takes is one record the checks take too, with the same stock, date and
// numbers to the bit.
#include "analysis/csvstream.h"
#include "analysis/plainpricerow.h"
#include "analysis/rawfields.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The codes the fuzzer's market knows: every one not divisible by 3 (so 000003 is unknown).
const std::vector<int>& codeIndex() {
    static const std::vector<int> index = [] {
        std::vector<int> codes(1000000, -1);
        for (std::size_t code = 0; code < codes.size(); ++code)
            codes[code] = code % 3 == 0 ? -1 : static_cast<int>(code % 5300);
        return codes;
    }();
    return index;
}

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What the field checks make of a line the one-pass reader took.
void checkTaken(std::string_view line, const tamso::PriceColumns& columns,
                const tamso::PriceRowValues& fast) {
    tamso::CsvStream csv(line, QStringLiteral("line"));
    if (!csv.next())
        std::abort();
    const auto field = [&](int column) { return tamso::trimField(csv.field(column)); };
    const int code = tamso::readStockCode(field(columns.code));
    const int stock = code >= 0 ? codeIndex()[static_cast<std::size_t>(code)] : -1;
    const int date = tamso::readYmd(field(columns.date));
    double close = 0;
    double factor = 0;
    if (stock != fast.stock || date != fast.date || date == 0 ||
        !tamso::readNumber(field(columns.close), close) ||
        !tamso::readNumber(field(columns.factor), factor) || !(close > 0) || !(factor > 0) ||
        !sameBits(close, fast.close) || !sameBits(factor, fast.factor) || csv.next())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    // The first byte places the four columns among five (one other column).
    static constexpr std::array<std::array<int, 4>, 8> kLayouts{{{0, 1, 2, 3},
                                                                 {1, 0, 3, 2},
                                                                 {3, 2, 1, 0},
                                                                 {0, 2, 4, 1},
                                                                 {4, 3, 2, 1},
                                                                 {2, 0, 1, 3},
                                                                 {0, 1, 3, 4},
                                                                 {1, 4, 0, 2}}};
    const auto& layout = kLayouts[data[0] % kLayouts.size()];
    const tamso::PriceColumns columns{layout[0], layout[1], layout[2], layout[3]};
    const tamso::PlainPriceRowReader plain(columns, codeIndex());
    tamso::PriceRowMemory memory;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        tamso::CsvStream csv(bytes, QStringLiteral("prices.csv"));
        qint64 previousLine = 0;
        while (true) {
            const std::string_view unread = csv.unreadBytes();
            tamso::PriceRowValues fast;
            const std::size_t taken = plain.readLine(unread, memory, fast);
            if (taken > 0) {
                if (taken > unread.size() || unread[taken - 1] != '\n')
                    std::abort();
                checkTaken(unread.substr(0, taken), columns, fast);
                csv.skipLine(taken);
            } else if (!csv.next()) {
                break;
            }
            if (csv.line() <= previousLine)
                std::abort();
            previousLine = csv.line();
        }
    } catch (const tamso::CsvError&) {
        // Refused input is a valid outcome.
    }
    return 0;
}
