/*
 * Prints a data file as compact single-line JSON, with keys in file order, passing the --inflate
 * flag and the --key option to readJsonFile.
 */
#include "arguments.h"
#include "command.h"
#include "output.h"

#include "data/jsonfile.h"

namespace tamso {

int runJson(const QStringList& arguments) {
    const Arguments parsed =
        parseArguments(arguments, {QStringLiteral("key")}, {QStringLiteral("inflate")}, 1, 1);
    const nlohmann::ordered_json value = readJsonFile(
        parsed.positional[0], parsed.has(QStringLiteral("inflate")), keyOption(parsed));
    writeStdout(QByteArray::fromStdString(value.dump() + '\n'));
    return 0;
}

} // namespace tamso
