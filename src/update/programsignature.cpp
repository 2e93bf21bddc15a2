/*
 * Parses, writes, signs and verifies the two-line program signature file. Signing and verifying
 * both run over signedBytes of the statement from statementOf and the program's bytes, so a
 * signature covers name, platform, version and content together. The parser accepts only the exact
 * text programSignatureText writes.
 */
#include "update/programsignature.h"

#include "update/signature.h"
#include "update/signingdomain.h"
#include "update/trustedkeys.h"

namespace tamso {

namespace {

QByteArray statementOf(const ProgramSignature& signature) {
    return programStatement(signature.name, signature.platform, signature.version);
}

} // namespace

std::optional<ProgramSignature> parseProgramSignature(QByteArrayView text) {
    if (text.size() > kMaxProgramSignatureSize || !text.endsWith('\n'))
        return std::nullopt;
    // Dropping the one final newline leaves exactly two lines for a well-formed file; a blank line
    // or a second trailing newline makes three and is refused. The trimmed check also refuses
    // spaces or a carriage return around the base64.
    const QList<QByteArray> lines = text.chopped(1).toByteArray().split('\n');
    if (lines.size() != 2 || lines[1].trimmed() != lines[1])
        return std::nullopt;
    const QList<QByteArray> words = lines[0].split(' ');
    // "tamsolet", "program", "v1", then name, platform and version.
    if (words.size() != 6 || words.mid(0, 3).join(' ') != kProgramDomain)
        return std::nullopt;
    // The words are taken as Latin-1 and only then checked by isStatementWord.
    ProgramSignature parsed{QString::fromLatin1(words[3]), QString::fromLatin1(words[4]),
                            QString::fromLatin1(words[5]), QByteArray()};
    if (!isStatementWord(parsed.name) || !isStatementWord(parsed.platform) ||
        !isStatementWord(parsed.version))
        return std::nullopt;
    const std::optional<QByteArray> signature = parseSignature(lines[1]);
    if (!signature)
        return std::nullopt;
    parsed.signature = *signature;
    return parsed;
}

QByteArray programSignatureText(const ProgramSignature& signature) {
    return statementOf(signature) + '\n' + signature.signature.toBase64() + '\n';
}

ProgramSignature signProgram(QByteArrayView program, const QString& name, const QString& platform,
                             const QString& version, const QByteArray& secretKey) {
    ProgramSignature signature{name, platform, version, QByteArray()};
    signature.signature = signDetached(signedBytes(statementOf(signature), program), secretKey);
    return signature;
}

bool verifyProgram(QByteArrayView program, const ProgramSignature& signature, const QString& name,
                   const QString& platform, const TrustedKeys& releaseKeys) {
    // A signature made for another file name or platform is refused before any key is tried, even
    // if it would verify.
    if (signature.name != name || signature.platform != platform)
        return false;
    return verifyDetached(signedBytes(statementOf(signature), program), signature.signature,
                          releaseKeys);
}

} // namespace tamso
