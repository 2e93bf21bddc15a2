/*
 * Creates a passphrase-encrypted secret key file and its public key file, from a fresh key pair
 * or, with --from, from an existing secret key file. Both names are checked before any passphrase
 * is asked for or any key is made, so a refused run prompts for nothing. The secret file is
 * written before the public one.
 */
#include "arguments.h"
#include "command.h"
#include "keyfiles.h"
#include "passphrase.h"

#include "data/atomicfile.h"
#include "update/signature.h"

#include <QFileInfo>

#include <stdexcept>

namespace tamso {

int runKeygen(const QStringList& arguments) {
    const Arguments parsed = parseArguments(
        arguments, {QStringLiteral("passphrase-file"), QStringLiteral("from")}, {}, 2, 2);
    const QString secretFile = parsed.positional[0];
    const QString publicFile = parsed.positional[1];
    // With a single name, the public key written second would replace the sealed secret key.
    if (secretFile == publicFile)
        throw UsageError("the two key files must differ");
    for (const QString& fileName : {secretFile, publicFile})
        if (QFileInfo::exists(fileName))
            throw std::runtime_error("\"" + fileName.toStdString() +
                                     "\" exists; choose another name or delete it first");
    const PassphraseSource passphrases(parsed);
    protectKeyMemory();
    // --from seals a key made before key files were encrypted, so clients that trust it keep
    // their trust.
    SecretKey secretKey;
    if (parsed.has(QStringLiteral("from"))) {
        secretKey = readSecretKeyFile(parsed.value(QStringLiteral("from"), QString()), passphrases);
    } else {
        SigningKeyPair pair = generateSigningKeyPair();
        secretKey = SecretKey::adopt(pair.secretKey);
    }
    // passphraseFor's result is handed to writeSecretKeyFile by value and wiped there once used.
    writeSecretKeyFile(secretFile, secretKey.bytes(), passphrases.passphraseFor(secretFile, true));
    // The public key is derived from the secret bytes, so it matches both a fresh key and a key
    // loaded with --from.
    writeFileAtomically(publicFile, encodeKeyText(publicKeyOf(secretKey.bytes())));
    return 0;
}

} // namespace tamso
