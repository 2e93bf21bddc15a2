/*
 * Reads and writes the update's own files, on Unix through raw descriptors and on Windows through
 * Qt, refusing symbolic links and anything but regular files. The Unix readers open once with
 * O_NONBLOCK, then fstat and read that same descriptor up to a limit. writeFileDurably writes a
 * mkstemp file beside the target, fsyncs it, renames it over the name and flushes the folder
 * through syncFolder. Descriptor closes each descriptor opened here on every exit path, throws
 * included.
 */
#include "update/localfiles.h"

#include "update/updaterlog.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#include <io.h>
#endif

namespace tamso {

#ifdef Q_OS_UNIX

namespace {

QByteArray nativeName(const QString& fileName) {
    return QFile::encodeName(fileName);
}

// Reads errno at the moment of the call, so it must come before any other system call that could
// change errno.
QString lastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now; false when closing reported an error (a late write failure).
    bool close() {
        const int fd = m_fd;
        // Cleared before closing so the destructor never closes the same number again, even when
        // close fails.
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool syncPath(const QString& name, int flags) {
    // With O_NOFOLLOW in the flags the open fails on a link, so no link's target is flushed.
    Descriptor fd(::open(nativeName(name).constData(), flags | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0) {
        qCWarning(lcUpdater) << "cannot flush" << name << "to disk:" << lastError();
        return false;
    }
    return true;
}

// Reads a regular file; O_NONBLOCK so that opening a FIFO returns at once instead of waiting for
// a writer that never comes (for a regular file the flag changes nothing).
QByteArray readRegular(const QString& fileName, qsizetype limit, int extraFlags) {
    Descriptor fd(
        ::open(nativeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags));
    // ELOOP under O_NOFOLLOW means the name itself is a link, which is reported as such instead of
    // the system's text.
    if (fd.get() < 0)
        throw FileError(fileName, errno == ELOOP && (extraFlags & O_NOFOLLOW)
                                      ? QStringLiteral("it is a symbolic link")
                                      : lastError());
    struct stat info {};
    // fstat checks the descriptor already opened, so the object checked is the one read even if
    // the name is swapped afterwards.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw FileError(fileName, QStringLiteral("not a regular file"));
    QByteArray bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw FileError(fileName, lastError());
        if (got == 0)
            break;
        // Checked before appending, so no more than limit bytes are ever held: with limit 10000,
        // the second 8192-byte chunk throws.
        if (bytes.size() + got > limit)
            throw FileTooLargeError(fileName, limit);
        bytes.append(buffer, got);
    }
    return bytes;
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin forever.
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

bool isSymbolicLink(const QString& fileName) {
    struct stat info {};
    return ::lstat(nativeName(fileName).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

QByteArray readFileNoFollow(const QString& fileName, qsizetype limit) {
    return readRegular(fileName, limit, O_NOFOLLOW);
}

QByteArray readRegularFile(const QString& fileName, qsizetype limit) {
    return readRegular(fileName, limit, 0);
}

// When lstat fails, as when nothing is at the name, the result is false.
bool isOtherThanRegularFile(const QString& fileName) {
    struct stat info {};
    return ::lstat(nativeName(fileName).constData(), &info) == 0 && !S_ISREG(info.st_mode);
}

void writeFileDurably(const QString& fileName, const QByteArray& bytes) {
    if (isSymbolicLink(fileName))
        throw FileWriteError(fileName, QStringLiteral("it is a symbolic link"),
                             QStringLiteral("是符号链接"));
    // The temporary sits in the target's folder, so the rename stays within one file system.
    QByteArray temporary = nativeName(fileName) + ".XXXXXX";
    Descriptor fd(::mkstemp(temporary.data())); // O_EXCL: never an existing file or link
    if (fd.get() < 0)
        throw FileWriteError(fileName, lastError(), systemErrorText(errno));
    // mkstemp creates the file with mode 0600, and fchmod gives it 0644 before any bytes go in.
    // The && chain stops at the first failing step, leaving errno from that step.
    const bool written =
        ::fchmod(fd.get(), 0644) == 0 && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    // Saved before close can overwrite errno.
    const int writeErrorNumber = errno;
    const QString reason = written ? QStringLiteral("closing the file failed") : lastError();
    // A failed close can carry a late write error, so it counts like a failed write; either way
    // the temporary is removed and the target is left untouched.
    if (!fd.close() || !written) {
        const int errorNumber = written ? errno : writeErrorNumber;
        ::unlink(temporary.constData());
        throw FileWriteError(fileName, reason, systemErrorText(errorNumber));
    }
    if (::rename(temporary.constData(), nativeName(fileName).constData()) != 0) {
        const int errorNumber = errno;
        const QString renameError = lastError();
        ::unlink(temporary.constData());
        throw FileWriteError(fileName, renameError, systemErrorText(errorNumber));
    }
    // Flushing the folder makes the rename itself, not only the file's content, survive a power
    // cut.
    if (!syncFolder(QFileInfo(fileName).absolutePath()))
        throw FileWriteError(fileName, QStringLiteral("its folder cannot be flushed to disk"),
                             QStringLiteral("所在文件夹无法写入磁盘"));
}

bool syncFile(const QString& fileName) {
    return syncPath(fileName, O_RDONLY | O_NOFOLLOW);
}

bool syncFolder(const QString& folder) {
    return syncPath(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
}

#else

// Windows: a link at one of these names would be a junction or a symbolic link made by an
// administrator; QFileInfo sees both.
bool isSymbolicLink(const QString& fileName) {
    const QFileInfo info(fileName);
    return info.isSymLink() || info.isJunction();
}

QByteArray readFileNoFollow(const QString& fileName, qsizetype limit) {
    if (isSymbolicLink(fileName))
        throw FileError(fileName, QStringLiteral("it is a symbolic link"));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(fileName, file.errorString());
    if (file.size() > limit)
        throw FileTooLargeError(fileName, limit);
    return file.readAll();
}

QByteArray readRegularFile(const QString& fileName, qsizetype limit) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(fileName, file.errorString());
    if (file.size() > limit)
        throw FileTooLargeError(fileName, limit);
    return file.readAll();
}

bool isOtherThanRegularFile(const QString& fileName) {
    const QFileInfo info(fileName);
    // exists() is false for a link to nothing, so isSymLink() is tested too; a link to a regular
    // file still counts as something other.
    return (info.exists() || info.isSymLink()) && (!info.isFile() || isSymbolicLink(fileName));
}

void writeFileDurably(const QString& fileName, const QByteArray& bytes) {
    if (isSymbolicLink(fileName))
        throw FileWriteError(fileName, QStringLiteral("it is a symbolic link"));
    QSaveFile file(fileName);
    // flush empties Qt's buffer into the handle, _commit forces it to disk, and only then does
    // commit put the temporary in place at fileName.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        _commit(file.handle()) != 0 || !file.commit())
        throw FileWriteError(fileName, file.errorString());
}

bool syncFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite) || _commit(file.handle()) != 0) {
        qCWarning(lcUpdater) << "cannot flush" << fileName << "to disk:" << file.errorString();
        return false;
    }
    return true;
}

// Windows has no flush of a folder's entries; NTFS journals them itself.
bool syncFolder(const QString&) {
    return true;
}

#endif

std::filesystem::path fsPath(const QString& fileName) {
#ifdef Q_OS_WIN
    // QString holds UTF-16, so Windows takes the wide form without going through a local encoding.
    return std::filesystem::path(fileName.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
#endif
}

bool renameReplacing(const QString& from, const QString& to) {
    std::error_code error;
    // The error_code overload reports failure through error instead of throwing.
    std::filesystem::rename(fsPath(from), fsPath(to), error);
    if (error) {
        qCWarning(lcUpdater) << "cannot move" << from << "to" << to << ":"
                             << QString::fromStdString(error.message());
        return false;
    }
    return true;
}

} // namespace tamso
