#pragma once

#include <QString>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tamso {

// A CSV file that cannot be read or parsed. The message names the file and, where there is one,
// the line.
class CsvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads RFC 4180 CSV one record at a time without keeping the file in memory: fields are
// separated by commas, a double-quoted field may hold commas, line breaks and doubled quotes,
// lines end in LF or CRLF, blank lines are skipped and a leading UTF-8 byte-order mark is dropped.
// Fields are byte views valid until the next call of next(); nothing is allocated per record once
// the buffers have grown to the longest record. Bytes are not decoded: callers check the text
// fields they use (validUtf8).
class CsvStream {
public:
    // Reads the file fileName; name is what messages call it. Throws CsvError when it cannot be
    // opened.
    CsvStream(const QString& fileName, QString name);
    // Reads the records of the file that start at a byte offset in [begin, end) (end −1: to the
    // end of the file): begin must be where a record starts; the last record may run past end.
    // The line at begin is numbered firstLine. A byte-order mark is dropped only at offset 0.
    CsvStream(const QString& fileName, QString name, qint64 begin, qint64 end, qint64 firstLine);
    // Reads bytes held in memory (tests, fuzzing).
    CsvStream(std::string_view bytes, QString name);
    ~CsvStream();
    CsvStream(const CsvStream&) = delete;
    CsvStream& operator=(const CsvStream&) = delete;

    // Moves to the next record; false at the end of the input. Throws CsvError for an unclosed
    // quoted field, text after a closing quote, a record longer than kMaxRecordBytes or a read
    // error.
    bool next();

    // For a reader that reads the common lines of its file straight from the buffer: the unread
    // bytes held now, as far as records may start (see the range). Empty before the first record
    // and when the buffer is used up: next() then reads on. Lines in it may be cut off at its end.
    std::string_view unreadBytes() const {
        if (!m_started)
            return {};
        std::size_t end = m_end;
        if (m_rangeEnd >= 0)
            end = std::min<std::size_t>(
                end, static_cast<std::size_t>(std::max<qint64>(m_rangeEnd - m_bufferOffset,
                                                               static_cast<qint64>(m_begin))));
        return {m_buffer.data() + m_begin, end - m_begin};
    }
    // Moves past one line of unreadBytes() the reader read itself: bytes is its length with its
    // line feed. It must be a record without quotes.
    void skipLine(std::size_t bytes) {
        m_fields.clear();
        m_recordEndsLine = true;
        m_begin += bytes;
        m_recordLine = m_line++;
    }

    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    // Field i of the current record; empty when the record has fewer fields.
    std::string_view field(int i) const {
        return i >= 0 && i < fieldCount() ? m_fields[static_cast<std::size_t>(i)]
                                          : std::string_view();
    }
    // The line the current record starts on, from 1.
    qint64 line() const { return m_recordLine; }
    // False when the current record is the last of the file and no line end follows it: the
    // file may have been cut off inside it.
    bool recordEndsLine() const { return m_recordEndsLine; }
    // The line and the byte offset in the file of what follows the current record.
    qint64 nextLine() const { return m_line; }
    qint64 offset() const { return m_bufferOffset + static_cast<qint64>(m_begin); }
    const QString& name() const { return m_name; }

    // Throws CsvError "<name> line <line>: <what>".
    [[noreturn]] void fail(qint64 line, const std::string& what) const;

    static constexpr std::size_t kMaxRecordBytes = 1 << 20;

private:
    bool fill();
    bool advance();
    std::size_t findRecordEnd(std::size_t from, bool& complete);
    void splitRecord(std::size_t begin, std::size_t end);

    QString m_name;
    std::FILE* m_file = nullptr;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;   // first unread byte
    std::size_t m_end = 0;     // end of the bytes in m_buffer
    qint64 m_bufferOffset = 0; // offset in the file of m_buffer[0]
    qint64 m_rangeEnd = -1;    // records starting here or later are not read; -1: none
    bool m_eof = false;
    bool m_started = false;
    bool m_quotedRecord = false; // the record being read holds a quote
    qint64 m_line = 1;           // line of m_begin
    qint64 m_recordLine = 0;
    std::size_t m_recordBegin = 0; // the current record's bytes in m_buffer
    std::size_t m_recordEnd = 0;
    bool m_recordEndsLine = true;
    std::vector<std::string_view> m_fields;
};

// Whether bytes are well-formed UTF-8.
bool validUtf8(std::string_view bytes);

} // namespace tamso
