/*
 * Checks one file's signature against a single public key, returning 0 when it verifies and 1 when
 * it does not. A manifest.json or keys.json is a channel document, whose detached signature is
 * checked over its bytes bound to that document's domain. Any other file is a program file, whose
 * signature record also carries its name, platform and version. A signature file that cannot be
 * parsed throws instead of returning 1.
 */
#include "arguments.h"
#include "command.h"
#include "keyfiles.h"
#include "output.h"

#include "data/datafile.h"
#include "data/wholefile.h"
#include "update/programfiles.h"
#include "update/programsignature.h"
#include "update/signature.h"
#include "update/signingdomain.h"
#include "update/trustedkeys.h"

#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace tamso {

namespace {

// The domain of a channel document, by its published name; empty for a program file.
QByteArray documentDomain(const QString& fileName) {
    // Only the base name decides, so the document may sit in any directory.
    const QString name = QFileInfo(fileName).fileName();
    if (name == u"manifest.json")
        return kManifestDomain;
    if (name == u"keys.json")
        return kKeyListDomain;
    return {};
}

// The signature file beside a channel document: manifest.json -> manifest.sig.
QString documentSignatureFile(const QString& fileName) {
    // Drops the four characters "json" and appends "sig", so "keys.json" becomes "keys.sig"; it is
    // only called for names documentDomain recognised.
    return fileName.chopped(4) + QStringLiteral("sig");
}

} // namespace

// Checks the signature of a program file (FILE.sig), of a manifest.json (manifest.sig) or of a
// keys.json (keys.sig) under one public key.
int runVerify(const QStringList& arguments) {
    const Arguments parsed = parseArguments(arguments, {}, {}, 2, 2);
    TrustedKeys keys;
    keys.add(readPublicKeyFile(parsed.positional[0]));
    const QString fileName = parsed.positional[1];
    const QByteArray bytes = readWholeFile(fileName);
    const QByteArray domain = documentDomain(fileName);
    bool verified = false;
    QByteArray what;
    if (!domain.isEmpty()) {
        const QString signatureFile = documentSignatureFile(fileName);
        const std::optional<QByteArray> signature =
            parseSignature(readWholeFile(signatureFile, kMaxKeyTextSize));
        if (!signature)
            throw std::runtime_error("\"" + signatureFile.toStdString() +
                                     "\" does not hold a base64 Ed25519 signature");
        verified = verifyDetached(signedBytes(domain, bytes), *signature, keys);
        what = domain;
    } else {
        const QString signatureFile = signatureFileFor(fileName);
        const std::optional<ProgramSignature> signature =
            parseProgramSignature(readWholeFile(signatureFile, kMaxProgramSignatureSize));
        if (!signature)
            throw std::runtime_error("\"" + signatureFile.toStdString() +
                                     "\" is not a program signature (tamso-pack sign)");
        // The signed name must equal the file's own name, so a valid signature beside a renamed or
        // different file does not verify.
        verified = signature->name == QFileInfo(fileName).fileName() &&
                   verifyProgram(bytes, *signature, signature->name, signature->platform, keys);
        // What the success line names: the domain for a document, the signed statement for a
        // program.
        what = programStatement(signature->name, signature->platform, signature->version);
    }
    if (!verified) {
        std::fprintf(stderr, "tamso-pack verify: %s: the signature does not verify\n",
                     qPrintable(fileName));
        return 1;
    }
    writeStdout(fileName.toUtf8() + ": signature verified (" + what + ")\n");
    return 0;
}

} // namespace tamso
