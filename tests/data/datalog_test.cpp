/*
 * Checks that each data reader which gives up and returns empty data leaves a warning in the
 * tamso.data log category, with text naming the file or the place it failed on. Each case gets its
 * input from a file in a temporary folder, runs one reader inside its own LogCapture, and looks
 * for the expected text.
 */
#include "data/datafile.h"
#include "data/jsonfile.h"
#include "data/xmltojson.h"

#include "../logcapture.h"
#include "testfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace tamso;
using namespace tamso::test;

namespace {

// Every reader that falls back to empty data says so in the log, naming what it read and why.
TEST(DataLog, ReadersThatFallBackToEmptyDataLeaveAWarning) {
    QTemporaryDir dir;
    const auto path = [&](const char* name) {
        return QDir(dir.path()).filePath(QLatin1String(name));
    };
    // Packed with kKey but loaded below with the key "k", so the key does not match.
    putFile(path("wrongkey.dat"), packDataFile(noise(5000), kKey, true));
    putFile(path("notjson.json"), "this is no JSON");
    putFile(path("number.json"), "123");

    const struct {
        const char* what;
        std::function<void()> read;
        QString text;
    } cases[] = {
        {"data file with another key",
         [&] {
             QByteArray data;
             // The loaded bytes are not checked; the case only looks at what reaches the log.
             loadDataFile(data, path("wrongkey.dat"), true, QStringLiteral("k"));
         },
         QStringLiteral("wrongkey.dat")},
        {"JSON file that is no JSON", [&] { readJsonFile(path("notjson.json"), false, QString()); },
         QStringLiteral("notjson.json")},
        {"JSON file holding a bare number",
         [&] { readJsonFile(path("number.json"), false, QString()); },
         QStringLiteral("number.json")},
        {"JSON file that cannot be read", [&] { readJsonFile(dir.path(), true, kKey); },
         QDir::toNativeSeparators(dir.path())},
        {"XML document with a repeated attribute",
         [&] { xmlToJson(QStringLiteral("<r a=\"1\" a=\"2\"/>")); }, QStringLiteral("line 1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so a warning left by an earlier case cannot make a later
        // one pass.
        LogCapture log;
        c.read();
        EXPECT_TRUE(log.hasWarning(u"tamso.data", c.text)) << log.dump();
    }
}

} // namespace
