#include "arguments.h"
#include "command.h"
#include "data/atomicfile.h"

#include "update/signature.h"

#include <QFileInfo>

#include <stdexcept>

namespace tamso {

namespace {

// The secret key is readable by its owner only from the moment it exists.
void writeSecretKey(const QString& fileName, const QByteArray& text) {
    writeFileAtomically(fileName, text, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

int runKeygen(const QStringList& arguments) {
    const Arguments parsed = parseArguments(arguments, {}, {}, 2, 2);
    const QString secretFile = parsed.positional[0];
    const QString publicFile = parsed.positional[1];
    if (secretFile == publicFile)
        throw UsageError("the two key files must differ");
    // Overwriting a key by mistake would lose the only way to sign for clients that trust it.
    for (const QString& fileName : {secretFile, publicFile})
        if (QFileInfo::exists(fileName))
            throw std::runtime_error("\"" + fileName.toStdString() +
                                     "\" exists; choose another name or delete it first");
    const SigningKeyPair pair = generateSigningKeyPair();
    writeSecretKey(secretFile, encodeKeyText(pair.secretKey));
    writeFileAtomically(publicFile, encodeKeyText(pair.publicKey));
    return 0;
}

} // namespace tamso
