#include "arguments.h"
#include "command.h"
#include "data/atomicfile.h"
#include "keyfiles.h"

#include "data/datafile.h"
#include "data/wholefile.h"
#include "update/programfiles.h"
#include "update/signature.h"

namespace tamso {

int runSign(const QStringList& arguments) {
    const Arguments parsed = parseArguments(arguments, {}, {}, 2, 2);
    const QByteArray secretKey = readSecretKeyFile(parsed.positional[0]);
    const QString fileName = parsed.positional[1];
    const QByteArray signature = signDetached(readWholeFile(fileName), secretKey);
    writeFileAtomically(signatureFileFor(fileName), encodeKeyText(signature));
    return 0;
}

} // namespace tamso
