/*
 * Turns UTF-8 CSV bytes into rows of fields, each with the line its record starts on, by scanning
 * the decoded text once with a small state machine. readCsvFile loads a file and puts its name in
 * front of parse errors, while fail and failAtCsvLine build the line-numbered messages.
 */
#include "csvreader.h"

#include "data/wholefile.h"

#include <QStringDecoder>

#include <stdexcept>

namespace tamso {

namespace {

[[noreturn]] void fail(int line, const char* what) {
    throw std::runtime_error("CSV line " + std::to_string(line) + ": " + what);
}

// A blank line reaches endRow as one empty field, and so does a line holding only "", so both are
// dropped.
bool isBlankRow(const QStringList& fields) {
    return fields.size() == 1 && fields.front().isEmpty();
}

} // namespace

std::vector<CsvRow> parseCsv(const QByteArray& utf8) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(utf8);
    if (decoder.hasError())
        throw std::runtime_error("CSV text is not valid UTF-8");
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    std::vector<CsvRow> rows;
    CsvRow row;
    QString field;
    // line counts every LF, including those inside quoted fields, while row.line keeps the line
    // where the record began.
    int line = 1;
    row.line = 1;
    bool quoted = false;     // inside a quoted field
    bool afterQuote = false; // a quoted field has just closed
    bool rowHasData = false; // anything read since the row began
    const qsizetype size = text.size();

    auto endRow = [&] {
        row.fields.append(field);
        field.clear();
        if (!isBlankRow(row.fields))
            rows.push_back(row);
        row = CsvRow{};
        afterQuote = false;
        rowHasData = false;
    };

    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // Inside quotes a doubled quote stands for one quote, so "b""c" gives b"c.
                if (i + 1 < size && text[i + 1] == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                if (c == u'\n')
                    ++line;
                field.append(c);
            }
            continue;
        }
        // A lone CR also ends a row below, so CR, LF and CRLF endings all work, while inside
        // quotes both are kept as text.
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            continue; // the LF that follows ends the row
        if (c == u'\n' || c == u'\r') {
            endRow();
            ++line;
            row.line = line;
            continue;
        }
        if (!rowHasData)
            row.line = line;
        rowHasData = true;
        if (c == u',') {
            row.fields.append(field);
            field.clear();
            afterQuote = false;
        } else if (afterQuote) {
            // After a closing quote only a comma or a line end may follow, so "a"b is refused.
            fail(line, "text after a closing quote");
        } else if (c == u'"' && field.isEmpty()) {
            // A quote opens a quoted field only as the field's first character; anywhere else it
            // is kept as a plain character.
            quoted = true;
        } else {
            field.append(c);
        }
    }
    if (quoted)
        fail(row.line, "quoted field not closed");
    // Text that ends with a line break leaves nothing pending here, so no empty last row is added.
    if (rowHasData || !field.isEmpty() || !row.fields.isEmpty())
        endRow();
    return rows;
}

std::vector<CsvRow> readCsvFile(const QString& fileName) {
    const QByteArray bytes = readWholeFile(fileName);
    try {
        return parseCsv(bytes);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(fileName.toStdString() + ": " + error.what());
    }
}

void failAtCsvLine(const QString& csv, int line, const QString& what) {
    throw std::runtime_error(csv.toStdString() + " line " + std::to_string(line) + ": " +
                             what.toStdString());
}

} // namespace tamso
