#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

#include <stdexcept>

namespace tamso::test {

// Writes bytes to a file for a test, creating its folder; fails loudly.
inline void putFile(const QString& fileName, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file " + fileName.toStdString());
}

// A file's bytes; an empty array when it cannot be read (tests check existence separately).
inline QByteArray fileBytes(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and folder under dir (hidden ones too) with the content of each file, so a test
// can check that nothing at all changed.
inline QMap<QString, QByteArray> treeOf(const QString& dir) {
    QMap<QString, QByteArray> tree;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString fileName = it.next();
        const QString relative = QDir(dir).relativeFilePath(fileName);
        QFile file(fileName);
        if (it.fileInfo().isDir())
            tree.insert(relative + u'/', QByteArray());
        else
            tree.insert(relative, file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
    }
    return tree;
}

} // namespace tamso::test
