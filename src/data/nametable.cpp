/*
 * Serves a reference table's bytes as fixed-size records, read by index with range checks.
 */
#include "data/nametable.h"

#include "data/referencetables.h"

namespace tamso {

// A record size below 1 becomes 1, so recordCount never divides by zero.
NameTable::NameTable(int recordSize)
    : m_recordSize(recordSize > 0 ? recordSize : 1) {}

void NameTable::setData(const QByteArray& data) {
    m_data = data;
}

int NameTable::recordCount() const {
    return static_cast<int>(m_data.size() / m_recordSize);
}

QByteArray NameTable::record(int i) const {
    if (i < 0 || i >= recordCount())
        return {};
    return m_data.mid(static_cast<qsizetype>(i) * m_recordSize, m_recordSize);
}

QString NameTable::text(int i) const {
    if (i < 0 || i >= recordCount())
        return {};
    return fieldText(m_data.constData() + static_cast<qsizetype>(i) * m_recordSize, m_recordSize);
}

void NameTable::release() {
    // Squeezing frees the buffer too; the table is empty again, so loadMissing reads it anew.
    m_data.clear();
    m_data.squeeze();
}

} // namespace tamso
