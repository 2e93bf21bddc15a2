#include "arguments.h"
#include "channelpublisher.h"
#include "command.h"
#include "keyfiles.h"
#include "output.h"

namespace tamso {

int runManifest(const QStringList& arguments) {
    const Arguments parsed = parseArguments(arguments, {QStringLiteral("version")}, {}, 2, 2);
    std::optional<qint64> version;
    if (parsed.has(QStringLiteral("version"))) {
        bool ok = false;
        version = parsed.value(QStringLiteral("version"), QString()).toLongLong(&ok);
        if (!ok || *version < 0)
            throw UsageError("--version needs a non-negative integer");
    }
    const QByteArray secretKey = readSecretKeyFile(parsed.positional[1]);
    const UpdateManifest manifest = publishChannel(parsed.positional[0], secretKey, version);
    writeStdout("version " + QByteArray::number(manifest.version) + ", " +
                QByteArray::number(static_cast<qsizetype>(manifest.files.size())) + " files\n");
    return 0;
}

} // namespace tamso
