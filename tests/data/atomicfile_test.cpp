/*
 * Tests writeFileAtomically, which replaces a file's whole content or throws a FileWriteError
 * carrying the file name. It also tests writeFailureReason, which builds the reason text for a
 * failed write from the system's words, a full-disk flag, the free room and the size to write.
 */
#include "data/atomicfile.h"
#include "data/fileerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamso;

namespace {

// An unreadable file gives "(missing)", so a missing file cannot pass for an empty one.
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
    // Empty content still leaves an existing, empty file.
    writeFileAtomically(file, QByteArray());
    EXPECT_EQ(readAll(file), QByteArray());
    // Hidden entries are listed too, so any leftover temporary file would show up next to
    // code.dat.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("code.dat")});
}

TEST(WriteFileAtomically, FailureNamesTheFileAndKeepsTheOldOne) {
    QTemporaryDir dir;
    // The parent folder does not exist, so the write cannot be made.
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
    // The failed attempt leaves no stray file of its own in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A full disk is called so, whatever words the system found for it.
TEST(WriteFailureReason, NamesAFullDisk) {
    // A full disk is named when the system says so, or when the known free room (4096) is below
    // the size to write (20480). With the room unknown (-1) or exactly equal to the size, the
    // system's own words pass through unchanged.
    const struct {
        const char* systemReason;
        bool systemSaidFull;
        qint64 available;
        qint64 toWrite;
        const char* expected;
    } cases[] = {
        {"Unknown error", false, 4096, 20480, "磁盘空间不足（Unknown error）"},
        {"No space left on device", true, 1 << 30, 20480,
         "磁盘空间不足（No space left on device）"},
        {"Permission denied", false, 1 << 30, 20480, "Permission denied"},
        {"Unknown error", false, -1, 20480, "Unknown error"}, // the room is not known
        {"Unknown error", false, 20480, 20480, "Unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.systemReason);
        EXPECT_EQ(writeFailureReason(QString::fromUtf8(c.systemReason), c.systemSaidFull,
                                     c.available, c.toWrite),
                  QString::fromUtf8(c.expected));
    }
}

} // namespace
