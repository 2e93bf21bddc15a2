#include "arguments.h"
#include "command.h"
#include "output.h"

#include "data/jsonfile.h"

namespace tamso {

int RunJson(const QStringList& arguments) {
    const Arguments parsed =
        ParseArguments(arguments, {QStringLiteral("key")}, {QStringLiteral("inflate")}, 1, 1);
    const nlohmann::ordered_json value = ReadJsonFile(
        parsed.positional[0], parsed.has(QStringLiteral("inflate")), KeyOption(parsed));
    WriteStdout(QByteArray::fromStdString(value.dump() + '\n'));
    return 0;
}

} // namespace tamso
