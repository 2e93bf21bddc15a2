#include "data/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamso;

namespace {

QByteArray readAll(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

TEST(WriteFileAtomically, ReplacesTheFileWholeAndLeavesNothingElse) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("code.dat"));
    writeFileAtomically(file, "first");
    writeFileAtomically(file, "second, longer");
    EXPECT_EQ(readAll(file), "second, longer");
    writeFileAtomically(file, QByteArray());
    EXPECT_EQ(readAll(file), QByteArray());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("code.dat")});
}

TEST(WriteFileAtomically, FailureNamesTheFileAndKeepsTheOldOne) {
    QTemporaryDir dir;
    const QString missingFolder = QDir(dir.path()).filePath(QStringLiteral("none/code.dat"));
    try {
        writeFileAtomically(missingFolder, "x");
        ADD_FAILURE() << "no error";
    } catch (const FileWriteError& error) {
        EXPECT_EQ(error.fileName(), missingFolder);
        EXPECT_NE(std::string(error.what()).find("none/code.dat"), std::string::npos);
    }
    // A folder in the way of the file: the write fails and the folder stays.
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("folder.dat"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_THROW(writeFileAtomically(folder, "x"), FileWriteError);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
