#pragma once

#include "analysis/analysisinputerror.h"
#include "analysis/read/csvstream.h"
#include "analysis/read/inputreport.h"
#include "analysis/rules/rawfields.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamso {

// The path of a raw file in folder.
QString rawFilePath(const QString& folder, RawFile file);

// Rows a file of this size holds at most, for reserving: its rows are at least minRowBytes long.
std::size_t rowsAtMost(const QString& folder, RawFile file, std::size_t minRowBytes);

// A line number as the rows keep it (a file of more than two billion lines has its later lines
// named by the largest).
inline int lineNumber(qint64 line) {
    return static_cast<int>(std::min<qint64>(line, INT_MAX));
}

// Text of a raw file's field as a QString.
QString fromUtf8(std::string_view text);

// The columns of one file, found by name in its header row.
class RawCsv {
public:
    RawCsv(const QString& folder, RawFile file, bool optional)
        : m_file(file) {
        const QString path = rawFilePath(folder, file);
        if (!QFileInfo(path).isFile()) {
            if (optional)
                return;
            fail("is missing");
        }
        try {
            m_csv.emplace(path, QString::fromLatin1(rawFileName(file)));
            m_hasHeader = m_csv->next();
        } catch (const CsvError& error) {
            throw AnalysisInputError(error.what());
        }
        if (!m_hasHeader) {
            if (optional)
                return;
            fail("is empty: it needs a header row");
        }
        for (int i = 0; i < m_csv->fieldCount(); ++i) {
            if (!validUtf8(m_csv->field(i)))
                fail("is not UTF-8 text (a GBK file? save it as UTF-8)");
            // Lines ending in a lone CR run together into one line.
            if (m_csv->field(i).find('\r') != std::string_view::npos)
                fail("has lines ending in a lone CR (classic Mac text): save it with LF or CRLF "
                     "line ends");
        }
    }

    // The rows of a part of a file whose columns are known: those starting at a byte offset in
    // [begin, end), the line at begin numbered firstLine (see CsvStream).
    RawCsv(const QString& folder, RawFile file, qint64 begin, qint64 end, qint64 firstLine)
        : m_file(file)
        , m_hasHeader(true) {
        try {
            m_csv.emplace(rawFilePath(folder, file), QString::fromLatin1(rawFileName(file)), begin,
                          end, firstLine);
        } catch (const CsvError& error) {
            throw AnalysisInputError(error.what());
        }
    }

    bool present() const { return m_hasHeader; }
    RawFile file() const { return m_file; }
    // Where the rows after the current one start: the byte offset and the line.
    qint64 offset() const { return m_csv->offset(); }
    qint64 nextLine() const { return m_csv->nextLine(); }

    // The position of the column named name; throws when there is none.
    int column(std::u8string_view name) const {
        const std::string_view wanted(reinterpret_cast<const char*>(name.data()), name.size());
        for (int i = 0; i < m_csv->fieldCount(); ++i) {
            if (trimField(m_csv->field(i)) == wanted)
                return i;
        }
        fail("has no column \"" + std::string(wanted) + "\"");
    }

    bool next() {
        try {
            return m_csv->next();
        } catch (const CsvError& error) {
            throw AnalysisInputError(error.what());
        }
    }
    // See CsvStream.
    std::string_view unreadBytes() const { return m_csv->unreadBytes(); }
    void skipLine(std::size_t bytes) { m_csv->skipLine(bytes); }
    std::string_view field(int i) const { return trimField(m_csv->field(i)); }
    qint64 line() const { return m_csv->line(); }
    bool recordEndsLine() const { return m_csv->recordEndsLine(); }

    [[noreturn]] void fail(const std::string& what) const {
        throw AnalysisInputError(std::string(rawFileName(m_file)) + " " + what);
    }

private:
    RawFile m_file;
    std::optional<CsvStream> m_csv;
    bool m_hasHeader = false;
};

// Checks one row's fields in turn; the first bad one names the reason the row is skipped.
class RowCheck {
public:
    RowCheck(const RawCsv& csv, InputReport& report)
        : m_csv(csv)
        , m_report(report) {}

    bool ok() const { return m_reason == nullptr; }
    void reject(const char* reason) {
        if (m_reason == nullptr)
            m_reason = reason;
    }
    // Counts the row as skipped when a check failed; true when it is good. A bad last row
    // without a line end is a file cut off inside it, not a bad row: the whole file fails.
    bool finish() {
        if (m_reason == nullptr)
            return true;
        if (!m_csv.recordEndsLine())
            m_csv.fail("在一行中间结束（文件不完整？）");
        m_report.skip(m_csv.file(), m_csv.line(), m_reason);
        return false;
    }

    // known: the text was met in a good row before, so it is valid UTF-8 without a NUL byte.
    std::string_view text(int column, bool known = false) {
        const std::string_view value = m_csv.field(column);
        if (ok() && !known && !validUtf8(value))
            reject("text not UTF-8");
        // The name files end a text at its first NUL byte: the text would be cut there.
        if (ok() && !known && value.find('\0') != std::string_view::npos)
            reject("NUL byte in a field");
        return value;
    }
    std::string_view required(int column, bool known = false) {
        const std::string_view value = text(column, known);
        if (ok() && value.empty())
            reject("required field empty");
        return value;
    }
    double number(int column) { return parsed(column, parseNumber, "not a number"); }
    int date(int column) { return parsed(column, parseYmd, "not a date that exists (YYYYMMDD)"); }
    // The stock's index, or -1.
    int stock(int column, const std::vector<int>& codeIndex) {
        if (!ok())
            return -1;
        const std::string_view value = m_csv.field(column);
        const std::optional<int> code = parseStockCode(value);
        if (!code) {
            reject(value.empty() ? "required field empty" : "not a six-digit stock code");
            return -1;
        }
        const int index = codeIndex[static_cast<std::size_t>(*code)];
        if (index < 0)
            reject("unknown stock code");
        return index;
    }

private:
    // A required field read by parse; a row whose field is empty or does not parse is rejected
    // with the reason, and gives the type's zero.
    template <typename Value>
    Value parsed(int column, std::optional<Value> (*parse)(std::string_view), const char* problem) {
        if (!ok())
            return Value{};
        const std::string_view value = m_csv.field(column);
        if (value.empty()) {
            reject("required field empty");
            return Value{};
        }
        const std::optional<Value> result = parse(value);
        if (!result)
            reject(problem);
        return result.value_or(Value{});
    }

    const RawCsv& m_csv;
    InputReport& m_report;
    const char* m_reason = nullptr;
};

} // namespace tamso
