#include "arguments.h"
#include "command.h"
#include "data/atomicfile.h"
#include "keyfiles.h"
#include "output.h"

#include "data/datafile.h"
#include "platform/programfiles.h"
#include "platform/signature.h"

namespace tamso {

int RunSign(const QStringList& arguments) {
    const Arguments parsed = ParseArguments(arguments, {}, {}, 2, 2);
    const QByteArray secretKey = ReadSecretKeyFile(parsed.positional[0]);
    const QString fileName = parsed.positional[1];
    const QByteArray signature = signDetached(ReadWholeFile(fileName), secretKey);
    writeFileAtomically(signatureFileFor(fileName), encodeKeyText(signature));
    return 0;
}

} // namespace tamso
