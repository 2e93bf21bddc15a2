#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <stdexcept>

namespace tamso {

// Overwrites a file with bytes that start like a table file but are none: the views must treat
// it as missing data.
inline void writeDamagedFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write damaged file");
    file.write(QByteArray("SQLite format 3") + QByteArray(1, '\0') + QByteArray(300, '\x5a'));
}

} // namespace tamso
