#pragma once

#include "analysis/kernels/plainpricerow.h"
#include "analysis/read/rawcsv.h"

#include <vector>

namespace tamso {

// The columns of prices.csv in the header row csv has read; throws when one is missing.
PriceColumns priceColumns(const RawCsv& csv);

// The good rows of prices.csv, one at a time; bad rows are skipped and counted.
class PriceRows {
public:
    PriceRows(RawCsv& csv, const PriceColumns& columns, const std::vector<int>& codeIndex,
              InputReport& report)
        : m_csv(csv)
        , m_columns(columns)
        , m_codeIndex(codeIndex)
        , m_report(report)
        , m_plain(columns, codeIndex) {}

    // False at the end of the rows.
    bool next(PriceRowValues& row) {
        while (true) {
            // A good row written plainly is read straight from the buffer; any other as a record,
            // and checked field by field for the reason when it is bad.
            const std::size_t plain = m_plain.readLine(m_csv.unreadBytes(), m_last, row);
            if (plain > 0) {
                ++m_read;
                m_csv.skipLine(plain);
                return true;
            }
            if (!m_csv.next())
                return false;
            ++m_read;
            if (readGoodRow(row))
                return true;
            RowCheck check(m_csv, m_report);
            check.stock(m_columns.code, m_codeIndex);
            check.date(m_columns.date);
            const double close = check.number(m_columns.close);
            const double factor = check.number(m_columns.factor);
            if (check.ok() && (close <= 0 || factor <= 0))
                check.reject("price or factor not positive");
            check.finish();
        }
    }

    // The rows read so far, good or bad.
    qint64 read() const { return m_read; }

private:
    // A good row that is not written plainly (blanks around a field, quotes, signs, exponents).
    bool readGoodRow(PriceRowValues& row) {
        row.stock = m_last.code.index(m_csv.field(m_columns.code), m_codeIndex);
        row.date = m_last.month.date(m_csv.field(m_columns.date));
        return row.stock >= 0 && row.date != 0 &&
               readNumber(m_csv.field(m_columns.close), row.close) &&
               readNumber(m_csv.field(m_columns.factor), row.factor) && row.close > 0 &&
               row.factor > 0;
    }

    RawCsv& m_csv;
    const PriceColumns& m_columns;
    const std::vector<int>& m_codeIndex;
    InputReport& m_report;
    PlainPriceRowReader m_plain;
    PriceRowMemory m_last;
    qint64 m_read = 0;
};

} // namespace tamso
