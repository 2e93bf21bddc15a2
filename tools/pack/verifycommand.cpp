#include "arguments.h"
#include "command.h"
#include "keyfiles.h"
#include "output.h"

#include "data/datafile.h"
#include "data/wholefile.h"
#include "update/programfiles.h"
#include "update/signature.h"
#include "update/trustedkeys.h"

#include <cstdio>
#include <optional>

namespace tamso {

int runVerify(const QStringList& arguments) {
    const Arguments parsed = parseArguments(arguments, {}, {}, 2, 2);
    TrustedKeys keys;
    keys.add(readPublicKeyFile(parsed.positional[0]));
    const QString fileName = parsed.positional[1];
    const QString signatureFile = signatureFileFor(fileName);
    const std::optional<QByteArray> signature = parseSignature(readWholeFile(signatureFile));
    if (!signature)
        throw std::runtime_error("\"" + signatureFile.toStdString() +
                                 "\" does not hold a base64 Ed25519 signature");
    if (!verifyDetached(readWholeFile(fileName), *signature, keys)) {
        std::fprintf(stderr, "tamso-pack verify: %s: the signature does not verify\n",
                     qPrintable(fileName));
        return 1;
    }
    writeStdout(fileName.toUtf8() + ": signature verified\n");
    return 0;
}

} // namespace tamso
