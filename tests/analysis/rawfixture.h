#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tamso::test {

// The date the hand-made set is analysed as of.
constexpr int kAsOf = 20251031;

// The hand-made raw set of docs/analysis.md's worked example, copied into a scratch folder so a
// test can change one file.
class RawFixture {
public:
    RawFixture() {
        const QDir source(QStringLiteral(TAMSO_FIXTURES_DIR "/analysis/handmade"));
        for (const QString& name : source.entryList(QDir::Files))
            QFile::copy(source.filePath(name), path(name));
    }

    QString folder() const { return m_dir.path(); }
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    QByteArray read(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    void replace(const QString& name, const QByteArray& from, const QByteArray& to) const {
        QByteArray bytes = read(name);
        ASSERT_TRUE(bytes.contains(from)) << from.toStdString();
        write(name, bytes.replace(from, to));
    }
    void remove(const QString& name) const { QFile::remove(path(name)); }
    // One damage of a bad-input table: from empty removes the file, from "=" writes to in its
    // place, anything else replaces from by to.
    void edit(const QString& name, const QByteArray& from, const QByteArray& to) const {
        if (from.isEmpty())
            remove(name);
        else if (from == "=")
            write(name, to);
        else
            replace(name, from, to);
    }

private:
    QTemporaryDir m_dir;
};

} // namespace tamso::test
