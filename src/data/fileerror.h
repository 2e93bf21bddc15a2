#pragma once

#include <QString>

#include <stdexcept>

namespace tamso {

// A file that exists but cannot be read. The message names the file.
class FileError : public std::runtime_error {
public:
    FileError(const QString& fileName, const QString& reason);

    QString fileName() const { return m_fileName; }

private:
    QString m_fileName;
};

// A file larger than a reader takes. The message names the file and the limit.
class FileTooLargeError : public FileError {
public:
    FileTooLargeError(const QString& fileName, qint64 limit);
};

// A file that cannot be written. The message names the file.
class FileWriteError : public std::runtime_error {
public:
    FileWriteError(const QString& fileName, const QString& reason);

    QString fileName() const { return m_fileName; }

private:
    QString m_fileName;
};

// What a failed write is called: "磁盘空间不足" (the system's own words after it) when the system
// said the disk is full or the folder has less room left than the bytes to write, whatever other
// words the system found ("Unknown error", for one); otherwise the system's words.
QString writeFailureReason(const QString& systemReason, bool systemSaidFull, qint64 bytesAvailable,
                           qint64 bytesToWrite);

} // namespace tamso
