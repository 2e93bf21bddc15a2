/*
 * Unit tests for the money-flow helpers that run without a window. They cover how radio choices
 * map to a period and market, the names of local copies, the steps of the busy gauge, reading
 * stock rows from XML (converted to JSON first), reading single members, header column counts, and
 * the test dump of a JSON document. Small builders put XML documents together from member text, so
 * each case states only the members it needs.
 */
#include "data/xmltojson.h"
#include "views/moneyflow/jsonmembers.h"
#include "views/moneyflow/moneyflowchoice.h"
#include "views/moneyflow/moneyflowdump.h"
#include "views/moneyflow/moneyflowstocklist.h"

#include "support/moneyflowdocuments.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tamso;
using namespace tamso::test;
using Json = nlohmann::ordered_json;
using namespace Qt::Literals::StringLiterals;

namespace {

// Sends the XML through xmlToJson and then readStockList, so the cases can be written as XML;
// market is 1 or 2 as the tests use it.
StockList readXml(const QString& xml, int market) {
    return readStockList(xmlToJson(xml), market);
}

// Wraps member elements in one item; document() below wraps a body in a root element, so a list
// needs at least two item calls.
QString item(const char* members) {
    return u"<item>"_s + QString::fromUtf8(members) + u"</item>"_s;
}

QString document(const QString& body) {
    return u"<root>"_s + body + u"</root>"_s;
}

QString document(const char* body) {
    return document(QString::fromUtf8(body));
}

// Cells from UTF-8 texts.
QStringList cells(const std::vector<const char*>& texts) {
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

} // namespace

// Mode 0 gives period 0 whatever the day. Mode 1 maps days 0 to 3 onto periods 1, 5, 10 and 20,
// and an out-of-range day such as -1 or 4 falls back to 0. Market choice 0 is Shanghai and 1 is
// Shenzhen.
TEST(MoneyFlowChoice, PeriodFollowsModeAndDay) {
    const struct {
        int mode, day, period;
    } cases[] = {{0, 0, 0},  {0, 3, 0},  {1, 0, 1},  {1, 1, 5},
                 {1, 2, 10}, {1, 3, 20}, {1, -1, 0}, {1, 4, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(moneyFlowPeriod(c.mode, c.day), c.period) << c.mode << ' ' << c.day;
    EXPECT_EQ(moneyFlowMarket(0), kShanghaiMarket);
    EXPECT_EQ(moneyFlowMarket(1), kShenzhenMarket);
}

// Each name is the kind's digits followed by the period's digits, so kind 1 with period 10 gives
// "110.txt" and kind 2 with period 0 gives "20.txt".
TEST(MoneyFlowChoice, LocalCopyNames) {
    const struct {
        int kind, period;
        const char* name;
    } cases[] = {{1, 0, "10.txt"},   {1, 1, "11.txt"},  {1, 5, "15.txt"}, {1, 10, "110.txt"},
                 {1, 20, "120.txt"}, {2, 0, "20.txt"},  {2, 1, "21.txt"}, {2, 5, "25.txt"},
                 {2, 10, "210.txt"}, {2, 20, "220.txt"}};
    for (const auto& c : cases)
        EXPECT_EQ(moneyFlowCopyName(c.kind, c.period), QLatin1String(c.name));
}

// With a limit of 50 the gauge steps by one from 0 to 48 and then drops back to 0, so it never
// shows 50. One cycle is 49 ticks, so 200 ticks wrap at ticks 48, 97, 146 and 195: 200 / 49 = 4.
TEST(MoneyFlowChoice, BusyGaugeClimbsTo48AndWraps) {
    int value = 0;
    int highest = 0;
    int wraps = 0;
    for (int tick = 0; tick < 200; ++tick) {
        const int next = nextBusyGaugeValue(value, 50);
        if (next < value)
            ++wraps;
        value = next;
        highest = std::max(highest, value);
        ASSERT_NE(value, 50);
    }
    EXPECT_EQ(highest, 48);
    EXPECT_EQ(wraps, 200 / 49);
    EXPECT_EQ(nextBusyGaugeValue(47, 50), 48);
    EXPECT_EQ(nextBusyGaugeValue(48, 50), 0);
}

// Three items, two of them on market 1. Each market's rows are numbered from 1 in column 0 with no
// gaps left by rows of the other market. A row has 13 cells, and members missing from an item show
// as empty text or "0.00".
TEST(MoneyFlowStockList, KeepsTheChosenMarketNumberedWithoutGaps) {
    const QString xml = threeItemStockXml();
    const StockList shanghai = readXml(xml, 1);
    ASSERT_TRUE(shanghai.hasList);
    ASSERT_EQ(shanghai.rows.size(), 2U);
    EXPECT_EQ(shanghai.rows[0], cells({"1", "600000", "浦发银行", "1.23", "123.46", "0.50", "2.00",
                                       "-3.34", "4.00", "5.00", "6.00", "7.00", "0.13"}));
    EXPECT_EQ(shanghai.rows[1], cells({"2", "600004", "", "0.00", "-5.00", "0.00", "0.00", "0.00",
                                       "0.00", "0.00", "0.00", "0.00", "0.00"}));
    EXPECT_EQ(shanghai.updateTime, u"2012-03-30 15:00"_s);

    const StockList shenzhen = readXml(xml, 2);
    ASSERT_EQ(shenzhen.rows.size(), 1U);
    EXPECT_EQ(shenzhen.rows[0].mid(0, 5), cells({"1", "000001", "平安银行", "0.00", "-5.00"}));
}

// A list needs at least two items: empty text, broken XML, a document with no item and a lone item
// all leave hasList false with no rows.
TEST(MoneyFlowStockList, DocumentsWithoutAList) {
    const QString twoItems = item("<exchange>1</exchange>") + item("<exchange>1</exchange>");
    const struct {
        const char* name;
        QString xml;
        bool hasList;
    } cases[] = {
        {"empty text", QString(), false},
        {"not XML", u"<root><item>"_s, false},
        {"no item", document("<updatetime>a</updatetime><updatetime>b</updatetime>"), false},
        {"single item", document(item("<exchange>1</exchange>")), false},
        {"two items", document(twoItems), true},
    };
    for (const auto& c : cases) {
        const StockList list = readXml(c.xml, 1);
        EXPECT_EQ(list.hasList, c.hasList) << c.name;
        EXPECT_EQ(list.rows.size(), c.hasList ? 2U : 0U) << c.name;
    }
}

// updateTime is filled only when updatetime occurs at least twice, and then from the first one; a
// single updatetime reads as absent.
TEST(MoneyFlowStockList, UpdateTimeOnlyFromAListOfThem) {
    const QString items = item("<exchange>1</exchange>") + item("<exchange>2</exchange>");
    EXPECT_FALSE(readXml(document(items), 1).updateTime);
    EXPECT_FALSE(readXml(document(u"<updatetime>only</updatetime>"_s + items), 1).updateTime);
    EXPECT_EQ(
        readXml(document(u"<updatetime>a</updatetime><updatetime>b</updatetime>"_s + items), 1)
            .updateTime,
        u"a"_s);
}

// Only an exchange whose text reads as a whole market number counts. A missing exchange, "x1" and
// "1.5" are dropped, while " 1 " with spaces still counts as market 1, so item d is the only row
// for market 1 and market 2 gets none.
TEST(MoneyFlowStockList, ExchangeThatIsNoMarketIsNeverShown) {
    const QString xml = document(item("<stockcode>a</stockcode>") +
                                 item("<exchange>x1</exchange><stockcode>b</stockcode>") +
                                 item("<exchange>1.5</exchange><stockcode>c</stockcode>") +
                                 item("<exchange> 1 </exchange><stockcode>d</stockcode>"));
    for (const int market : {1, 2}) {
        const StockList list = readXml(xml, market);
        if (market == 1) {
            ASSERT_EQ(list.rows.size(), 1U);
            EXPECT_EQ(list.rows[0][1], u"d"_s);
        } else {
            EXPECT_TRUE(list.rows.empty()) << market;
        }
    }
}

// memberNumber reads plain decimal strings and JSON numbers; a comma decimal, letters, "nan",
// "inf", null and an object all read as 0. memberText gives a string as it stands, null as empty
// text, and anything else as its compact JSON text. memberInteger rejects trailing characters such
// as "2x".
TEST(MoneyFlowStockList, MemberReadings) {
    const struct {
        Json value;
        double number;
        const char* text;
    } cases[] = {
        {Json(), 0, ""},
        {Json("12.345"), 12.345, "12.345"},
        {Json("-0.5"), -0.5, "-0.5"},
        {Json("1,5"), 0, "1,5"},
        {Json("abc"), 0, "abc"},
        {Json("nan"), 0, "nan"},
        {Json("inf"), 0, "inf"},
        {Json(7), 7, "7"},
        {Json::parse(R"({"a":"1"})"), 0, R"({"a":"1"})"},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(memberNumber(c.value), c.number) << c.value.dump();
        EXPECT_EQ(memberText(c.value), QString::fromUtf8(c.text)) << c.value.dump();
    }
    EXPECT_EQ(memberInteger(Json("2")), 2);
    EXPECT_EQ(memberInteger(Json("2x")), 0);
    EXPECT_EQ(memberInteger(Json()), 0);
}

// A nested element in a text column shows as its JSON text, while a nested element in a numeric
// column reads as 0 and so shows "0.00".
TEST(MoneyFlowStockList, NestedMemberReadsAsItsJsonText) {
    const StockList list =
        readXml(document(item("<exchange>1</exchange><stockname><a>1</a></stockname>"
                              "<peratio><b>2</b></peratio>") +
                         item("<exchange>2</exchange>")),
                1);
    ASSERT_EQ(list.rows.size(), 1U);
    EXPECT_EQ(list.rows[0][2], u"{\"a\":\"1\"}"_s);
    EXPECT_EQ(list.rows[0][10], u"0.00"_s);
}

// Each header is a comma-separated list, and its number of parts must match the column constant
// the grids are sized with.
TEST(MoneyFlowStockList, HeadersHaveTheirColumnCounts) {
    EXPECT_EQ(stockGridHeader().split(u',').size(), kStockColumnCount);
    EXPECT_EQ(industryGridHeader().split(u',').size(), kIndustryColumnCount);
}

// The first three lines are always ut, fd and desc, empty when absent or when the document is no
// object. Then, for sz and sh in that order when present, comes "market:count", the first entry as
// JSON text and, if that entry is an array, each of its elements, strings unquoted and others as
// JSON. "sz":[] yields only "sz:0", and a string entry such as "x" yields only its own line.
TEST(MoneyFlowTestDump, ListsMembersAndTheFirstEntryOfEachMarket) {
    const struct {
        const char* name;
        const char* json;
        std::vector<const char*> lines;
    } cases[] = {
        {"nothing", "{}", {"", "", ""}},
        {"not an object", "[1,2]", {"", "", ""}},
        {"members only", R"({"ut":"t","fd":"f","desc":"d"})", {"t", "f", "d"}},
        {"sz with two entries",
         R"({"ut":"t","data":{"sz":[["a",1,[2]],["b"]]}})",
         {"t", "", "", "sz:2", R"(["a",1,[2]])", "a", "1", "[2]"}},
        {"both markets",
         R"({"data":{"sh":[[true]],"sz":[]}})",
         {"", "", "", "sz:0", "sh:1", "[true]", "true"}},
        {"first entry not a list", R"({"data":{"sz":["x"]}})", {"", "", "", "sz:1", "x"}},
        {"null values",
         R"({"data":{"sz":[["a",null,1]],"sh":[null]}})",
         {"", "", "", "sz:1", R"(["a",null,1])", "a", "null", "1", "sh:1", "null"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(moneyFlowTestDump(Json::parse(c.json)), cells(c.lines)) << c.name;
}
