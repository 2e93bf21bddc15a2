/*
 * Decides which paths an update may write. classifyUpdatePath accepts the fixed program files
 * listed by programUpdatePaths and names directly inside Data/ that isDataFileName allows, and
 * refuses everything else. isUpdateRecordPath names the Setting files that hold update state, and
 * topFolderOf gives a path's first segment.
 */
#include "update/updatepaths.h"

#include "update/programfiles.h"

namespace tamso {

namespace {

constexpr qsizetype kMaxDataFileName = 100;

// ASCII letters, digits and three marks only: no slash, backslash, colon or space, so a data name
// cannot reach another folder.
bool isNameCharacter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'.' || c == u'_' || c == u'-';
}

// Windows opens a device, not a file, under these names, with any extension and in any letter
// case ("nul", "CON.dat", "com1.tar.gz").
bool isWindowsDeviceName(const QString& name) {
    // The part before the first dot, in upper case: "com1.tar.gz" gives "COM1", which the check
    // below refuses.
    const QString base = name.section(u'.', 0, 0).toUpper();
    static const QStringList plain = {QStringLiteral("CON"), QStringLiteral("PRN"),
                                      QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (plain.contains(base))
        return true;
    // Matches COM0 to COM9 and LPT0 to LPT9; "COM10" has five characters and passes.
    return base.size() == 4 && (base.startsWith(u"COM") || base.startsWith(u"LPT")) &&
           base[3] >= u'0' && base[3] <= u'9';
}

} // namespace

const QStringList& programUpdatePaths() {
    static const QStringList paths = {clientUpdatePath(), signatureFileFor(clientUpdatePath()),
                                      QStringLiteral("Setting/Download.upd"),
                                      QStringLiteral("Setting/Download.upd.sig")};
    return paths;
}

bool isDataFileName(const QString& name) {
    // Refusing a leading dot also refuses "." and "..".
    if (name.isEmpty() || name.size() > kMaxDataFileName || name.startsWith(u'.'))
        return false;
    // Windows drops a trailing dot (or space) from a name, so the file would land elsewhere.
    if (name.endsWith(u'.') || name.endsWith(u' ') || isWindowsDeviceName(name))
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
    // "Data/x/y" is refused because a slash is not a name character, and "Data/" alone leaves an
    // empty name.
    if (path.startsWith(dataFolder) && isDataFileName(path.mid(dataFolder.size())))
        return UpdatePathKind::DataFile;
    return UpdatePathKind::Refused;
}

bool isUpdateRecordPath(const QString& path) {
    static const QStringList paths = {
        QStringLiteral("Setting/update.version"), QStringLiteral("Setting/roots"),
        QStringLiteral("Setting/keys.json"), QStringLiteral("Setting/keys.sig"),
        QStringLiteral("Setting/update.pub")};
    return paths.contains(path);
}

QString topFolderOf(const QString& path) {
    // "Data/a.bin" gives "Data"; a path with no slash is returned whole.
    return path.section(u'/', 0, 0);
}

} // namespace tamso
