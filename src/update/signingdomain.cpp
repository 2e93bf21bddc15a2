/*
 * Builds the exact bytes that update-channel signatures cover and checks the words a program
 * statement may carry. signedBytes puts a domain line before the signed bytes. programStatement
 * builds the line that acts as a program's domain. buildPlatform names this build's system and
 * processor, and isStatementWord limits what a name, platform or version may contain.
 */
#include "update/signingdomain.h"

#include <QSysInfo>

namespace tamso {

QByteArray signedBytes(QByteArrayView domain, QByteArrayView bytes) {
    QByteArray message;
    // The final length is known in advance: for example, signedBytes(kRootDomain, key) is
    // "tamsolet root v1", a newline, then the 32 key bytes, 49 bytes in all.
    message.reserve(domain.size() + 1 + bytes.size());
    message.append(domain);
    message.append('\n');
    message.append(bytes);
    return message;
}

QByteArray programStatement(const QString& name, const QString& platform, const QString& version) {
    // The words are joined by single spaces, and isStatementWord allows no space, so a checked
    // name, platform and version cannot run together into another statement.
    return QByteArray(kProgramDomain) + ' ' + name.toUtf8() + ' ' + platform.toUtf8() + ' ' +
           version.toUtf8();
}

QString buildPlatform() {
#if defined(Q_OS_WIN)
    const QString system = QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    const QString system = QStringLiteral("macos");
#elif defined(Q_OS_LINUX)
    const QString system = QStringLiteral("linux");
#else
    const QString system = QStringLiteral("unix");
#endif
    // A Linux build for x86_64 gives "linux-x86_64"; the processor comes from the build, not from
    // the machine running it.
    return system + u'-' + QSysInfo::buildCpuArchitecture();
}

bool isStatementWord(const QString& word) {
    if (word.isEmpty() || word.size() > 64)
        return false;
    // The ranges are compared per character, so non-ASCII letters are refused even though Unicode
    // calls them letters.
    for (QChar c : word) {
        const bool allowed = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                             (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-' ||
                             c == u'+';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace tamso
