#include "data/fileerror.h"

#include <QDir>
#include <QFileDevice>

#include <cerrno>

namespace tamso {

namespace {

QString englishDeviceReason(const QFileDevice& file, int errorNumber) {
    // For the log: the platform's words and the number they came from.
    return errorNumber != 0
               ? QStringLiteral("%1 (errno %2)").arg(file.errorString()).arg(errorNumber)
               : file.errorString();
}

QString nativeName(const QString& fileName) {
    return QDir::toNativeSeparators(fileName);
}

} // namespace

QString systemErrorText(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有访问权限");
    case EROFS:
        return QStringLiteral("磁盘为只读");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    case EISDIR:
        return QStringLiteral("这是一个文件夹，不是文件");
    case ENOTDIR:
        return QStringLiteral("路径中的某一部分不是文件夹");
    case EEXIST:
        return QStringLiteral("文件已存在");
    case ENAMETOOLONG:
        return QStringLiteral("文件名过长");
    case ELOOP:
        return QStringLiteral("路径中的符号链接过多或是符号链接");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件过多");
    case EIO:
        return QStringLiteral("磁盘读写错误");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正被占用");
    case EFBIG:
        return QStringLiteral("文件过大");
    case ENOMEM:
        return QStringLiteral("内存不足");
    case EXDEV:
        return QStringLiteral("不能跨磁盘移动文件");
    case EINVAL:
        return QStringLiteral("操作不适用于此文件");
    default:
        break;
    }
    return QStringLiteral("系统错误（代码 %1）").arg(errorNumber);
}

QString fileDeviceErrorText(const QFileDevice& file, int errorNumber) {
    if (errorNumber != 0)
        return systemErrorText(errorNumber);
    switch (file.error()) {
    case QFileDevice::ReadError:
        return QStringLiteral("读取出错");
    case QFileDevice::WriteError:
        return QStringLiteral("写入出错");
    case QFileDevice::OpenError:
        return QStringLiteral("无法打开");
    case QFileDevice::PermissionsError:
        return QStringLiteral("无法设置访问权限");
    case QFileDevice::ResourceError:
        return QStringLiteral("磁盘空间或系统资源不足");
    case QFileDevice::RenameError:
        return QStringLiteral("无法替换原有文件");
    case QFileDevice::RemoveError:
        return QStringLiteral("无法删除");
    default:
        break;
    }
    return QStringLiteral("操作失败");
}

FileError::FileError(const QString& fileName, const QString& reason, const QString& userReason)
    : std::runtime_error(QStringLiteral("Cannot read file \"%1\": %2")
                             .arg(nativeName(fileName), reason)
                             .toStdString())
    , m_fileName(fileName)
    , m_userReason(userReason.isEmpty() ? QStringLiteral("读取出错") : userReason) {}

FileError::FileError(const QString& fileName, const QFileDevice& file, int errorNumber)
    : FileError(fileName, englishDeviceReason(file, errorNumber),
                fileDeviceErrorText(file, errorNumber)) {}

QString FileError::userMessage() const {
    return QStringLiteral("无法读取文件“%1”：%2").arg(nativeName(m_fileName), m_userReason);
}

FileTooLargeError::FileTooLargeError(const QString& fileName, qint64 limit)
    : FileError(fileName, QStringLiteral("larger than %1 bytes").arg(limit),
                QStringLiteral("文件大于 %1 字节").arg(limit)) {}

FileWriteError::FileWriteError(const QString& fileName, const QString& reason,
                               const QString& userReason)
    : std::runtime_error(QStringLiteral("Cannot write file \"%1\": %2")
                             .arg(nativeName(fileName), reason)
                             .toStdString())
    , m_fileName(fileName)
    , m_userReason(userReason.isEmpty() ? QStringLiteral("写入出错") : userReason) {}

FileWriteError::FileWriteError(const QString& fileName, const QFileDevice& file, int errorNumber)
    : FileWriteError(fileName, englishDeviceReason(file, errorNumber),
                     fileDeviceErrorText(file, errorNumber)) {}

QString FileWriteError::userMessage() const {
    return QStringLiteral("无法写入文件“%1”：%2").arg(nativeName(m_fileName), m_userReason);
}

QString writeFailureReason(const QString& systemReason, bool systemSaidFull, qint64 bytesAvailable,
                           qint64 bytesToWrite) {
    // bytesAvailable is -1 when the file system could not be asked.
    const bool full = systemSaidFull || (bytesAvailable >= 0 && bytesAvailable < bytesToWrite);
    if (!full)
        return systemReason;
    return QStringLiteral("磁盘空间不足（%1）").arg(systemReason);
}

} // namespace tamso
