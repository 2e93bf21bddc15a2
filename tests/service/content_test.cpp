// The content folder that "tamso-pack demo DATA --service CONTENT" writes, read the way the client
// and the service read it.
#include "../tools/packprocess.h"

#include "data/referencetables.h"
#include "data/textcodec.h"
#include "data/xmltojson.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <set>

using tamso::test::fileBytes;

namespace {

// Both counts are passed to the packer as --stocks and --flow-items, and the tests then expect
// exactly that many code records and list items, so the arguments and the assertions must change
// together.
constexpr int kStocks = 300;
constexpr int kItems = 250;
// Each suffix names one moneyflow/ggN.xml and one moneyflow/hyN.json; the industry test also
// expects the suffix, read as an integer, in the document's "period" field.
const std::vector<std::string> kPeriods = {"0", "1", "5", "10", "20"};

// One demo data set with its content folder, written once for all cases (unscrambled: --key "").
class ServiceContent : public ::testing::Test {
protected:
    // Runs the packer once for the suite into a fresh temporary folder that holds both the Data
    // and the content folder. The result is kept in s_run rather than asserted here, so that a
    // failed run fails each case with the packer's error output.
    static void SetUpTestSuite() {
        s_dir = std::make_unique<QTemporaryDir>();
        s_run = pack({QStringLiteral("demo"), data(), QStringLiteral("--stocks"),
                      QString::number(kStocks), QStringLiteral("--funds"), QStringLiteral("20"),
                      QStringLiteral("--seed"), QStringLiteral("7"), QStringLiteral("--key"),
                      QString(), QStringLiteral("--service"), content(),
                      QStringLiteral("--flow-items"), QString::number(kItems)});
    }
    // Removing the temporary folder deletes both written folders after the last case.
    static void TearDownTestSuite() { s_dir.reset(); }
    // Every case reads files the shared run should have written, so each one stops at once when
    // that run failed.
    void SetUp() override { ASSERT_EQ(s_run.exitCode, 0) << s_run.err.toStdString(); }

    static QString data() { return QDir(s_dir->path()).filePath(QStringLiteral("Data")); }
    static QString content() { return QDir(s_dir->path()).filePath(QStringLiteral("content")); }
    // Reads a file by its path relative to the content folder, such as "moneyflow/gg5.xml".
    static QByteArray file(const std::string& name) {
        return fileBytes(QDir(content()).filePath(QString::fromStdString(name)));
    }

    // Static so that one packer run and its folder serve all cases; data() and content() build
    // their paths from s_dir, so it must live until TearDownTestSuite.
    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline PackRun s_run;
};

// Matches an optional minus sign, at least one digit, a point and exactly two digits: "-3.10"
// passes, while "3.1", "3" and "+3.10" do not.
bool isTwoDecimalNumber(const std::string& text) {
    // Static, so the pattern is compiled once for all calls.
    static const QRegularExpression number(QStringLiteral(R"(^-?\d+\.\d\d$)"));
    return number.match(QString::fromStdString(text)).hasMatch();
}

} // namespace

TEST_F(ServiceContent, StockListsHoldTheDemoStocksInTheFormTheClientReads) {
    // Reads the reference tables from the Data folder that the same run wrote, so names can be
    // checked against the codes the client knows.
    tamso::ReferenceTables tables;
    tables.loadMissing(data(), u"");
    std::map<std::string, std::string> namesByCode;
    // A repeated code would overwrite its map entry, so the size check below also fails when two
    // records share a code.
    for (int i = 0; i < tables.codes.recordCount(); ++i) {
        const QByteArray record = tables.codeRecord(i);
        namesByCode[tamso::codeRecordCode(record).toStdString()] =
            tamso::codeRecordName(record).toStdString();
    }
    ASSERT_EQ(namesByCode.size(), static_cast<std::size_t>(kStocks));

    // A set of raw file contents merges identical files, so the final size check shows that all
    // five period lists differ.
    std::set<QByteArray> distinct;
    for (const std::string& period : kPeriods) {
        SCOPED_TRACE("gg" + period);
        const QByteArray bytes = file("moneyflow/gg" + period + ".xml");
        distinct.insert(bytes);
        ASSERT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GBK\"?>"));
        // The client decodes the reply as GBK and converts it with its packed mapping.
        const nlohmann::ordered_json document = tamso::xmlToJson(tamso::decodeGbk(bytes));
        // The client expects updatetime to convert to an array of at least two entries; only the
        // first is compared with the text the demo writes.
        ASSERT_TRUE(document["updatetime"].is_array());
        ASSERT_GE(document["updatetime"].size(), 2u);
        EXPECT_EQ(document["updatetime"][0], "更新时间：2026-09-30 15:00:00");
        const nlohmann::ordered_json& items = document["item"];
        ASSERT_TRUE(items.is_array());
        ASSERT_EQ(items.size(), static_cast<std::size_t>(kItems));

        std::set<std::string> markets;
        std::set<std::string> codes;
        // Starting at infinity lets the first item pass. Each later inflow must be no larger than
        // the one before, so the list is in descending order, with ties allowed.
        double previousInflow = std::numeric_limits<double>::infinity();
        for (const auto& item : items) {
            const std::string code = item["stockcode"];
            SCOPED_TRACE(code);
            ASSERT_TRUE(namesByCode.contains(code));
            EXPECT_EQ(item["stockname"], namesByCode[code]);
            // insert returns false in .second when the code is already in the set.
            EXPECT_TRUE(codes.insert(code).second) << "listed twice";
            // 1 Shanghai (codes 6xxxxx), 2 Shenzhen.
            EXPECT_EQ(item["exchange"], code.starts_with('6') ? "1" : "2");
            // Collected so that, after the loop, each list is shown to hold stocks of both
            // exchanges.
            markets.insert(item["exchange"]);
            // Each of these members is a string; a value such as "1.5" or a plain number fails the
            // two-decimal pattern.
            for (const char* member : {"updownratio", "relativeinflow", "inoutvalueratio", "dlnl",
                                       "zlzpbbh", "zlzpbzs", "peratio", "pbratio", "eps"})
                EXPECT_TRUE(isTwoDecimalNumber(item[member])) << member << " " << item[member];
            // inflowfunds is kept as a string and parsed here; text that is not a number makes
            // std::stod throw, which fails the case.
            const double inflow = std::stod(item["inflowfunds"].get<std::string>());
            EXPECT_LE(inflow, previousInflow) << "not ranked by net inflow";
            previousInflow = inflow;
        }
        EXPECT_EQ(markets, (std::set<std::string>{"1", "2"}));
    }
    EXPECT_EQ(distinct.size(), kPeriods.size()) << "every period has its own list";
}

TEST_F(ServiceContent, IndustryListsAreStrictAsciiJsonOfTheDemoSectors) {
    tamso::ReferenceTables tables;
    tables.loadMissing(data(), u"");
    std::set<std::string> sectors;
    for (int i = 0; i < tables.sectors.recordCount(); ++i)
        sectors.insert(tables.sectorName(i).toStdString());
    for (const std::string& period : kPeriods) {
        SCOPED_TRACE("hy" + period);
        const QByteArray bytes = file("moneyflow/hy" + period + ".json");
        // Casting to signed char makes every byte from 0x80 up negative, and a NUL byte also fails
        // the check, so any non-ASCII name must appear as a JSON escape.
        for (const char byte : bytes)
            ASSERT_GT(static_cast<signed char>(byte), 0) << "not ASCII";
        // Throws on malformed JSON, which fails the case.
        const nlohmann::json document = nlohmann::json::parse(bytes.toStdString());
        // The period is a JSON number here: for suffix "10" the field must be the integer 10.
        EXPECT_EQ(document["period"], std::stoi(period));
        const auto& items = document["item"];
        ASSERT_FALSE(items.empty());
        for (const auto& item : items) {
            EXPECT_TRUE(sectors.contains(item["hyname"].get<std::string>()));
            EXPECT_TRUE(item["hycode"].get<std::string>().starts_with("BK"));
            // Unlike the XML stock list, where inflowfunds is text, the industry list carries it
            // as a JSON integer.
            EXPECT_TRUE(item["inflowfunds"].is_number_integer());
        }
    }
}

// Packs again into another temporary folder with the same arguments and seed, then compares every
// list byte for byte, so the output cannot depend on anything that differs between the two runs,
// such as the folder path.
TEST_F(ServiceContent, IsTheSameForTheSameSeed) {
    QTemporaryDir again;
    const QString content = QDir(again.path()).filePath(QStringLiteral("content"));
    const PackRun run =
        pack({QStringLiteral("demo"), QDir(again.path()).filePath(QStringLiteral("Data")),
              QStringLiteral("--stocks"), QString::number(kStocks), QStringLiteral("--funds"),
              QStringLiteral("20"), QStringLiteral("--seed"), QStringLiteral("7"),
              QStringLiteral("--key"), QString(), QStringLiteral("--service"), content,
              QStringLiteral("--flow-items"), QString::number(kItems)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    for (const std::string& period : kPeriods) {
        for (const std::string& name :
             {"moneyflow/gg" + period + ".xml", "moneyflow/hy" + period + ".json"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(fileBytes(QDir(content).filePath(QString::fromStdString(name))), file(name));
        }
    }
}

TEST_F(ServiceContent, PagesAreSelfContainedWithScreenshotSlots) {
    const QString login = QString::fromUtf8(file("login.html"));
    const QString help = QString::fromUtf8(file("help/index.html"));
    ASSERT_FALSE(login.isEmpty());
    ASSERT_FALSE(help.isEmpty());
    EXPECT_FALSE(file("help/style.css").isEmpty());
    EXPECT_TRUE(login.contains(QStringLiteral("通行证")));
    EXPECT_TRUE(help.contains(QStringLiteral("href=\"help/style.css\"")));
    // Nothing fetched from elsewhere.
    static const QRegularExpression external(QStringLiteral(R"((src|href)\s*=\s*"(https?:)?//)"));
    EXPECT_FALSE(external.match(login).hasMatch());
    EXPECT_FALSE(external.match(help).hasMatch());
    // Each screenshot has its slot, addressed below /KS/SDA/help/, with a text for its absence.
    for (const char* shot :
         {"main.png", "ranking.png", "pools.png", "moneyflow.png", "update.png"}) {
        SCOPED_TRACE(shot);
        // Each slot needs an img tag whose src is help/ plus the file name, and a non-empty alt
        // text.
        const QRegularExpression slot(
            QStringLiteral(R"(<img src="help/%1" alt="[^"]+")").arg(QLatin1String(shot)));
        EXPECT_TRUE(slot.match(help).hasMatch());
    }
    // The manual names every view and the colour and update conventions.
    for (const char* words : {"排行榜", "选股池", "庄股龙虎榜", "数据更新", "查找", "Data"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(words))) << words;
}

// --flow-items without --service must be refused with exit code 2 and this message.
TEST_F(ServiceContent, FlowItemsNeedTheContentFolder) {
    QTemporaryDir dir;
    const PackRun run = pack({QStringLiteral("demo"), dir.path(), QStringLiteral("--flow-items"),
                              QStringLiteral("100")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("--flow-items needs --service"));
}
