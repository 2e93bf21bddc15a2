// Feeds arbitrary bytes, as prices.csv or holders.csv, to the one-pass readers of plainly written
// rows, as the engine drives them beside the CSV reader, and checks them against the field checks
// they stand in for: every line one takes is one record the checks take too, with the same
// fields, and numbers to the bit.
#include "analysis/kernels/plainholderrow.h"
#include "analysis/kernels/plainpricerow.h"
#include "analysis/read/csvstream.h"
#include "analysis/rules/rawfields.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

void check(bool good) {
    if (!good)
        std::abort();
}

bool sameNumber(std::string_view text, double fast) {
    double value = 0;
    return tamso::readNumber(text, value) && std::memcmp(&value, &fast, sizeof value) == 0;
}

// The one record of a line a reader took, its fields as the checks see them.
class TakenLine {
public:
    explicit TakenLine(std::string_view line)
        : m_csv(line, QStringLiteral("line")) {
        check(m_csv.next());
    }
    ~TakenLine() { check(!m_csv.next()); }
    TakenLine(const TakenLine&) = delete;
    TakenLine& operator=(const TakenLine&) = delete;

    std::string_view field(int column) const { return tamso::trimField(m_csv.field(column)); }
    int stock(int column) const {
        const int code = tamso::readStockCode(field(column));
        return code >= 0 ? codeIndex()[static_cast<std::size_t>(code)] : -1;
    }

private:
    tamso::CsvStream m_csv;
};

// The first byte places the columns: the file, and which of the five or eight fields are which.
constexpr std::array<std::array<int, 4>, 4> kPriceLayouts{
    {{0, 1, 2, 3}, {3, 2, 1, 0}, {0, 1, 3, 4}, {1, 4, 0, 2}}};
constexpr std::array<std::array<int, 7>, 4> kHolderLayouts{
    {{0, 1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1, 0}, {0, 1, 2, 4, 5, 6, 7}, {7, 0, 1, 2, 3, 5, 6}}};

void checkPriceRow(const TakenLine& line, const tamso::PriceColumns& columns,
                   const tamso::PriceRowValues& row) {
    check(line.stock(columns.code) == row.stock && row.stock >= 0);
    check(tamso::readYmd(line.field(columns.date)) == row.date && row.date != 0);
    check(sameNumber(line.field(columns.close), row.close) && row.close > 0);
    check(sameNumber(line.field(columns.factor), row.factor) && row.factor > 0);
}

void checkHolderRow(const TakenLine& line, const tamso::HolderColumns& columns,
                    const tamso::HolderRowFields& row) {
    check(line.stock(columns.code) == row.stock && row.stock >= 0);
    check(tamso::readYmd(line.field(columns.period)) == row.period && row.period != 0);
    check(tamso::readYmd(line.field(columns.announced)) == row.announced && row.announced != 0);
    check(line.field(columns.name) == row.name && !row.name.empty());
    check(line.field(columns.nature) == row.nature);
    check(sameNumber(line.field(columns.shares), row.shares) && row.shares > 0);
    check(sameNumber(line.field(columns.percent), row.percent) && row.percent >= 0);
}

// One file's reader, and the checks of every line it takes.
template <typename Columns, typename Reader, typename Memory, typename Row,
          void (*checkRow)(const TakenLine&, const Columns&, const Row&)>
struct PlainFile {
    explicit PlainFile(const Columns& layout)
        : columns(layout)
        , reader(columns, codeIndex()) {}

    std::size_t take(std::string_view bytes) {
        const std::size_t taken = reader.readLine(bytes, memory, row);
        if (taken > 0)
            checkRow(TakenLine(bytes.substr(0, taken)), columns, row);
        return taken;
    }

    Columns columns;
    Reader reader;
    Memory memory;
    Row row;
};

using PriceFile = PlainFile<tamso::PriceColumns, tamso::PlainPriceRowReader, tamso::PriceRowMemory,
                            tamso::PriceRowValues, checkPriceRow>;
using HolderFile = PlainFile<tamso::HolderColumns, tamso::PlainHolderRowReader,
                             tamso::HolderRowMemory, tamso::HolderRowFields, checkHolderRow>;

// Reads the bytes as the engine does: a line at a time by the plain reader where it can, else a
// record by the CSV reader.
template <typename File> void readAll(std::string_view bytes, File& file) {
    try {
        tamso::CsvStream csv(bytes, QStringLiteral("raw.csv"));
        qint64 previousLine = 0;
        while (true) {
            const std::string_view unread = csv.unreadBytes();
            const std::size_t taken = file.take(unread);
            if (taken > 0) {
                check(taken <= unread.size() && unread[taken - 1] == '\n');
                csv.skipLine(taken);
            } else if (!csv.next()) {
                break;
            }
            check(csv.line() > previousLine);
            previousLine = csv.line();
        }
    } catch (const tamso::CsvError&) {
        // Refused input is a valid outcome.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 0x80) == 0) {
        const auto& l = kPriceLayouts[data[0] % kPriceLayouts.size()];
        PriceFile file({l[0], l[1], l[2], l[3]});
        readAll(bytes, file);
    } else {
        const auto& l = kHolderLayouts[data[0] % kHolderLayouts.size()];
        HolderFile file({l[0], l[1], l[2], l[3], l[4], l[5], l[6]});
        readAll(bytes, file);
    }
    return 0;
}
