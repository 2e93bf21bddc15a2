/*
 * Checks which relative paths an update may write and how a manifest is read and written.
 * Hand-built JSON texts, from the entry and manifest builders, pass one valid manifest and a long
 * list of broken ones through parseManifest. Each broken text must come back without a manifest
 * and with a non-empty error. A manifest written by manifestJson must read back equal, with a
 * fixed member order at the start of the text.
 */
#include "update/updatemanifest.h"
#include "update/updatepaths.h"

#include <gtest/gtest.h>

#include <string>

using namespace tamso;

namespace {

// Two distinct digests in the only accepted form, 64 lowercase hex digits. They serve as sha256
// values and in the matching upd/ urls.
const std::string kHex(64, 'a');
const std::string kOtherHex = std::string(63, 'b') + "c";

// One manifest entry as JSON text, with the given members replaced.
std::string entry(const std::string& path, const std::string& size = "12",
                  const std::string& sha = "\"" + kHex + "\"",
                  const std::string& url = "\"upd/" + kHex + "\"") {
    // Every argument is spliced in as raw JSON text. That lets a case pass a number, a quoted
    // string or null for the same member.
    return "{\"path\":\"" + path + "\",\"size\":" + size + ",\"sha256\":" + sha +
           ",\"url\":" + url + "}";
}

// By default this builds a valid manifest: channel "tamsolet", version 3 and a fixed UTC expiry.
// The files text goes verbatim inside the array.
std::string manifest(const std::string& files, const std::string& version = "3",
                     const std::string& channel = "\"tamsolet\"",
                     const std::string& expires = "\"2027-01-31T08:00:00Z\"") {
    // An empty expires argument leaves the member out entirely, which is how the "expires missing"
    // case is built.
    const std::string expiry = expires.empty() ? "" : ",\"expires\":" + expires;
    return "{\"channel\":" + channel + ",\"version\":" + version + expiry + ",\"files\":[" + files +
           "]}";
}

// Only Data/ with one plain file name below it, or one of four exact Setting/ program names, is
// accepted. Case matters, and separators, dots, spaces, colons and non-ASCII letters are all
// refused.
TEST(UpdatePaths, AcceptOnlyDataFilesAndTheFourProgramFiles) {
    const struct {
        const char* path;
        UpdatePathKind kind;
    } cases[] = {
        {"Data/smphb.mem", UpdatePathKind::DataFile},
        {"Data/code.dat", UpdatePathKind::DataFile},
        {"Data/a_b-c.1", UpdatePathKind::DataFile},
        {"Setting/tamso.upd", UpdatePathKind::ProgramFile},
        {"Setting/tamso.upd.sig", UpdatePathKind::ProgramFile},
        {"Setting/Download.upd", UpdatePathKind::ProgramFile},
        {"Setting/Download.upd.sig", UpdatePathKind::ProgramFile},
        {"Setting/update.pub", UpdatePathKind::Refused},
        {"Setting/update.version", UpdatePathKind::Refused},
        {"Setting/other.upd", UpdatePathKind::Refused},
        {"setting/tamso.upd", UpdatePathKind::Refused},
        {"data/smphb.mem", UpdatePathKind::Refused},
        {"Data/", UpdatePathKind::Refused},
        {"Data", UpdatePathKind::Refused},
        {"Data/sub/x.mem", UpdatePathKind::Refused},
        {"Data/../tamsolet", UpdatePathKind::Refused},
        {"Data/..", UpdatePathKind::Refused},
        {"Data/.update-journal", UpdatePathKind::Refused},
        {"Data/.staging-abc", UpdatePathKind::Refused},
        {"Data\\x.mem", UpdatePathKind::Refused},
        {"Data/x\\y.mem", UpdatePathKind::Refused},
        {"/Data/x.mem", UpdatePathKind::Refused},
        {"/etc/passwd", UpdatePathKind::Refused},
        {"C:/Data/x.mem", UpdatePathKind::Refused},
        {"Data/x:y", UpdatePathKind::Refused},
        {"Data/x y.mem", UpdatePathKind::Refused},
        {"Data/行情.mem", UpdatePathKind::Refused},
        {"tamsolet", UpdatePathKind::Refused},
        {"", UpdatePathKind::Refused},
        // Item 16: names Windows cannot hold as a file of that name.
        {"Data/code.", UpdatePathKind::Refused},
        {"Data/code..", UpdatePathKind::Refused},
        {"Data/CON", UpdatePathKind::Refused},
        {"Data/nul", UpdatePathKind::Refused},
        {"Data/Aux.dat", UpdatePathKind::Refused},
        {"Data/prn.tar.gz", UpdatePathKind::Refused},
        {"Data/COM1", UpdatePathKind::Refused},
        {"Data/com9.mem", UpdatePathKind::Refused},
        {"Data/LPT1", UpdatePathKind::Refused},
        {"Data/lpt9.txt", UpdatePathKind::Refused},
        {"Data/CONSOLE.dat", UpdatePathKind::DataFile},
        {"Data/COM10", UpdatePathKind::DataFile},
        {"Data/LPT", UpdatePathKind::DataFile},
        {"Data/x.CON", UpdatePathKind::DataFile},
        {"Data/NULL.mem", UpdatePathKind::DataFile},
        {"Data/con_1.dat", UpdatePathKind::DataFile},
    };
    // Each path is checked alone, so a wrong kind names the offending path in the failure.
    for (const auto& c : cases)
        EXPECT_EQ(classifyUpdatePath(QString::fromUtf8(c.path)), c.kind) << c.path;
    // Data file names are capped at 100 characters: 100 passes and 101 fails.
    EXPECT_TRUE(isDataFileName(QString(100, u'x')));
    EXPECT_FALSE(isDataFileName(QString(101, u'x')));
}

// Two files in one manifest: a data file of 12 bytes and a program file of size 0. Each carries
// its own digest and a url built from that digest.
TEST(UpdateManifestTest, ReadsAValidManifest) {
    const std::string text = manifest(
        entry("Data/smphb.mem", "12") + "," +
            entry("Setting/tamso.upd", "0", "\"" + kOtherHex + "\"", "\"upd/" + kOtherHex + "\""),
        "7");
    const ManifestParseResult parsed = parseManifest(QByteArray::fromStdString(text));
    ASSERT_TRUE(parsed.manifest) << parsed.error.toStdString();
    EXPECT_EQ(parsed.manifest->version, 7);
    EXPECT_EQ(parsed.manifest->expires, QDateTime(QDate(2027, 1, 31), QTime(8, 0), Qt::UTC));
    ASSERT_EQ(parsed.manifest->files.size(), 2u);
    const ManifestEntry expectedFirst{QStringLiteral("Data/smphb.mem"), 12,
                                      QString::fromStdString(kHex),
                                      QStringLiteral("upd/") + QString::fromStdString(kHex)};
    EXPECT_EQ(parsed.manifest->files[0], expectedFirst);
    EXPECT_EQ(parsed.manifest->files[1].path, QStringLiteral("Setting/tamso.upd"));
    // A size of zero is valid, so an empty program file can be published.
    EXPECT_EQ(parsed.manifest->files[1].size, 0);

    // A manifest with no files and version 0 is valid, and a trailing newline after the JSON is
    // accepted.
    const ManifestParseResult empty =
        parseManifest(QByteArray::fromStdString(manifest("", "0") + "\n"));
    ASSERT_TRUE(empty.manifest);
    EXPECT_TRUE(empty.manifest->files.empty());
    // An unknown member, here placed before channel, does not cause a refusal.
    const ManifestParseResult extra = parseManifest(QByteArray::fromStdString(
        "{\"note\":\"later\",\"channel\":\"tamsolet\",\"version\":1,\"expires\":"
        "\"2027-01-31T08:00:00Z\",\"files\":[]}"));
    EXPECT_TRUE(extra.manifest) << "members not known here are ignored";
}

// Each case breaks one rule of the manifest: JSON shape, channel, version, expiry, entry members,
// path, size, digest or url.
TEST(UpdateManifestTest, RefusesEveryBrokenRule) {
    const std::string valid = entry("Data/a.mem");
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"not JSON", "{\"channel\":"},
        {"empty", ""},
        {"array", "[]"},
        {"trailing garbage", manifest(valid) + "x"},
        {"invalid UTF-8", "{\"channel\":\"tamsolet\xff\",\"version\":1,\"files\":[]}"},
        {"other channel", manifest(valid, "3", "\"other\"")},
        {"channel not a string", manifest(valid, "3", "1")},
        {"no channel", "{\"version\":1,\"files\":[]}"},
        {"no version", "{\"channel\":\"tamsolet\",\"files\":[]}"},
        {"no files", "{\"channel\":\"tamsolet\",\"version\":1}"},
        {"files not an array", "{\"channel\":\"tamsolet\",\"version\":1,\"files\":{}}"},
        {"negative version", manifest(valid, "-1")},
        {"fractional version", manifest(valid, "1.5")},
        {"version as float", manifest(valid, "2.0")},
        {"version as text", manifest(valid, "\"2\"")},
        {"version beyond 64 bits", manifest(valid, "18446744073709551615")},
        // Item 14: the expiry is signed into every manifest, in one exact form.
        {"expires missing", manifest(valid, "3", "\"tamsolet\"", "")},
        {"expires as a number", manifest(valid, "3", "\"tamsolet\"", "1800000000")},
        {"expires with an offset",
         manifest(valid, "3", "\"tamsolet\"", "\"2027-01-31T08:00:00+08:00\"")},
        {"expires without Z", manifest(valid, "3", "\"tamsolet\"", "\"2027-01-31T08:00:00\"")},
        {"expires with a fraction",
         manifest(valid, "3", "\"tamsolet\"", "\"2027-01-31T08:00:00.5Z\"")},
        {"expires on no real day",
         manifest(valid, "3", "\"tamsolet\"", "\"2027-02-30T08:00:00Z\"")},
        {"entry not an object", manifest("\"Data/a.mem\"")},
        {"path missing",
         manifest("{\"size\":1,\"sha256\":\"" + kHex + "\",\"url\":\"upd/" + kHex + "\"}")},
        {"size missing", manifest("{\"path\":\"Data/a.mem\",\"sha256\":\"" + kHex +
                                  "\",\"url\":\"upd/" + kHex + "\"}")},
        {"sha256 missing",
         manifest("{\"path\":\"Data/a.mem\",\"size\":1,\"url\":\"upd/" + kHex + "\"}")},
        {"url missing",
         manifest("{\"path\":\"Data/a.mem\",\"size\":1,\"sha256\":\"" + kHex + "\"}")},
        {"path outside", manifest(entry("../tamsolet"))},
        {"path absolute", manifest(entry("/etc/passwd"))},
        {"path with backslash", manifest(entry("Data\\\\a.mem"))},
        {"path in another folder", manifest(entry("Other/a.mem"))},
        {"path not a string", manifest("{\"path\":5,\"size\":1,\"sha256\":\"" + kHex +
                                       "\",\"url\":\"upd/" + kHex + "\"}")},
        {"duplicate path", manifest(valid + "," + valid)},
        {"duplicate path in other case", manifest(valid + "," + entry("Data/A.MEM"))},
        {"negative size", manifest(entry("Data/a.mem", "-5"))},
        {"fractional size", manifest(entry("Data/a.mem", "1.5"))},
        {"size as text", manifest(entry("Data/a.mem", "\"12\""))},
        {"size null", manifest(entry("Data/a.mem", "null"))},
        {"sha256 uppercase", manifest(entry("Data/a.mem", "1", "\"" + std::string(64, 'A') + "\"",
                                            "\"upd/" + std::string(64, 'A') + "\""))},
        {"sha256 short", manifest(entry("Data/a.mem", "1", "\"" + std::string(63, 'a') + "\"",
                                        "\"upd/" + std::string(63, 'a') + "\""))},
        {"sha256 not hex", manifest(entry("Data/a.mem", "1", "\"" + std::string(64, 'g') + "\"",
                                          "\"upd/" + std::string(64, 'g') + "\""))},
        {"url of another file",
         manifest(entry("Data/a.mem", "1", "\"" + kHex + "\"", "\"upd/" + kOtherHex + "\""))},
        {"url absolute", manifest(entry("Data/a.mem", "1", "\"" + kHex + "\"",
                                        "\"http://elsewhere.example/upd/" + kHex + "\""))},
        {"url outside upd",
         manifest(entry("Data/a.mem", "1", "\"" + kHex + "\"", "\"../upd/" + kHex + "\""))},
    };
    // SCOPED_TRACE names the case, so a failure shows which broken rule was accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ManifestParseResult parsed = parseManifest(QByteArray::fromStdString(c.text));
        // Both checks hold for every case: no manifest, and an error that explains why.
        EXPECT_FALSE(parsed.manifest.has_value());
        EXPECT_FALSE(parsed.error.isEmpty());
    }
}

// contentUrl turns a digest into the url the parser requires for it. Without that, the "url of
// another file" rule would refuse the written manifest.
TEST(UpdateManifestTest, WritesWhatItReads) {
    UpdateManifest manifest;
    manifest.version = 42;
    manifest.expires = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59), Qt::UTC);
    manifest.files.push_back({QStringLiteral("Data/a.mem"), 5, QString::fromStdString(kHex),
                              contentUrl(QString::fromStdString(kHex))});
    manifest.files.push_back({QStringLiteral("Setting/Download.upd"), 9,
                              QString::fromStdString(kOtherHex),
                              contentUrl(QString::fromStdString(kOtherHex))});
    const QByteArray json = manifestJson(manifest);
    const ManifestParseResult parsed = parseManifest(json);
    ASSERT_TRUE(parsed.manifest) << parsed.error.toStdString();
    EXPECT_EQ(*parsed.manifest, manifest);
    // The writer uses two-space indentation and puts channel, version and expires first, in that
    // order. The expiry is written in the same exact UTC text the parser demands.
    EXPECT_TRUE(
        json.startsWith("{\n  \"channel\": \"tamsolet\",\n  \"version\": 42,\n  \"expires\": "
                        "\"2026-12-31T23:59:59Z\","))
        << json.toStdString();
}

} // namespace
