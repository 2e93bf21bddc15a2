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

} // namespace tamso
