#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace tamso::testing {

// The bytes of a SQLite file with just enough of its b-tree format to damage it on purpose: pages,
// cells, child pointers, record headers and overflow chains (see SQLite's "Database File Format").
class SqliteFileImage {
public:
    explicit SqliteFileImage(const QString& path)
        : m_path(path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + path.toStdString());
        m_bytes = file.readAll();
        m_pageSize = static_cast<int>(readBigEndian(16, 2));
    }

    void save() const {
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(m_bytes) != m_bytes.size())
            throw std::runtime_error("cannot write " + m_path.toStdString());
    }

    // The root page of a table, as the file's schema records it.
    static quint32 rootPage(const QString& path, const char* table) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "select rootpage from sqlite_schema where name=?1", -1, &stmt,
                           nullptr);
        sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
        const quint32 root = sqlite3_step(stmt) == SQLITE_ROW
                                 ? static_cast<quint32>(sqlite3_column_int(stmt, 0))
                                 : 0;
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        if (root == 0)
            throw std::runtime_error(std::string("no table ") + table);
        return root;
    }

    bool isInterior(quint32 page) const { return byte(pageHeader(page)) == 0x05; }

    // File offsets of the cells of a table b-tree page, in key order.
    QList<qsizetype> cells(quint32 page) const {
        const qsizetype header = pageHeader(page);
        const int count = static_cast<int>(readBigEndian(header + 3, 2));
        const qsizetype pointers = header + (isInterior(page) ? 12 : 8);
        QList<qsizetype> offsets;
        for (int i = 0; i < count; ++i)
            offsets.append(pageStart(page) + readBigEndian(pointers + 2 * i, 2));
        return offsets;
    }

    // The child page an interior cell points to, and changing it.
    quint32 childOf(qsizetype cell) const { return static_cast<quint32>(readBigEndian(cell, 4)); }
    void setChildOf(qsizetype cell, quint32 page) { writeBigEndian(cell, 4, page); }

    // The leaf pages of a table b-tree, left to right.
    QList<quint32> leaves(quint32 root) const {
        if (!isInterior(root))
            return {root};
        QList<quint32> out;
        for (qsizetype cell : cells(root))
            out += leaves(childOf(cell));
        out += leaves(static_cast<quint32>(readBigEndian(pageHeader(root) + 8, 4)));
        return out;
    }

    // A cell of a table leaf: where its record starts, how much of it is on the page and the
    // first overflow page (0 when it all fits).
    struct LeafCell {
        qint64 payloadSize = 0;
        qsizetype record = 0;
        qint64 localSize = 0;
        quint32 firstOverflow = 0;
    };
    LeafCell leafCell(qsizetype cell) const {
        LeafCell out;
        qsizetype at = cell;
        out.payloadSize = varint(at);
        varint(at); // rowid
        out.record = at;
        const qint64 usable = m_pageSize;
        const qint64 maxLocal = usable - 35;
        const qint64 minLocal = (usable - 12) * 32 / 255 - 23;
        if (out.payloadSize <= maxLocal) {
            out.localSize = out.payloadSize;
            return out;
        }
        const qint64 spill = minLocal + (out.payloadSize - minLocal) % (usable - 4);
        out.localSize = spill <= maxLocal ? spill : minLocal;
        out.firstOverflow = static_cast<quint32>(readBigEndian(at + out.localSize, 4));
        return out;
    }

    // The next page of an overflow chain, and changing it.
    quint32 nextOverflow(quint32 page) const {
        return static_cast<quint32>(readBigEndian(pageStart(page), 4));
    }
    void setNextOverflow(quint32 page, quint32 next) { writeBigEndian(pageStart(page), 4, next); }

    // The serial types of a record header (each one byte long in the records we damage), and
    // changing one of them.
    qsizetype serialType(qsizetype record, int column) const {
        return record + 1 + column; // after the one-byte header size
    }
    quint8 byte(qsizetype offset) const { return static_cast<quint8>(m_bytes[offset]); }
    void setByte(qsizetype offset, quint8 value) { m_bytes[offset] = static_cast<char>(value); }

private:
    qsizetype pageStart(quint32 page) const {
        return (static_cast<qsizetype>(page) - 1) * m_pageSize;
    }
    qsizetype pageHeader(quint32 page) const { return pageStart(page) + (page == 1 ? 100 : 0); }

    qint64 readBigEndian(qsizetype offset, int size) const {
        qint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = (value << 8) | byte(offset + i);
        return value;
    }
    void writeBigEndian(qsizetype offset, int size, qint64 value) {
        for (int i = size - 1; i >= 0; --i, value >>= 8)
            setByte(offset + i, static_cast<quint8>(value & 0xFF));
    }
    qint64 varint(qsizetype& at) const {
        qint64 value = 0;
        for (int i = 0; i < 9; ++i) {
            const quint8 b = byte(at++);
            if (i == 8)
                return (value << 8) | b;
            value = (value << 7) | (b & 0x7F);
            if (b < 0x80)
                break;
        }
        return value;
    }

    QString m_path;
    QByteArray m_bytes;
    int m_pageSize = 0;
};

} // namespace tamso::testing
