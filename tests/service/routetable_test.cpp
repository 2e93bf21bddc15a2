/*
 * Table-driven tests for the service's route table: how a Go query names a document, which help
 * and update asset paths map to files under the content root, which type and signature partner
 * each fixed document has, and what Cache-Control each file gets. Each case runs under
 * SCOPED_TRACE, so a failure reports the query, path or file that caused it. The expected files
 * are relative to the content root, the same names the test content folder writes.
 */
#include "routetable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace tamso::service;

TEST(RouteTable, NamesTheDocumentOfEachGoQuery) {
    struct Case {
        std::string query;
        std::string file; // empty: no document
    };
    // The valid periods here are 0, 1, 5, 10 and 20, while d=2 yields nothing, so d is not taken
    // as just any number. t=gg leads to an .xml file and t=hy to a .json file, sn must be exactly
    // sm, and values holding path separators are refused.
    const Case cases[] = {
        {"sn=sm&a=login", "login.html"},
        {"sn=sm&a=help", "help/index.html"},
        {"sn=sm&a=update", "update/manifest.json"},
        {"sn=sm&a=sort&t=gg&d=0", "moneyflow/gg0.xml"},
        {"sn=sm&a=sort&t=gg&d=20", "moneyflow/gg20.xml"},
        {"sn=sm&a=sort&t=hy&d=1", "moneyflow/hy1.json"},
        {"sn=sm&a=sort&t=hy&d=10", "moneyflow/hy10.json"},
        {"a=sort&d=5&sn=sm&t=gg", "moneyflow/gg5.xml"}, // any order
        {"SN=sm&A=login", "login.html"},                // key names ignore case
        {"sn=sm&a=login&extra=1", "login.html"},        // other keys are ignored
        {"sn=sm&a=login&a=help", "login.html"},         // the first occurrence counts
        {"sn=sm&a&a=help", "help/index.html"},          // a key without "=" is none
        {"sn=sm&a=sort&t=gg&d=010", ""},                // exact strings
        {"sn=sm&a=sort&t=gg&d=+1", ""},
        {"sn=sm&a=sort&t=gg&d=2", ""},
        {"sn=sm&a=sort&t=gg", ""},
        {"sn=sm&a=sort&t=%67g&d=0", ""},    // raw, not decoded
        {"sn=sm&a=LOGIN", ""},              // values keep their case
        {"sn=sm&a=login&t=gg", ""},         // a key the address lacks
        {"sn=sm&a=login&d=", "login.html"}, // an empty value is no value
        {"a=login", ""},
        {"sn=sn&a=login", ""},
        {"", ""},
        {"sn=sm&a=../../etc/passwd", ""},
        {"sn=sm&a=sort&t=gg&d=../x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto file = goDocumentFile(c.query);
        // An absent result is turned into an empty string, so it compares equal to the empty file
        // that marks "no document".
        EXPECT_EQ(file ? std::string(*file) : std::string(), c.file);
    }
}

TEST(RouteTable, AcceptsOnlyListedAssetNames) {
    // Sixty-four lower-case hex digits, the length of a hex SHA-256 digest. The cases below show
    // that 63 or 65 characters, upper case or a non-hex 'g' are all refused.
    const std::string hash(64, 'a');
    struct Case {
        std::string path;
        std::string file;
    };
    // Help assets are accepted only as one-level, lower-case names ending in .png or .css. Under
    // upd, a fixed set of names plus a 64-hex name are accepted, and the hex name maps into
    // update/files/. manifest.json is refused here because it is reached through the Go query
    // a=update.
    const Case cases[] = {
        {"/KS/SDA/help/main.png", "help/main.png"},
        {"/KS/SDA/help/style.css", "help/style.css"},
        {"/KS/SDA/help/money-flow2.png", "help/money-flow2.png"},
        {"/KS/SDA/help/index.html", ""},
        {"/KS/SDA/help/Main.png", ""},
        {"/KS/SDA/help/.png", ""},
        {"/KS/SDA/help/a.png.png", ""},
        {"/KS/SDA/help/../login.png", ""},
        {"/KS/SDA/help/a/b.png", ""},
        {"/KS/SDA/upd/manifest.sig", "update/manifest.sig"},
        {"/KS/SDA/upd/roots", "update/roots"},
        {"/KS/SDA/upd/keys.json", "update/keys.json"},
        {"/KS/SDA/upd/keys.sig", "update/keys.sig"},
        {"/KS/SDA/upd/keys.JSON", ""},
        {"/KS/SDA/upd/" + hash, "update/files/" + hash},
        {"/KS/SDA/upd/" + std::string(64, 'A'), ""},
        {"/KS/SDA/upd/" + std::string(63, 'a'), ""},
        {"/KS/SDA/upd/" + std::string(65, 'a'), ""},
        {"/KS/SDA/upd/" + std::string(63, 'a') + "g", ""},
        {"/KS/SDA/upd/manifest.json", ""},
        {"/KS/SDA/upd/../" + hash, ""},
        {"/KS/SDA/Go.asp", ""},
        {"/other/main.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto file = assetFile(c.path);
        // assetFile's optional holds a std::string, so value_or gives the empty string when the
        // path is refused.
        EXPECT_EQ(file.value_or(std::string()), c.file);
    }
}

TEST(RouteTable, GivesEachFixedDocumentItsType) {
    // Counts the .xml stock lists. One is expected per gg period, which makes five.
    int stockLists = 0;
    for (const FixedDocument& document : fixedDocuments()) {
        SCOPED_TRACE(std::string(document.file));
        if (document.file.ends_with(".xml")) {
            ++stockLists;
            EXPECT_EQ(document.contentType, "text/xml; charset=GBK");
        } else if (document.file.ends_with(".json")) {
            EXPECT_EQ(document.contentType, "application/json; charset=utf-8");
        } else if (document.file.ends_with(".html")) {
            EXPECT_EQ(document.contentType, "text/html; charset=utf-8");
        }
    }
    EXPECT_EQ(stockLists, 5);
    // Files with suffixes other than the three checked above are not type-tested here and count
    // only toward this total of 17.
    EXPECT_EQ(fixedDocuments().size(), 17u);
    // The content type of a help asset follows its extension.
    EXPECT_EQ(helpAssetContentType("a.png"), "image/png");
    EXPECT_EQ(helpAssetContentType("a.css"), "text/css; charset=utf-8");
}

TEST(RouteTable, TellsCachesWhatMayBeKeptAndWhatMustBeAskedForAgain) {
    const std::string hash(64, 'a');
    struct Case {
        std::string file;
        std::string cacheControl;
    };
    // Only content-addressed files under update/files/ may be cached for a year: 31536000 = 365 *
    // 24 * 3600 seconds. update/filesx shows that the prefix includes the slash. Other update
    // files must be revalidated, and every other file gets no header, which is the empty string.
    const Case cases[] = {
        {"update/files/" + hash, "public, max-age=31536000, immutable"},
        {"update/manifest.json", "no-cache"},
        {"update/manifest.sig", "no-cache"},
        {"update/filesx", "no-cache"},
        {"moneyflow/gg0.xml", ""},
        {"login.html", ""},
        {"help/main.png", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cacheControlOf(c.file), c.cacheControl) << c.file;
}

// Each signed document is served only together with its signature from the same publication.
TEST(RouteTable, PairsEachSignedDocumentWithItsSignature) {
    // Both directions are listed so that each side of a pair is checked for pointing at the other.
    const std::map<std::string_view, std::string_view> expected = {
        {"update/manifest.json", "update/manifest.sig"},
        {"update/manifest.sig", "update/manifest.json"},
        {"update/keys.json", "update/keys.sig"},
        {"update/keys.sig", "update/keys.json"},
    };
    std::size_t pairs = 0;
    for (const FixedDocument& document : fixedDocuments()) {
        const auto found = expected.find(document.file);
        if (found == expected.end()) {
            // A document outside the map must have no partner at all.
            EXPECT_TRUE(document.pairedWith.empty()) << document.file;
            continue;
        }
        EXPECT_EQ(document.pairedWith, found->second) << document.file;
        ++pairs;
    }
    // Equality with the map's size shows that each of the four signed files was met among the
    // fixed documents.
    EXPECT_EQ(pairs, expected.size());
}
