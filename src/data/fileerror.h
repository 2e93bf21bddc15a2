#pragma once

#include <QString>

#include <stdexcept>

class QFileDevice;

namespace tamso {

// The user's text for an operating-system error number (errno), made here from the number and
// never taken from the platform, so it is Chinese whatever the locale.
QString systemErrorText(int errorNumber);

// The user's text for a failed file device: from the error number the failure left (capture errno
// right after the failing call), or from the device's kind of error when that number is 0.
QString fileDeviceErrorText(const QFileDevice& file, int errorNumber);

// A file that exists but cannot be read. what() names the file in English for the log;
// userMessage() says the same in Chinese for the user.
class FileError : public std::runtime_error {
public:
    // reason is English, for the log; userReason Chinese, for the user (a general one if empty).
    FileError(const QString& fileName, const QString& reason, const QString& userReason = {});
    // From a device whose read failed, with the error number the failure left.
    FileError(const QString& fileName, const QFileDevice& file, int errorNumber);

    QString fileName() const { return m_fileName; }
    // Why, in Chinese, without the file name.
    QString userReason() const { return m_userReason; }
    QString userMessage() const;

private:
    QString m_fileName;
    QString m_userReason;
};

// A file larger than a reader takes. The message names the file and the limit.
class FileTooLargeError : public FileError {
public:
    FileTooLargeError(const QString& fileName, qint64 limit);
};

// A file that cannot be written. what() names the file in English for the log; userMessage()
// says the same in Chinese for the user.
class FileWriteError : public std::runtime_error {
public:
    FileWriteError(const QString& fileName, const QString& reason, const QString& userReason = {});
    FileWriteError(const QString& fileName, const QFileDevice& file, int errorNumber);

    QString fileName() const { return m_fileName; }
    // Why, in Chinese, without the file name.
    QString userReason() const { return m_userReason; }
    QString userMessage() const;

private:
    QString m_fileName;
    QString m_userReason;
};

// What a failed write is called: "磁盘空间不足" (the system's own words after it) when the system
// said the disk is full or the folder has less room left than the bytes to write, whatever other
// words the system found ("Unknown error", for one); otherwise the system's words.
QString writeFailureReason(const QString& systemReason, bool systemSaidFull, qint64 bytesAvailable,
                           qint64 bytesToWrite);

} // namespace tamso
