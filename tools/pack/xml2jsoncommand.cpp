/*
 * Decodes a GBK-encoded XML file, converts it to JSON and writes the result to standard output
 * followed by a newline.
 */
#include "arguments.h"
#include "command.h"
#include "output.h"

#include "data/datafile.h"
#include "data/textcodec.h"
#include "data/wholefile.h"
#include "data/xmltojson.h"

namespace tamso {

int runXml2Json(const QStringList& arguments) {
    const Arguments parsed = parseArguments(arguments, {}, {}, 1, 1);
    const QString xml = decodeGbk(readWholeFile(parsed.positional[0]));
    writeStdout(QByteArray::fromStdString(xmlToJson(xml).dump() + '\n'));
    return 0;
}

} // namespace tamso
