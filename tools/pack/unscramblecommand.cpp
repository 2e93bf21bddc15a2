#include "arguments.h"
#include "command.h"

#include "data/atomicfile.h"
#include "data/datafile.h"
#include "data/wholefile.h"

#include <QFileInfo>

#include <stdexcept>

namespace tamso {

int runUnscramble(const QStringList& arguments) {
    const Arguments parsed =
        parseArguments(arguments, {QStringLiteral("key")}, {QStringLiteral("raw")}, 2, 2);
    const QString& input = parsed.positional[0];
    if (!QFileInfo::exists(input))
        throw std::runtime_error("file not found: \"" + input.toStdString() + "\"");
    // The client's own steps; unlike the client, the tool reports an inflation error instead of
    // writing what was inflated before it.
    QByteArray content = readWholeFile(input);
    unscrambleStream(content, keyOption(parsed));
    if (!parsed.has(QStringLiteral("raw"))) {
        QByteArray inflated;
        if (!inflateStream(content, inflated))
            throw std::runtime_error("\"" + input.toStdString() +
                                     "\" does not inflate: damaged data or a wrong key");
        content = std::move(inflated);
    }
    writeFileAtomically(parsed.positional[1], content);
    return 0;
}

} // namespace tamso
