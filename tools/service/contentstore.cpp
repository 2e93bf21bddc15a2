#include "contentstore.h"

#include "httpdate.h"
#include "routetable.h"
#include "servicelog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace tamso::service {

namespace {

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Names in folder (relative to root) that accept says may be served, in name order.
QStringList acceptedNames(const QString& root, std::string_view folder,
                          bool (*accept)(std::string_view)) {
    const QDir dir(QDir(root).filePath(toQString(folder)));
    QStringList names;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        const QByteArray latin = name.toUtf8();
        if (accept(std::string_view(latin.constData(), static_cast<std::size_t>(latin.size()))))
            names.append(name);
    }
    return names;
}

} // namespace

ContentStore ContentStore::load(const QString& root) {
    const QFileInfo rootInfo(root);
    if (!rootInfo.isDir() || !rootInfo.isReadable())
        throw std::runtime_error("the content folder \"" + root.toStdString() +
                                 "\" is not a readable folder");
    ContentStore store;
    for (const FixedDocument& document : fixedDocuments())
        store.add(root, document.file, document.contentType);
    for (const QString& name : acceptedNames(root, kHelpFolder, isHelpAssetName)) {
        const std::string file = std::string(kHelpFolder) + '/' + name.toStdString();
        store.add(root, file, helpAssetContentType(file));
    }
    for (const QString& name : acceptedNames(root, kUpdateFilesFolder, isUpdateFileName)) {
        const std::string file = std::string(kUpdateFilesFolder) + '/' + name.toStdString();
        store.add(root, file, kUpdateFileContentType);
    }
    return store;
}

const ContentEntry* ContentStore::find(std::string_view file) const {
    const auto found = m_entries.find(file);
    return found == m_entries.end() ? nullptr : &found->second;
}

void ContentStore::add(const QString& root, std::string_view file, std::string_view contentType) {
    const QString path = QDir(root).filePath(toQString(file));
    const QFileInfo info(path);
    if (!info.isFile()) {
        qCWarning(lcService) << "not serving" << path << ": no such file";
        return;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcService) << "not serving" << path << ":" << in.errorString();
        return;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        qCWarning(lcService) << "not serving" << path << ":" << in.errorString();
        return;
    }
    ContentEntry entry;
    entry.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    entry.contentType = contentType;
    entry.etag = '"' +
                 QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString() +
                 '"';
    entry.modified = static_cast<std::time_t>(info.lastModified().toSecsSinceEpoch());
    entry.lastModified = formatHttpDate(entry.modified);
    m_entries.insert_or_assign(std::string(file), std::move(entry));
}

} // namespace tamso::service
