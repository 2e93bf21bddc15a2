#include "update/updatepaths.h"

#include "update/programfiles.h"

namespace tamso {

namespace {

constexpr qsizetype kMaxDataFileName = 100;

bool isNameCharacter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'.' || c == u'_' || c == u'-';
}

} // namespace

const QStringList& programUpdatePaths() {
    static const QStringList paths = {clientUpdatePath(), signatureFileFor(clientUpdatePath()),
                                      QStringLiteral("Setting/Download.upd"),
                                      QStringLiteral("Setting/Download.upd.sig")};
    return paths;
}

bool isDataFileName(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxDataFileName || name.startsWith(u'.'))
        return false;
    for (QChar c : name)
        if (!isNameCharacter(c))
            return false;
    return true;
}

UpdatePathKind classifyUpdatePath(const QString& path) {
    if (programUpdatePaths().contains(path))
        return UpdatePathKind::ProgramFile;
    const QString dataFolder = QStringLiteral("Data/");
    if (path.startsWith(dataFolder) && isDataFileName(path.mid(dataFolder.size())))
        return UpdatePathKind::DataFile;
    return UpdatePathKind::Refused;
}

QString topFolderOf(const QString& path) {
    return path.section(u'/', 0, 0);
}

} // namespace tamso
