/*
 * Reads and builds the fixed-size GBK records of the reference tables: stock codes with names,
 * sector names and holder names. Reading goes through NameTable and fieldText, which stops a field
 * at its first zero byte; each code record keeps the six-character code from byte 2 and the name
 * in the eight bytes from byte 8. The builders start from a zero-filled record and copy each field
 * in. They either encode text to GBK with a size check that throws, or cut already encoded GBK
 * bytes on a whole-character boundary. loadMissing fills only the tables that are still empty.
 */
#include "data/referencetables.h"

#include "data/datafile.h"
#include "data/textcodec.h"

#include <QDir>

#include <cstring>
#include <stdexcept>

namespace tamso {

namespace {

constexpr int kCodeOffset = 2;
constexpr int kCodeSize = 6;
constexpr int kNameOffset = 8;
constexpr int kNameSize = 8;

// The text of field [offset, offset + size) of record, clipped to what the record holds.
QString recordField(const QByteArray& record, int offset, int size) {
    // A short record gives what it holds: a 12-byte record yields 4 of the 8 name bytes, and one
    // of 8 bytes or fewer yields no name.
    const qsizetype available = record.size() - offset;
    if (available <= 0)
        return {};
    return fieldText(record.constData() + offset,
                     static_cast<int>(qMin<qsizetype>(size, available)));
}

QByteArray encodeField(const QString& text, int size, const char* what) {
    // A zero character would end the field early when fieldText reads it back, so it is refused.
    if (text.contains(QChar(u'\0')))
        throw std::invalid_argument(std::string(what) + " contains a zero character");
    const std::optional<QByteArray> bytes = encodeGbk(text);
    if (!bytes)
        throw std::invalid_argument(std::string(what) + " \"" + text.toStdString() +
                                    "\" cannot be encoded in GBK");
    // Five Chinese characters take 10 GBK bytes and do not fit an 8-byte name.
    if (bytes->size() > size)
        throw std::invalid_argument(std::string(what) + " \"" + text.toStdString() + "\" takes " +
                                    std::to_string(bytes->size()) + " bytes in GBK, at most " +
                                    std::to_string(size) + " fit");
    return *bytes;
}

void loadIfEmpty(NameTable& table, const QString& fileName, QStringView key) {
    // A table already filled keeps its bytes; only empty ones are read, always with inflation.
    if (!table.isEmpty())
        return;
    QByteArray data;
    loadDataFile(data, fileName, true, key);
    table.setData(data);
}

} // namespace

QString fieldText(const char* field, int size) {
    if (field == nullptr || size <= 0)
        return {};
    const void* zero = std::memchr(field, 0, static_cast<std::size_t>(size));
    const qsizetype length = zero ? static_cast<const char*>(zero) - field : size;
    return decodeGbk(QByteArrayView(field, length));
}

QByteArray ReferenceTables::codeRecord(int i) const {
    QByteArray record = codes.record(i);
    // Out of range gives an all-zero record rather than an empty one, so the field readers find an
    // empty code and name in it.
    if (record.isEmpty())
        return QByteArray(kCodeRecordSize, '\0');
    return record;
}

QString ReferenceTables::stockName(int i) const {
    if (i < 0 || i >= codes.recordCount())
        return {};
    return fieldText(codes.data().constData() + static_cast<qsizetype>(i) * kCodeRecordSize +
                         kNameOffset,
                     kNameSize);
}

QString ReferenceTables::sectorName(int i) const {
    return sectors.text(i);
}

QString ReferenceTables::holderName(int i) const {
    return holders.text(i);
}

void ReferenceTables::loadMissing(const QString& folder, QStringView key) {
    const QDir dir(folder);
    loadIfEmpty(codes, dir.filePath(codeFileName()), key);
    loadIfEmpty(sectors, dir.filePath(sectorFileName()), key);
    loadIfEmpty(holders, dir.filePath(holderFileName()), key);
}

QString codeFileName() {
    return QStringLiteral("code.dat");
}

QString sectorFileName() {
    return QStringLiteral("bkname.dat");
}

QString holderFileName() {
    return QStringLiteral("gdname.dat");
}

QString codeRecordCode(const QByteArray& record) {
    return recordField(record, kCodeOffset, kCodeSize);
}

QString codeRecordName(const QByteArray& record) {
    return recordField(record, kNameOffset, kNameSize);
}

QByteArray makeCodeRecord(const QString& code, const QString& name) {
    const QByteArray codeBytes = encodeField(code, kCodeSize, "stock code");
    const QByteArray nameBytes = encodeField(name, kNameSize, "stock name");
    // Bytes 0 and 1, and any space after a short field, stay zero, which ends the text for
    // fieldText.
    QByteArray record(kCodeRecordSize, '\0');
    std::memcpy(record.data() + kCodeOffset, codeBytes.constData(),
                static_cast<std::size_t>(codeBytes.size()));
    std::memcpy(record.data() + kNameOffset, nameBytes.constData(),
                static_cast<std::size_t>(nameBytes.size()));
    return record;
}

QByteArray makeNameRecord(const QString& name, int recordSize) {
    if (recordSize <= 0)
        throw std::invalid_argument("record size must be positive");
    const QByteArray bytes = encodeField(name, recordSize, "name");
    QByteArray record(recordSize, '\0');
    std::memcpy(record.data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return record;
}

QByteArrayView cutGbk(QByteArrayView bytes, int size) {
    qsizetype end = 0;
    while (end < bytes.size()) {
        // A byte of 0x81 or above leads a two-byte character.
        const qsizetype width = static_cast<quint8>(bytes[end]) >= 0x81 ? 2 : 1;
        // Stops before a character that would cross size or the end of the input: with size 4,
        // byte 0x41 followed by two pairs led by 0x90 gives 3 bytes, and the second pair is left
        // out.
        if (end + width > size || end + width > bytes.size())
            break;
        end += width;
    }
    return bytes.first(end);
}

QByteArray makeCodeRecordFromGbk(QByteArrayView code, QByteArrayView gbkName) {
    // The code is copied as is, so it must be exactly six bytes; the name is cut to eight, and the
    // rest of its field stays zero.
    if (code.size() != kCodeSize)
        throw std::invalid_argument("a stock code has 6 characters");
    const QByteArrayView name = cutGbk(gbkName, kNameSize);
    QByteArray record(kCodeRecordSize, '\0');
    std::memcpy(record.data() + kCodeOffset, code.data(), static_cast<std::size_t>(kCodeSize));
    std::memcpy(record.data() + kNameOffset, name.data(), static_cast<std::size_t>(name.size()));
    return record;
}

QByteArray makeNameRecordFromGbk(QByteArrayView gbkName, int recordSize) {
    if (recordSize <= 0)
        throw std::invalid_argument("record size must be positive");
    const QByteArrayView name = cutGbk(gbkName, recordSize);
    QByteArray record(recordSize, '\0');
    std::memcpy(record.data(), name.data(), static_cast<std::size_t>(name.size()));
    return record;
}

} // namespace tamso
