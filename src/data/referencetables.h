#pragma once

#include "data/nametable.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace tamso {

inline constexpr int kCodeRecordSize = 16;
inline constexpr int kSectorRecordSize = 50;
inline constexpr int kHolderRecordSize = 100;

// The three reference tables: stock code and name by CodeID, sector name by PlateID,
// private-fund name by smID.
struct ReferenceTables {
    NameTable codes{kCodeRecordSize};
    NameTable sectors{kSectorRecordSize};
    NameTable holders{kHolderRecordSize};

    // The 16 bytes of stock code record i; 16 zero bytes when i is out of range.
    QByteArray codeRecord(int i) const;
    QString stockName(int i) const;
    QString sectorName(int i) const;
    QString holderName(int i) const;

    // Loads "code.dat", "bkname.dat" and "gdname.dat" from folder into the tables that are still
    // empty (inflated, unscrambled with key). Throws FileError for a file that cannot be read,
    // one larger than the read limit included; the files after it are not loaded.
    void loadMissing(const QString& folder, QStringView key);
};

// File names of the reference files in the data folder.
QString codeFileName();
QString sectorFileName();
QString holderFileName();

// Text of a field: up to its first zero byte (or the field's end), decoded as GBK.
QString fieldText(const char* field, int size);

// The code (bytes 2..7) and the name (bytes 8..15) of a stock code record.
QString codeRecordCode(const QByteArray& record);
QString codeRecordName(const QByteArray& record);

// Writers for tools. Throw std::invalid_argument when a text cannot be encoded in GBK or does not
// fit its field (code 6 bytes, name 8 bytes, name record recordSize bytes).
QByteArray makeCodeRecord(const QString& code, const QString& name);
QByteArray makeNameRecord(const QString& name, int recordSize);

// Writers from GBK bytes, for long lists: the stock name (8 bytes) and the name (recordSize
// bytes) are cut to their field at a character boundary. code must be 6 ASCII bytes.
QByteArray makeCodeRecordFromGbk(QByteArrayView code, QByteArrayView gbkName);
QByteArray makeNameRecordFromGbk(QByteArrayView gbkName, int recordSize);
// The longest start of GBK bytes of at most size bytes that ends at a character boundary.
QByteArrayView cutGbk(QByteArrayView bytes, int size);

} // namespace tamso
