/*
 * Packs any file into a data file. runScramble reads positional[0] whole and packs it with the
 * optional --key, compressed unless --raw is given. It then writes the result atomically to
 * positional[1].
 */
#include "arguments.h"
#include "command.h"

#include "data/atomicfile.h"
#include "data/datafile.h"
#include "data/wholefile.h"

namespace tamso {

int runScramble(const QStringList& arguments) {
    const Arguments parsed =
        parseArguments(arguments, {QStringLiteral("key")}, {QStringLiteral("raw")}, 2, 2);
    const QByteArray content = readWholeFile(parsed.positional[0]);
    const bool compress = !parsed.has(QStringLiteral("raw"));
    writeFileAtomically(parsed.positional[1], packDataFile(content, keyOption(parsed), compress));
    return 0;
}

} // namespace tamso
