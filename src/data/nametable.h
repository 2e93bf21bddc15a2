#pragma once

#include <QByteArray>
#include <QString>

namespace tamso {

// One reference table: a byte buffer read as fixed-size records. Bytes after the last whole
// record are never read.
class NameTable {
public:
    explicit NameTable(int recordSize);

    int recordSize() const { return m_recordSize; }
    void setData(const QByteArray& data);
    const QByteArray& data() const { return m_data; }
    bool isEmpty() const { return m_data.isEmpty(); }
    int recordCount() const;
    // The bytes of record i; an empty array when i is out of range.
    QByteArray record(int i) const;
    // The record's text (up to its first zero byte, GBK); empty when i is out of range.
    QString text(int i) const;
    void release();

private:
    int m_recordSize;
    QByteArray m_data;
};

} // namespace tamso
