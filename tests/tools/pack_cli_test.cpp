// Runs the built tamso-pack on temporary files.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "packprocess.h"

#include <gtest/gtest.h>

#include <zlib.h>

using tamso::test::fileBytes;
using tamso::test::putFile;

namespace {

// The key most keyed runs here pass. Its first character 'A' is what the --raw check below
// expects, because both byte 0 and byte 64 use key index 0.
const QString kKey = QStringLiteral("Abcdefghijklmnop");

// A data file made without the tool: zlib's own compress, then the key stream written out here.
QByteArray handMadeDataFile(const QByteArray& content, const QString& key) {
    // compressBound gives the largest output compress2 can produce for this input, so the buffer
    // is allocated at that bound first. Level 1 asks zlib for its fastest setting, so the tool has
    // to read whatever level a foreign writer chose.
    uLongf length = compressBound(static_cast<uLong>(content.size()));
    QByteArray bytes(static_cast<qsizetype>(length), '\0');
    compress2(reinterpret_cast<Bytef*>(bytes.data()), &length,
              reinterpret_cast<const Bytef*>(content.constData()),
              static_cast<uLong>(content.size()), 1);
    // compress2 wrote the real compressed length back into length, so the buffer is cut to it
    // before the key stream runs over exactly those bytes.
    bytes.resize(static_cast<qsizetype>(length));
    // Only bytes 0, 4, 8 and so on are XORed, with key character (i / 4) modulo the key length.
    // For example, byte 68 gives 68 / 4 = 17 and 17 % 16 = 1, so it uses key[1]. The other bytes
    // stay as zlib wrote them.
    for (qsizetype i = 0; i < bytes.size(); i += 4)
        bytes[i] = static_cast<char>(bytes[i] ^ key[(i / 4) % key.size()].toLatin1());
    return bytes;
}

// Each test gets a fresh temporary directory, and path() joins a file name onto it, so files from
// one test never reach another and all vanish with the fixture.
class PackCli : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(PackCli, ScrambleAndUnscrambleRoundTrip) {
    // Five thousand numbered lines make an input long enough that both the compressed stream and
    // the key stream cover many bytes.
    QByteArray content;
    for (int i = 0; i < 5000; ++i)
        content += "row " + QByteArray::number(i) + "\n";
    putFile(path(QStringLiteral("in.txt")), content);

    // Four option sets, each passed to both commands: the key as a separate argument, no options
    // at all, the --key=value form together with --raw, and an empty key. Every set must change
    // the bytes on scramble and restore them exactly on unscramble.
    const QList<QStringList> options = {{QStringLiteral("--key"), kKey},
                                        {},
                                        {QStringLiteral("--key=") + kKey, QStringLiteral("--raw")},
                                        {QStringLiteral("--key"), QString()}};
    for (const QStringList& option : options) {
        // Labels any failure inside the loop with the option set in use; the empty set shows as an
        // empty label.
        SCOPED_TRACE(option.join(u' ').toStdString());
        const PackRun scrambled =
            pack(QStringList{QStringLiteral("scramble"), path(QStringLiteral("in.txt")),
                             path(QStringLiteral("s.dat"))} +
                 option);
        // ASSERT stops the test at the first failing run and prints the tool's stderr, so the
        // later unscramble never reads a stale s.dat.
        ASSERT_EQ(scrambled.exitCode, 0) << scrambled.err.toStdString();
        // The test requires a changed file for every option set, including the one with no key and
        // the one with an empty key.
        EXPECT_NE(fileBytes(path(QStringLiteral("s.dat"))), content);
        const PackRun back =
            pack(QStringList{QStringLiteral("unscramble"), path(QStringLiteral("s.dat")),
                             path(QStringLiteral("back.txt"))} +
                 option);
        ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
        EXPECT_EQ(fileBytes(path(QStringLiteral("back.txt"))), content);
    }
    // --raw with a key only applies the key stream to the bytes.
    pack({QStringLiteral("scramble"), path(QStringLiteral("in.txt")), path(QStringLiteral("r.dat")),
          QStringLiteral("--key"), kKey, QStringLiteral("--raw")});
    // The result of the keyed --raw run is inspected directly, without going back through
    // unscramble.
    const QByteArray raw = fileBytes(path(QStringLiteral("r.dat")));
    // The output keeps the input's length, so no compression takes part when --raw is given.
    ASSERT_EQ(raw.size(), content.size());
    // Byte 0 uses key[0 / 4 % 16] = 'A'. Byte 64 gives 64 / 4 = 16 and 16 % 16 = 0, so it wraps
    // back to 'A' as well.
    EXPECT_EQ(raw[0], static_cast<char>(content[0] ^ 'A'));
    EXPECT_EQ(raw[64], static_cast<char>(content[64] ^ 'A'));
    // Bytes 1 to 3 are not multiples of four, so the key stream leaves them exactly as in the
    // input.
    EXPECT_EQ(raw.mid(1, 3), content.mid(1, 3));
}

TEST_F(PackCli, ReadsAFileItDidNotWrite) {
    const QByteArray json = "{\"name\":\"x\",\"list\":[1,2,3]}";
    // The input comes from handMadeDataFile and not from the tool, so unscramble has to accept
    // plain zlib output with the every-fourth-byte key stream.
    putFile(path(QStringLiteral("hand.dat")), handMadeDataFile(json, kKey));
    const PackRun back = pack({QStringLiteral("unscramble"), path(QStringLiteral("hand.dat")),
                               path(QStringLiteral("out.json")), QStringLiteral("--key"), kKey});
    ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
    EXPECT_EQ(fileBytes(path(QStringLiteral("out.json"))), json);

    // The json command reads the same scrambled file with --inflate and must print the document
    // followed by exactly one newline.
    const PackRun printed = pack({QStringLiteral("json"), path(QStringLiteral("hand.dat")),
                                  QStringLiteral("--key"), kKey, QStringLiteral("--inflate")});
    EXPECT_EQ(printed.exitCode, 0);
    EXPECT_EQ(printed.out, json + "\n");
}

TEST_F(PackCli, NamesAndLookup) {
    // The CSV has a header row starting with CodeID, CRLF and LF line ends, a blank line, a quoted
    // name, a quoted code holding a comma and a doubled quote inside a name. Its ids are 0, 2 and
    // 3, so id 1 is never defined.
    putFile(path(QStringLiteral("code.csv")), "CodeID,code,name\r\n0,600000,浦发银行\r\n2,000001,"
                                              "\"平安\"\r\n\r\n3,\"0000,2\",\"a\"\"b\"\n");
    const PackRun built =
        pack({QStringLiteral("names"), QStringLiteral("code"), path(QStringLiteral("code.csv")),
              path(QStringLiteral("code.dat")), QStringLiteral("--key"), kKey});
    ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();
    // Ids 1, 4 and -1 have no record: 1 was skipped, 4 is past the last id and -1 is negative.
    // Each of them prints a line holding only the tab.
    const PackRun codes =
        pack({QStringLiteral("lookup"), QStringLiteral("code"), path(QStringLiteral("code.dat")),
              QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
              QStringLiteral("4"), QStringLiteral("-1"), QStringLiteral("--key"), kKey});
    ASSERT_EQ(codes.exitCode, 0) << codes.err.toStdString();
    // A found record prints code, tab, name. The surrounding quotes are gone, and the doubled
    // quote has become a single one.
    EXPECT_EQ(QString::fromUtf8(codes.out),
              QStringLiteral("600000\t浦发银行\n\t\n000001\t平安\n0000,2\ta\"b\n\t\n\t\n"));

    // The holder file has no header row, and its second name holds a comma inside quotes.
    putFile(path(QStringLiteral("holder.csv")), "0,某某私募基金\n1,\"Fund, Ltd\"\n");
    ASSERT_EQ(
        pack({QStringLiteral("names"), QStringLiteral("holder"), path(QStringLiteral("holder.csv")),
              path(QStringLiteral("gdname.dat")), QStringLiteral("--key"), kKey})
            .exitCode,
        0);
    // The ids are asked in the order 1, 0, 2, so the output follows argument order. Holder lines
    // carry only the name, with no tab, and id 2 is past the end, so it prints an empty line.
    const PackRun holders =
        pack({QStringLiteral("lookup"), QStringLiteral("holder"),
              path(QStringLiteral("gdname.dat")), QStringLiteral("1"), QStringLiteral("0"),
              QStringLiteral("2"), QStringLiteral("--key"), kKey});
    EXPECT_EQ(holders.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(holders.out), QStringLiteral("Fund, Ltd\n某某私募基金\n\n"));
    // The sector file is 50-byte records: a holder file read as sectors shows other boundaries.
    const PackRun sectors = pack({QStringLiteral("lookup"), QStringLiteral("sector"),
                                  path(QStringLiteral("gdname.dat")), QStringLiteral("0"),
                                  QStringLiteral("4"), QStringLiteral("--key"), kKey});
    // Sector ids count in 50-byte records, so id 0 reads from byte 0 and shows the first holder
    // name, while id 4 starts at byte 200 and prints an empty line here.
    EXPECT_EQ(QString::fromUtf8(sectors.out), QStringLiteral("某某私募基金\n\n"));
}

TEST_F(PackCli, RejectedNamesNameTheLineAndWriteNothing) {
    // Each case is the kind of names file, a CSV with one defect, and the line number the error
    // message has to name.
    struct Case {
        const char* kind;
        QByteArray csv;
        const char* line;
    };
    const Case cases[] = {
        {"code", "0,600000,浦发银行\n1,600001,浦发银行A\n", "line 2"},
        {"code", "0,6000001,x\n", "line 1"},
        {"sector", "id,name\n0,a\n0,b\n", "line 3"},
        {"sector", "0,\xF0\x9F\x98\x80\n", "line 1"},
        {"holder", "0,a\n1,\"open\n", "line 2"},
        {"holder", "0,a,b\n", "line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv.toStdString());
        putFile(path(QStringLiteral("bad.csv")), c.csv);
        const PackRun run =
            pack({QStringLiteral("names"), QLatin1String(c.kind), path(QStringLiteral("bad.csv")),
                  path(QStringLiteral("bad.dat"))});
        // A rejected file gives exit code 1, exactly one line of stderr naming the line, and no
        // bad.dat, so a half-built output never appears.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.line)) << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1);
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("bad.dat"))));
    }
}

TEST_F(PackCli, JsonAndXml) {
    // Only the leading JSON value is printed and the trailing text is dropped. The keys keep their
    // document order, z before a, rather than being sorted.
    putFile(path(QStringLiteral("plain.json")), "{\"z\":1,\"a\":[true]} tail");
    const PackRun json = pack({QStringLiteral("json"), path(QStringLiteral("plain.json")),
                               QStringLiteral("--key"), QString()});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(json.out, "{\"z\":1,\"a\":[true]}\n");
    // A missing input is not a failure for json: it prints an empty object and exits 0, unlike
    // xml2json, which exits 1 below.
    const PackRun missing = pack({QStringLiteral("json"), path(QStringLiteral("none.json"))});
    EXPECT_EQ(missing.exitCode, 0);
    EXPECT_EQ(missing.out, "{}\n");

    // 浦发 in GBK inside a GBK document.
    putFile(path(QStringLiteral("doc.xml")),
            "<?xml version=\"1.0\" encoding=\"gbk\"?><root><item><n>\xC6\xD6\xB7\xA2</n></item>"
            "<item exchange=\"2\"/><zz>1</zz></root>");
    // In the expected output the root element is dropped, the repeated item elements become one
    // array, an attribute becomes a key with a string value and element text becomes a string. The
    // GBK name is printed as UTF-8.
    const PackRun xml = pack({QStringLiteral("xml2json"), path(QStringLiteral("doc.xml"))});
    EXPECT_EQ(xml.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(xml.out),
              QStringLiteral("{\"item\":[{\"n\":\"浦发\"},{\"exchange\":\"2\"}],\"zz\":\"1\"}\n"));
}

TEST_F(PackCli, DeepDocumentsPrintAsEmptyObjects) {
    // 50,000 levels: the readers refuse them, so nothing deep reaches the printer.
    constexpr int kLevels = 50000;
    // The three inputs are 50,000 nested arrays, 50,000 nested objects and 50,000 nested XML
    // elements. Each must end with exit 0 and an empty object, not a crash or an error.
    putFile(path(QStringLiteral("deep.json")), QByteArray(kLevels, '[') + QByteArray(kLevels, ']'));
    putFile(path(QStringLiteral("deepobject.json")),
            QByteArray("{\"a\":").repeated(kLevels) + "1" + QByteArray(kLevels, '}'));
    putFile(path(QStringLiteral("deep.xml")),
            QByteArray("<a>").repeated(kLevels) + QByteArray("</a>").repeated(kLevels));
    const QList<QStringList> runs = {
        {QStringLiteral("json"), path(QStringLiteral("deep.json")), QStringLiteral("--key"),
         QString()},
        {QStringLiteral("json"), path(QStringLiteral("deepobject.json")), QStringLiteral("--key"),
         QString()},
        {QStringLiteral("xml2json"), path(QStringLiteral("deep.xml"))},
    };
    for (const QStringList& arguments : runs) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const PackRun run = pack(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, "{}\n");
    }
}

TEST_F(PackCli, UsageErrorsExitWithTwo) {
    // Each list is malformed in one way: no command, an unknown command, one path or three paths
    // for scramble, --inflate on unscramble, --key with no value, an unknown names kind, and a
    // non-numeric lookup id.
    const QList<QStringList> wrong = {
        {},
        {QStringLiteral("shuffle")},
        {QStringLiteral("scramble"), QStringLiteral("only-one")},
        {QStringLiteral("scramble"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
        {QStringLiteral("unscramble"), QStringLiteral("a"), QStringLiteral("b"),
         QStringLiteral("--inflate")},
        {QStringLiteral("json"), QStringLiteral("a"), QStringLiteral("--key")},
        {QStringLiteral("names"), QStringLiteral("stock"), QStringLiteral("a.csv"),
         QStringLiteral("b")},
        {QStringLiteral("lookup"), QStringLiteral("code"), QStringLiteral("f"),
         QStringLiteral("one")},
    };
    for (const QStringList& arguments : wrong) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const PackRun run = pack(arguments);
        // Usage errors use exit code 2, which keeps them apart from the runtime failures that exit
        // with 1, and they print the usage text on stderr.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains("usage: tamso-pack")) << run.err.toStdString();
    }
    // --help is not an error: it exits 0 and writes the usage to stdout, which lists the xml2json
    // command.
    const PackRun help = pack({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("xml2json"));
}

TEST_F(PackCli, FailuresExitWithOneAndLeaveNoOutput) {
    // A real scrambled s.dat is made first, so the wrong-key case fails while inflating and not
    // while opening the file.
    putFile(path(QStringLiteral("in.txt")), QByteArray(10000, 'x'));
    pack({QStringLiteral("scramble"), path(QStringLiteral("in.txt")), path(QStringLiteral("s.dat")),
          QStringLiteral("--key"), kKey});
    putFile(path(QStringLiteral("existing.txt")), "untouched");

    // The failure causes are missing inputs, a key that differs only in its first character, an
    // output folder that does not exist, and a missing lookup file or XML file.
    const QList<QStringList> failing = {
        {QStringLiteral("scramble"), path(QStringLiteral("missing.txt")),
         path(QStringLiteral("out.dat"))},
        {QStringLiteral("unscramble"), path(QStringLiteral("missing.dat")),
         path(QStringLiteral("out.dat"))},
        // Wrong key: nothing inflates.
        {QStringLiteral("unscramble"), path(QStringLiteral("s.dat")),
         path(QStringLiteral("out.dat")), QStringLiteral("--key"),
         QStringLiteral("Zbcdefghijklmnop")},
        {QStringLiteral("scramble"), path(QStringLiteral("in.txt")),
         path(QStringLiteral("no/such/dir/out.dat"))},
        {QStringLiteral("lookup"), QStringLiteral("code"), path(QStringLiteral("missing.dat")),
         QStringLiteral("0")},
        {QStringLiteral("xml2json"), path(QStringLiteral("missing.xml"))},
    };
    for (const QStringList& arguments : failing) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const PackRun run = pack(arguments);
        EXPECT_EQ(run.exitCode, 1);
        // Every failure writes exactly one stderr line and nothing to stdout, and none of them
        // creates out.dat.
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.dat"))));
    }
    // A failed run leaves an existing output file as it was.
    const PackRun wrongKey = pack({QStringLiteral("unscramble"), path(QStringLiteral("s.dat")),
                                   path(QStringLiteral("existing.txt")), QStringLiteral("--key"),
                                   QStringLiteral("Zbcdefghijklmnop")});
    EXPECT_EQ(wrongKey.exitCode, 1);
    EXPECT_EQ(fileBytes(path(QStringLiteral("existing.txt"))), "untouched");
    // The folder must hold only in.txt, s.dat and existing.txt, so a leftover temporary file from
    // any failed run would make the count four.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 3); // no temporary left behind
}
