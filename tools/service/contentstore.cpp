#include "contentstore.h"

#include "httpdate.h"
#include "routetable.h"
#include "servicelog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace tamso::service {

namespace {

// How often a folder that changes while it is read is read again, and the pause in between.
constexpr int kReadAttempts = 5;
constexpr std::chrono::milliseconds kRetryPause{200};

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What identifies one version of a file: a replacement (new inode) or a write (size, times)
// changes it.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileStamp of(const struct stat& status) {
        return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
    }
    // A strong tag of this version, without reading the file: a new file renamed over the old
    // one has another inode, a write changes the time or the size.
    std::string tag() const {
        char text[96];
        std::snprintf(
            text, sizeof text, "%llx-%llx.%lx-%llx", static_cast<unsigned long long>(inode),
            static_cast<unsigned long long>(modified.tv_sec),
            static_cast<unsigned long>(modified.tv_nsec), static_cast<unsigned long long>(size));
        return text;
    }
    bool operator==(const FileStamp& other) const {
        const auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return device == other.device && inode == other.inode && size == other.size &&
               same(modified, other.modified) && same(changed, other.changed);
    }
};

// The stamp of the regular file at path; nothing when there is none.
std::optional<FileStamp> stampAt(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileStamp::of(status);
}

// Names in folder (relative to root) that accept says may be served, in name order.
QStringList acceptedNames(const QString& root, std::string_view folder,
                          bool (*accept)(std::string_view)) {
    const QDir dir(QDir(root).filePath(toQString(folder)));
    QStringList names;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        const QByteArray utf8 = name.toUtf8();
        if (accept(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))))
            names.append(name);
    }
    return names;
}

} // namespace

// One attempt at reading the folder, with what it saw of each file so that a change during the
// attempt can be noticed afterwards.
class ContentStore::Reading {
public:
    Reading(const QString& root, const ReadObserver& afterRead)
        : m_root(root)
        , m_afterRead(afterRead) {}

    void readAll() {
        for (const FixedDocument& document : fixedDocuments())
            add(document.file, document.contentType);
        m_helpNames = acceptedNames(m_root, kHelpFolder, isHelpAssetName);
        for (const QString& name : m_helpNames) {
            const std::string file = std::string(kHelpFolder) + '/' + name.toStdString();
            add(file, helpAssetContentType(file));
        }
        m_updateNames = acceptedNames(m_root, kUpdateFilesFolder, isUpdateFileName);
        for (const QString& name : m_updateNames) {
            const std::string file = std::string(kUpdateFilesFolder) + '/' + name.toStdString();
            add(file, kUpdateFileContentType);
        }
    }

    // Whether every file and listing is still as it was read.
    bool unchanged() const {
        for (const auto& [path, stamp] : m_stamps) {
            if (stampAt(path) != stamp)
                return false;
        }
        return acceptedNames(m_root, kHelpFolder, isHelpAssetName) == m_helpNames &&
               acceptedNames(m_root, kUpdateFilesFolder, isUpdateFileName) == m_updateNames;
    }

    // Throws when a document is there without its pair.
    void checkPairs() const {
        for (const FixedDocument& document : fixedDocuments()) {
            if (!document.pairedWith.empty() && m_store.find(document.file) &&
                !m_store.find(document.pairedWith))
                throw std::runtime_error(
                    "the content folder holds \"" + std::string(document.file) + "\" without \"" +
                    std::string(document.pairedWith) + "\"; a publication may be incomplete");
        }
    }

    ContentStore take() { return std::move(m_store); }

private:
    void add(std::string_view file, std::string_view contentType) {
        const QString path = QDir(m_root).filePath(toQString(file));
        // Nothing there, or something other than a file (a folder; a pipe, whose opening would
        // block), is taken as absent and not opened. A file that cannot be opened keeps this
        // stamp, so that it counts as unchanged the next time.
        std::optional<FileStamp> stamp = stampAt(path);
        std::shared_ptr<const OpenFile> opened;
        const bool contentAddressed = file.starts_with(kUpdateFilesFolder);
        std::string hash;
        const QString failure =
            stamp ? openFile(path, stamp, opened, contentAddressed ? &hash : nullptr)
                  : QStringLiteral("no such file");
        m_stamps.emplace_back(path, stamp);
        if (m_afterRead)
            m_afterRead(file);
        if (!failure.isEmpty()) {
            qCWarning(lcService) << "not serving" << path << ":" << failure;
            return;
        }
        ContentEntry entry;
        if (contentAddressed && !file.ends_with(hash)) {
            qCWarning(lcService) << "not serving" << path
                                 << ": its bytes do not hash to its name (still being written?)";
            return;
        }
        entry.file = std::move(opened);
        entry.contentType = contentType;
        entry.cacheControl = cacheControlOf(file);
        entry.etag = '"' + (contentAddressed ? hash : stamp->tag()) + '"';
        entry.modified = static_cast<std::time_t>(stamp->modified.tv_sec);
        entry.lastModified = formatHttpDate(entry.modified);
        m_store.m_entries.insert_or_assign(std::string(file), std::move(entry));
    }

    // Opens the regular file at path and sets its stamp to that of the open file; with hash, also
    // hashes its bytes (a bounded piece at a time). An empty text on success, else the reason
    // (stamp then stays as it was when it is not known).
    static QString openFile(const QString& path, std::optional<FileStamp>& stamp,
                            std::shared_ptr<const OpenFile>& opened, std::string* hash) {
        int descriptor =
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (descriptor < 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        struct CloseUnlessKept {
            int& descriptor;
            ~CloseUnlessKept() {
                if (descriptor >= 0)
                    ::close(descriptor);
            }
        } closeUnlessKept{descriptor};
        struct stat status {};
        if (::fstat(descriptor, &status) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        if (!S_ISREG(status.st_mode))
            return QStringLiteral("not a regular file");
        stamp = FileStamp::of(status);
        const auto size = static_cast<std::uint64_t>(status.st_size);
        if (hash && !hashFile(descriptor, size, *hash))
            return QStringLiteral("the file changed while it was read");
        opened = std::make_shared<const OpenFile>(std::exchange(descriptor, -1), size);
        return QString();
    }

    // The SHA-256 of size bytes of the file as lowercase hexadecimal; false when the file turned
    // out shorter or could not be read.
    static bool hashFile(int descriptor, std::uint64_t size, std::string& hash) {
        QCryptographicHash sha256(QCryptographicHash::Sha256);
        std::vector<char> buffer(64 * 1024);
        std::uint64_t done = 0;
        while (done < size) {
            const ssize_t count =
                ::pread(descriptor, buffer.data(), buffer.size(), static_cast<off_t>(done));
            if (count > 0) {
                sha256.addData(QByteArrayView(buffer.data(), count));
                done += static_cast<std::uint64_t>(count);
            } else if (count == 0 || errno != EINTR) {
                return false;
            }
        }
        hash = sha256.result().toHex().toStdString();
        return true;
    }

    QString m_root;
    const ReadObserver& m_afterRead;
    ContentStore m_store;
    std::vector<std::pair<QString, std::optional<FileStamp>>> m_stamps;
    QStringList m_helpNames;
    QStringList m_updateNames;
};

ContentStore ContentStore::load(const QString& root, const ReadObserver& afterRead) {
    const QFileInfo rootInfo(root);
    if (!rootInfo.isDir() || !rootInfo.isReadable())
        throw std::runtime_error("the content folder \"" + root.toStdString() +
                                 "\" is not a readable folder");
    for (int attempt = 1; attempt <= kReadAttempts; ++attempt) {
        Reading reading(root, afterRead);
        reading.readAll();
        if (reading.unchanged()) {
            reading.checkPairs();
            return reading.take();
        }
        qCInfo(lcService) << "the content folder changed while it was read; reading it again";
        std::this_thread::sleep_for(kRetryPause);
    }
    throw std::runtime_error("the content folder \"" + root.toStdString() +
                             "\" kept changing over " + std::to_string(kReadAttempts) +
                             " attempts to read it");
}

const ContentEntry* ContentStore::find(std::string_view file) const {
    const auto found = m_entries.find(file);
    return found == m_entries.end() ? nullptr : &found->second;
}

} // namespace tamso::service
