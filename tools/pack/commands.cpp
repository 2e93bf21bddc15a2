#include "command.h"

namespace tamso {

const std::vector<Command>& AllCommands() {
    static const std::vector<Command> commands = {
        {"scramble",
         "IN OUT [--key K] [--raw]\n"
         "    zlib-compress IN (not with --raw), then apply the key stream (not with an "
         "empty key)",
         RunScramble},
        {"unscramble",
         "IN OUT [--key K] [--raw]\n"
         "    undo the key stream, then inflate (not with --raw)",
         RunUnscramble},
        {"names",
         "code|sector|holder CSV OUT [--key K]\n"
         "    build a reference file from a UTF-8 CSV: code rows are CodeID,code,name, the "
         "others id,name;\n"
         "    a first row whose id is not a number is a header and skipped; ids missing "
         "below the largest give zero records",
         RunNames},
        {"lookup",
         "code|sector|holder FILE INDEX... [--key K]\n"
         "    print one line per index: code<TAB>name for code, the name otherwise "
         "(empty when out of range)",
         RunLookup},
        {"json",
         "FILE [--key K] [--inflate]\n"
         "    read a JSON data file and print it as compact JSON",
         RunJson},
        {"xml2json",
         "FILE\n"
         "    read a GBK XML file and print its packed JSON form",
         RunXml2Json},
    };
    return commands;
}

} // namespace tamso
