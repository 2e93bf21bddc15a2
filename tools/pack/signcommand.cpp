/*
 * Signs a program update file and writes its signature beside it. runSign checks that the version,
 * the platform and the file's base name are each a statement word; the platform defaults to the
 * build's platform. It then reads the secret key with its passphrase and signs the file's content
 * together with those three values. The signature text goes to the file that signatureFileFor
 * names.
 */
#include "arguments.h"
#include "command.h"
#include "keyfiles.h"
#include "passphrase.h"

#include "data/atomicfile.h"
#include "data/wholefile.h"
#include "update/programfiles.h"
#include "update/programsignature.h"
#include "update/signingdomain.h"

#include <QFileInfo>

namespace tamso {

// Signs a program update file (tamso.upd, Download.upd) with a release key, as that name for one
// platform and version.
int runSign(const QStringList& arguments) {
    const Arguments parsed = parseArguments(
        arguments,
        {QStringLiteral("version"), QStringLiteral("platform"), QStringLiteral("passphrase-file")},
        {}, 2, 2);
    const QString fileName = parsed.positional[1];
    // Only the base name, without its folder, goes into the signature.
    const QString name = QFileInfo(fileName).fileName();
    const QString platform = parsed.value(QStringLiteral("platform"), buildPlatform());
    const QString version = parsed.value(QStringLiteral("version"), QString());
    if (!isStatementWord(version))
        throw UsageError("--version needs the program's version (letters, digits, . _ - +)");
    if (!isStatementWord(platform))
        throw UsageError("--platform needs a name such as linux-x86_64 (letters, digits, . _ - +)");
    if (!isStatementWord(name))
        throw UsageError("the program file's name may hold only letters, digits, . _ - +");
    const SecretKey secretKey = readSecretKeyFile(parsed.positional[0], PassphraseSource(parsed));
    const ProgramSignature signature =
        signProgram(readWholeFile(fileName), name, platform, version, secretKey.bytes());
    writeFileAtomically(signatureFileFor(fileName), programSignatureText(signature));
    return 0;
}

} // namespace tamso
