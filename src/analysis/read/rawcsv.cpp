#include "analysis/read/rawcsv.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tamso {

QString rawFilePath(const QString& folder, RawFile file) {
    return QDir(folder).filePath(QLatin1String(rawFileName(file)));
}

// Rows a file of this size holds at most, for reserving: its rows are at least minRowBytes long.
std::size_t rowsAtMost(const QString& folder, RawFile file, std::size_t minRowBytes) {
    const qint64 size = QFileInfo(rawFilePath(folder, file)).size();
    return static_cast<std::size_t>(std::max<qint64>(size, 0)) / minRowBytes + 1;
}

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace tamso
