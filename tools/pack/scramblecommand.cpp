#include "arguments.h"
#include "command.h"

#include "data/atomicfile.h"
#include "data/datafile.h"

namespace tamso {

int RunScramble(const QStringList& arguments) {
    const Arguments parsed =
        ParseArguments(arguments, {QStringLiteral("key")}, {QStringLiteral("raw")}, 2, 2);
    const QByteArray content = ReadWholeFile(parsed.positional[0]);
    const bool compress = !parsed.has(QStringLiteral("raw"));
    writeFileAtomically(parsed.positional[1], PackDataFile(content, KeyOption(parsed), compress));
    return 0;
}

} // namespace tamso
