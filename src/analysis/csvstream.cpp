/*
 * Streams CSV records from a file or from memory through one growable buffer. advance finds the
 * byte range of the next record with findRecordEnd, calling fill to compact the buffer and read
 * more until a whole record is held. next then splits that range into field views with
 * splitRecord, unquoting quoted fields in place. Line numbers are counted across line feeds inside
 * quoted fields so that errors name the right line. A ranged stream seeks to its start and stops
 * before any record beginning at or past its end. validUtf8 is a separate check that callers apply
 * to the field bytes.
 */
#include "analysis/csvstream.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tamso {

namespace {

// Bytes read per fill at first; the buffer grows past this only when one unfinished record fills
// it (see fill).
constexpr std::size_t kChunkBytes = 4 << 20;

} // namespace

CsvStream::CsvStream(const QString& fileName, QString name)
    : m_name(std::move(name)) {
    // Opened in binary mode, so CR bytes reach advance, which drops one before each line feed.
    m_file = std::fopen(QFile::encodeName(fileName).constData(), "rb");
    if (m_file == nullptr)
        throw CsvError(m_name.toStdString() + ": cannot be opened: " + std::strerror(errno));
    m_buffer.resize(kChunkBytes);
}

CsvStream::CsvStream(const QString& fileName, QString name, qint64 begin, qint64 end,
                     qint64 firstLine)
    : CsvStream(fileName, std::move(name)) {
    // Seeks only for a positive begin. A failing seek throws after the delegated constructor has
    // finished, so the destructor still closes the file.
    if (begin > 0 && fseeko(m_file, static_cast<off_t>(begin), SEEK_SET) != 0)
        fail(firstLine, std::string("cannot be read: ") + std::strerror(errno));
    // Starting m_bufferOffset at begin keeps offset() a file position and skips the
    // byte-order-mark check in advance, which needs offset 0.
    m_bufferOffset = begin;
    m_rangeEnd = end;
    m_line = firstLine;
}

// The whole input is the buffer, and m_eof starts true with no file, so fill never reads and the
// buffer never grows.
CsvStream::CsvStream(std::string_view bytes, QString name)
    : m_name(std::move(name))
    , m_buffer(bytes.begin(), bytes.end())
    , m_end(bytes.size())
    , m_eof(true) {}

CsvStream::~CsvStream() {
    if (m_file != nullptr)
        std::fclose(m_file);
}

void CsvStream::fail(qint64 line, const std::string& what) const {
    throw CsvError(m_name.toStdString() + " line " + std::to_string(line) + ": " + what);
}

// Moves the unread bytes to the front and reads more behind them. False when nothing more came.
bool CsvStream::fill() {
    if (m_eof)
        return false;
    // Compacting adds the dropped bytes to m_bufferOffset, keeping offset() a file position. The
    // previous record's field views then point into moved bytes, which is why they last only until
    // next().
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_bufferOffset += static_cast<qint64>(m_begin);
        m_begin = 0;
    }
    // A full buffer after compacting means one unfinished record fills it, so the buffer doubles.
    // With 4 MiB chunks and a kMaxRecordBytes of 1 MiB, the limit is 5 MiB: the first doubling
    // gives 8 MiB, and the next time that is full the check fails.
    if (m_end == m_buffer.size()) {
        if (m_buffer.size() >= kMaxRecordBytes + kChunkBytes)
            fail(m_line, "a record longer than " + std::to_string(kMaxRecordBytes) + " bytes");
        m_buffer.resize(m_buffer.size() * 2);
    }
    const std::size_t got = std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_file);
    // Zero bytes means either a read error, thrown with the line of the record being read, or the
    // end of the file, after which fill always returns false.
    if (got == 0) {
        if (std::ferror(m_file))
            fail(m_line, std::string("cannot be read: ") + std::strerror(errno));
        m_eof = true;
        return false;
    }
    m_end += got;
    return true;
}

// The position of the line feed that ends the record starting at from, quotes respected; m_end
// when the buffer holds no whole record (complete then says whether the input is used up).
std::size_t CsvStream::findRecordEnd(std::size_t from, bool& complete) {
    const char* data = m_buffer.data();
    // Fast path: when no quote stands before the next line feed, that line feed ends the record.
    const auto* lineFeed = static_cast<const char*>(std::memchr(data + from, '\n', m_end - from));
    const std::size_t lineEnd = lineFeed != nullptr ? std::size_t(lineFeed - data) : m_end;
    m_quotedRecord = std::memchr(data + from, '"', lineEnd - from) != nullptr;
    if (!m_quotedRecord) {
        // Without a line feed, the rest is a whole record only at the end of the input, as a last
        // line with no line end.
        complete = lineFeed != nullptr || m_eof;
        return lineEnd;
    }
    // A quote: walk the bytes, since a quoted field may hold line feeds.
    bool fieldStart = true;
    bool quoted = false;
    for (std::size_t i = from; i < m_end; ++i) {
        const char c = data[i];
        if (quoted) {
            if (c == '"') {
                // Two quotes inside a quoted field stand for one. A quote that is the last
                // buffered byte cannot be told apart from the first of a pair until more is read.
                if (i + 1 < m_end && data[i + 1] == '"')
                    ++i;
                else if (i + 1 == m_end && !m_eof) {
                    complete = false; // the next byte decides
                    return m_end;
                } else
                    quoted = false;
            }
            continue;
        }
        if (c == '\n') {
            complete = true;
            return i;
        }
        if (c == '"' && fieldStart)
            quoted = true;
        fieldStart = c == ',';
    }
    // End of input inside a quoted field throws with the line the record starts on.
    if (quoted && m_eof)
        fail(m_line, "quoted field not closed");
    complete = m_eof;
    return m_end;
}

void CsvStream::splitRecord(std::size_t begin, std::size_t end) {
    m_fields.clear();
    char* data = m_buffer.data();
    // Unquoted records split at every comma: "a,,b" gives a, an empty field and b, and a trailing
    // comma gives a last empty field.
    if (!m_quotedRecord) {
        std::size_t start = begin;
        while (true) {
            const auto* comma =
                static_cast<const char*>(std::memchr(data + start, ',', end - start));
            if (comma == nullptr) {
                m_fields.emplace_back(data + start, end - start);
                return;
            }
            const std::size_t at = std::size_t(comma - data);
            m_fields.emplace_back(data + start, at - start);
            start = at + 1;
        }
    }
    // Quoted fields are unquoted in place. The write index w never passes the read index r, so
    // each field's view starts at its opening quote and holds w − start bytes; for "a""b" the view
    // is a"b, three bytes.
    std::size_t r = begin;
    qint64 line = m_recordLine;
    while (true) {
        const std::size_t start = r;
        if (r < end && data[r] == '"') {
            std::size_t w = r;
            ++r;
            while (true) {
                if (data[r] == '"') {
                    if (r + 1 < end && data[r + 1] == '"') {
                        data[w++] = '"';
                        r += 2;
                        continue;
                    }
                    ++r;
                    break;
                }
                // Counts line feeds inside the field so that an error after it names the line
                // where it happened.
                if (data[r] == '\n')
                    ++line;
                data[w++] = data[r++];
            }
            // After a closing quote only a comma or the record's end may follow, so "a"b throws.
            if (r < end && data[r] != ',')
                fail(line, "text after a closing quote");
            m_fields.emplace_back(data + start, w - start);
        } else {
            while (r < end && data[r] != ',')
                ++r;
            m_fields.emplace_back(data + start, r - start);
        }
        if (r >= end)
            return;
        ++r; // the comma
    }
}

// Splitting rewrites the buffer in place, so the fields stay valid only until the next call.
bool CsvStream::next() {
    if (!advance())
        return false;
    splitRecord(m_recordBegin, m_recordEnd);
    return true;
}

// Moves to the next record: its bytes are [m_recordBegin, m_recordEnd) of m_buffer, not split.
bool CsvStream::advance() {
    while (true) {
        // The first call reads the first chunk; the byte-order mark is dropped only when the
        // buffer starts at file offset 0.
        if (!m_started) {
            m_started = true;
            if (m_file != nullptr)
                fill();
            if (m_bufferOffset == 0 && m_end - m_begin >= 3 &&
                std::memcmp(m_buffer.data() + m_begin, "\xEF\xBB\xBF", 3) == 0)
                m_begin += 3;
        }
        // A ranged stream stops at the first record starting at or past m_rangeEnd; a record
        // starting before it is read whole even if it runs past.
        if (m_rangeEnd >= 0 && offset() >= m_rangeEnd)
            return false;
        if (m_begin == m_end && !fill())
            return false;
        bool complete = false;
        std::size_t stop = findRecordEnd(m_begin, complete);
        // Reads until the record is whole; once fill reaches the end, m_eof makes findRecordEnd
        // report the record complete or throw.
        while (!complete) {
            fill();
            stop = findRecordEnd(m_begin, complete);
        }
        std::size_t end = stop;
        // Drops a CR before the line feed, so CRLF and LF lines give the same fields.
        if (end > m_begin && m_buffer[end - 1] == '\r')
            --end;
        m_recordLine = m_line;
        m_line += 1;
        if (m_quotedRecord)
            m_line += std::count(m_buffer.data() + m_begin, m_buffer.data() + stop, '\n');
        const std::size_t begin = m_begin;
        // m_begin moves past the line feed, or to m_end for a last record without one.
        m_begin = stop < m_end ? stop + 1 : m_end;
        // A blank line, or one holding just a CR, is skipped after its line has been counted.
        if (end == begin)
            continue; // a blank line
        m_recordBegin = begin;
        m_recordEnd = end;
        m_recordEndsLine = stop < m_end;
        return true;
    }
}

bool validUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned int min = 0;
        unsigned int code = 0;
        // The lead byte gives the number of continuation bytes and the least code point that
        // length may encode, so overlong forms fail: C0 80 decodes to 0, which is below 0x80.
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            min = 0x80;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            min = 0x800;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            min = 0x10000;
            code = c & 0x07;
        } else {
            // A continuation byte (80–BF) or a byte from F8 up is rejected as a lead byte.
            return false;
        }
        // A sequence cut off by the end fails: a three-byte lead at i with n = i + 2 gives i + 2 ≥
        // n.
        if (i + static_cast<std::size_t>(extra) >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = s[i + static_cast<std::size_t>(k)];
            if ((d & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (d & 0x3F);
        }
        // Code points above U+10FFFF and surrogates D800–DFFF are not valid UTF-8 either.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

} // namespace tamso
