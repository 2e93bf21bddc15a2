#include "arguments.h"
#include "command.h"
#include "output.h"

#include "data/datafile.h"
#include "data/textcodec.h"
#include "data/xmltojson.h"

namespace tamso {

int RunXml2Json(const QStringList& arguments) {
    const Arguments parsed = ParseArguments(arguments, {}, {}, 1, 1);
    const QString xml = decodeGbk(ReadWholeFile(parsed.positional[0]));
    WriteStdout(QByteArray::fromStdString(XmlToJson(xml).dump() + '\n'));
    return 0;
}

} // namespace tamso
