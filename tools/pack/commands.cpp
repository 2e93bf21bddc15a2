/*
 * Holds the table of every tamso-pack command. Each entry pairs a command name with its usage text
 * and the function that runs it, and the entry order is the order in which the usage lists the
 * commands. The first line of a usage text is the argument synopsis; the lines after each newline,
 * indented by four spaces, are the help shown beneath it. Adjacent string literals join into one
 * string, so a long help line can be split across source lines without changing the text.
 */
#include "command.h"

namespace tamso {

// The table is a function-local static, built on the first call and kept for the rest of the run.
// C++ makes that first initialisation happen once even when several threads call at the same time,
// and later calls only return it.
const std::vector<Command>& allCommands() {
    // A new command needs a run function declared in command.h and an entry here; that function
    // gets only the arguments after the command's name. Where the entry goes decides where the
    // usage lists it. Each help text continues with "\n    " between lines and has no trailing
    // newline, so its last line ends without one. Any change to a command's options here must
    // match the lists its run function passes to parseArguments, or the usage will show options
    // that are refused.
    static const std::vector<Command> commands = {
        {"scramble",
         "IN OUT [--key K] [--raw]\n"
         "    zlib-compress IN (not with --raw), then apply the key stream (not with an "
         "empty key)",
         runScramble},
        {"unscramble",
         "IN OUT [--key K] [--raw]\n"
         "    undo the key stream, then inflate (not with --raw)",
         runUnscramble},
        {"names",
         "code|sector|holder CSV OUT [--key K]\n"
         "    build a reference file from a UTF-8 CSV: code rows are CodeID,code,name, the "
         "others id,name;\n"
         "    a first row whose id is not a number is a header and skipped; ids missing "
         "below the largest give zero records",
         runNames},
        {"lookup",
         "code|sector|holder FILE INDEX... [--key K]\n"
         "    print one line per index: code<TAB>name for code, the name otherwise "
         "(empty when out of range)",
         runLookup},
        {"json",
         "FILE [--key K] [--inflate]\n"
         "    read a JSON data file and print it as compact JSON",
         runJson},
        {"xml2json",
         "FILE\n"
         "    read a GBK XML file and print its packed JSON form",
         runXml2Json},
        {"table",
         "CSV OUT --name TABLE [--index COLUMN]...\n"
         "    build a table file from a UTF-8 CSV with a header row; a header cell name:int, "
         "name:real or\n"
         "    name:text fixes the column's type, otherwise it is taken from the values",
         runTable},
        {"query",
         "DIR SQL\n"
         "    load every *.mem file of DIR and print the result of SQL, tab-separated",
         runQuery},
        {"analyze",
         "RAW DATA [--as-of YYYYMMDD] [--key K] [--follow-cost K]\n"
         "    compute the reference files and the table files from the raw files of RAW "
         "(stocks.csv,\n"
         "    prices.csv, bonus.csv, index.csv, holders.csv; see docs/analysis.md) into DATA, "
         "all or\n"
         "    nothing; the as-of date defaults to the latest announcement, the follower "
         "backtest's\n"
         "    cost per traded value to 0.001",
         runAnalyze},
        {"demo",
         "DIR [--funds N] [--stocks N] [--years N] [--seed S] [--raw RAWDIR] [--key K]\n"
         "    [--service CONTENT [--flow-items N] [--update-key ROOT [--passphrase-file F]]]\n"
         "    simulate a market of N private-fund managers and N stocks over N years (default "
         "300, 3000, 4),\n"
         "    write its raw files (into RAWDIR when given) and analyse them into DIR: reference "
         "files,\n"
         "    the eight table files and the two history tables;\n"
         "    with --service also the content folder of tamso-service: passport and help pages "
         "and the\n"
         "    money-flow lists of the same stocks (N largest inflows per stock list, default "
         "600);\n"
         "    with --update-key also CONTENT/update: DIR's data files as the update channel, a "
         "keys.json\n"
         "    signed by the root key ROOT and a manifest signed by the demo's release key "
         "release.key\n"
         "    beside ROOT (made on the first run), one version more each time",
         runDemo},
        {"keygen",
         "PRIVATE PUBLIC [--passphrase-file F] [--from OLD]\n"
         "    make a signing key pair (root or release key): PRIVATE encrypted with a passphrase "
         "(owner-\n"
         "    only) and PUBLIC, one base64 line; --from seals the key of an older unencrypted "
         "key file",
         runKeygen},
        {"rotate",
         "DIR ROOT --release PUB[,PUB...] [--expires DAYS] [--keys-expires DAYS] "
         "[--new-root NEWROOT]\n"
         "    [--passphrase-file F]\n"
         "    publish DIR/update/keys.json naming the release keys PUB (valid DAYS, default "
         "365), signed\n"
         "    by the root key ROOT; the list itself is valid --keys-expires DAYS (default 90); "
         "--new-root\n"
         "    moves the channel to the root key NEWROOT (DIR/update/roots)",
         runRotate},
        {"sign",
         "PRIVATE FILE --version V [--platform P] [--passphrase-file F]\n"
         "    sign program update FILE (tamso.upd, Download.upd) with a release key as version "
         "V for\n"
         "    platform P (default this one's) into FILE.sig",
         runSign},
        {"verify",
         "PUBLIC FILE\n"
         "    check the signature of FILE (program file: FILE.sig; manifest.json, keys.json: "
         "the .sig\n"
         "    beside it) under PUBLIC: exit 0 when it verifies, 1 when it does not",
         runVerify},
        {"manifest",
         "DIR PRIVATE [--version N] [--expires DAYS] [--passphrase-file F]\n"
         "    publish DIR/source (Data/..., Setting/tamso.upd and Download.upd with their .sig) "
         "as the\n"
         "    update channel in DIR/update: files/<sha256>, manifest.json, manifest.sig, signed "
         "by the\n"
         "    release key PRIVATE and valid DAYS (default 30); the version defaults to one more "
         "than the\n"
         "    published one",
         runManifest},
        {"moneyflow",
         "BASE KIND PERIOD MARKET [--data DIR]\n"
         "    fetch money-flow list KIND (1 stocks, 2 industries) over PERIOD days (0, 1, 5, 10, "
         "20) from\n"
         "    the service at BASE, keep its copy in DIR (default Data); for stocks print the "
         "update time,\n"
         "    the header and the rows of MARKET (1 Shanghai, 2 Shenzhen), tab-separated",
         runMoneyFlow},
    };
    // Callers get a reference to the one shared vector, valid for the whole run, so no copy is
    // made per call.
    return commands;
}

} // namespace tamso
