#include "data/readlimits.h"
#include "data/xmltojson.h"

#include <QString>

#include <gtest/gtest.h>

using tamso::xmlToJson;

namespace {

std::string convert(const char* utf8) {
    return xmlToJson(QString::fromUtf8(utf8)).dump();
}

} // namespace

TEST(xmlToJson, PackedMapping) {
    struct Case {
        const char* xml;
        const char* json;
    };
    const Case cases[] = {
        // A text-only child is a string, repeated names an array in document order.
        {"<r><b>x</b><c a=\"1\"/><c a=\"2\"/></r>", R"({"b":"x","c":[{"a":"1"},{"a":"2"}]})"},
        {"<r><z>1</z><a>2</a><z>3</z><z>4</z></r>", R"({"z":["1","3","4"],"a":"2"})"},
        // Attributes and a single text: the text goes under the element's own name.
        {"<r><i id=\"7\">t</i></r>", R"({"i":{"id":"7","i":"t"}})"},
        {"<r k=\"v\">t</r>", R"({"k":"v","r":"t"})"},
        // A single text beside child elements also goes under the element's own name.
        {"<r><p>a<b/></p></r>", R"({"p":{"b":{},"p":"a"}})"},
        // Several texts between children go under "#text".
        {"<r><p>a<b/>c<b>d</b></p></r>", R"({"p":{"b":[{},"d"],"#text":["a","c"]}})"},
        // The root with only text.
        {"<r>hello</r>", R"({"#text":"hello","#name":"r"})"},
        {"<r/>", "{}"},
        {"<r><e/><w>  </w></r>", R"({"e":{},"w":{}})"},
        // Attribute and child of one name share the member.
        {"<r a=\"1\"><a>2</a></r>", R"({"a":["1","2"]})"},
        // Text is trimmed; line breaks with the blanks around them become one space.
        {"<r><t>\n   first  \n   second\r\n\tthird  </t></r>", R"({"t":"first second third"})"},
        {"<r><t>a  b</t></r>", R"({"t":"a  b"})"},
        // Entities, character references, CDATA; comments and PIs add nothing.
        {"<r><t>&lt;&amp;&gt;&quot;&apos; &#20013;&#x6587;</t></r>", R"({"t":"<&>\"' 中文"})"},
        {"<r><t><![CDATA[<x> & y]]></t></r>", R"({"t":"<x> & y"})"},
        {"<r><t>a<![CDATA[b]]>c</t></r>", R"({"t":"abc"})"},
        {"<?xml version=\"1.0\"?><!-- c --><r><?pi x?><t>v<!-- c --></t></r>", R"({"t":"v"})"},
        {"<r><t>浦发银行</t></r>", R"({"t":"浦发银行"})"},
        {"<r><名称 类=\"甲\">ab中c</名称><t>x</t><t>中</t></r>",
         R"({"名称":{"类":"甲","名称":"ab中c"},"t":["x","中"]})"},
        // Objects of one list with different members.
        {"<r><i a=\"1\" b=\"2\" c=\"3\"/><i d=\"4\"/><i/></r>",
         R"({"i":[{"a":"1","b":"2","c":"3"},{"d":"4"},{}]})"},
        {"<r xmlns:p=\"urn:x\"><p:t>1</p:t></r>", R"({"xmlns:p":"urn:x","p:t":"1"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(convert(c.xml), c.json);
    }
}

// A blank is a character at or below U+0020, for trimming and line-break folding alike: a
// full-width space (U+3000), a no-break space (U+00A0) and the other Unicode spaces are text.
TEST(xmlToJson, BlanksAreTheCharactersUpToSpace) {
    struct Case {
        const char* xml;
        const char* json;
    };
    const Case cases[] = {
        // A stock name that ends in a full-width space keeps it, in a document as the service
        // sends it.
        {"<root>\n  <item><stockcode>000002</stockcode><stockname>万科Ａ\u3000</stockname>"
         "</item>\n</root>",
         R"({"item":{"stockcode":"000002","stockname":"万科Ａ\u3000"}})"},
        {"<r><t>\u3000万科&#x3000;</t></r>", R"({"t":"\u3000万科\u3000"})"},
        {"<r><t>\u3000</t></r>", R"({"t":"\u3000"})"},
        {"<r><t> \u00a0平安\u00a0\t</t></r>", R"({"t":"\u00a0平安\u00a0"})"},
        {"<r><t>\u0085x\u2028</t></r>", R"({"t":"\u0085x\u2028"})"},
        // Around a line break the same: the blanks go, the full-width spaces stay.
        {"<r><t>平安\u3000 \n\t银行</t></r>", R"({"t":"平安\u3000 银行"})"},
        {"<r><t>平安\n \u3000银行</t></r>", R"({"t":"平安 \u3000银行"})"},
        {"<r><t>a&#13;&#9;\n &#9;b&#13;</t></r>", R"({"t":"a b"})"},
        // Blanks without a line break inside a text stay as they are.
        {"<r><t>a \t b</t></r>", R"({"t":"a \t b"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(xmlToJson(QString::fromUtf8(c.xml)), nlohmann::ordered_json::parse(c.json));
    }
}

TEST(xmlToJson, RejectedDocumentsGiveAnEmptyObject) {
    const char* rejected[] = {
        "",         "not xml at all", "<r a=\"1\" a=\"2\"/>",  "<r><t>1</t>", "<r><t>1</r>",
        "<r/><s/>", "<r>&nbsp;</r>",  "<r><t>&bogus;</t></r>",
    };
    for (const char* xml : rejected) {
        SCOPED_TRACE(xml);
        EXPECT_EQ(convert(xml), "{}");
    }
}

TEST(xmlToJson, EntityExpansionIsLimited) {
    std::string xml = "<!DOCTYPE r [<!ENTITY e0 \"xxxxxxxxxx\">";
    for (int i = 1; i < 10; ++i) {
        xml += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            xml += "&e" + std::to_string(i - 1) + ";";
        xml += "\">";
    }
    xml += "]><r><t>&e9;</t></r>";
    EXPECT_EQ(convert(xml.c_str()), "{}");
    EXPECT_EQ(convert("<!DOCTYPE r [<!ENTITY co \"Tamso\">]><r><t>&co;</t></r>"),
              R"({"t":"Tamso"})");
}

TEST(xmlToJson, MoneyFlowDocumentShape) {
    const auto document = xmlToJson(QString::fromUtf8(
        "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n"
        "<root>\n  <updatetime>2012-03-31 15:00</updatetime>\n  <updatetime>x</updatetime>\n"
        "  <item><exchange>1</exchange><stockcode>600000</stockcode>"
        "<stockname>浦发银行</stockname><inflowfunds>123456789</inflowfunds></item>\n"
        "  <item exchange=\"2\"><stockcode>000001</stockcode></item>\n"
        "  <item><exchange>1</exchange></item>\n</root>\n"));
    ASSERT_TRUE(document["item"].is_array());
    ASSERT_EQ(document["item"].size(), 3U);
    EXPECT_EQ(document["item"][0]["stockname"], "浦发银行");
    EXPECT_EQ(document["item"][1]["exchange"], "2");
    EXPECT_EQ(document["updatetime"][0], "2012-03-31 15:00");
    EXPECT_EQ(document.begin().key(), "updatetime");
}

TEST(xmlToJson, NestingDeeperThanTheLimitIsRefused) {
    const auto nested = [](int levels) {
        return QStringLiteral("<a>").repeated(levels) + QStringLiteral("x") +
               QStringLiteral("</a>").repeated(levels);
    };
    // The root is level 1; its object holds the levels below it.
    std::string expected = "\"x\"";
    for (int level = 2; level < tamso::kMaxNestingDepth; ++level)
        expected = "{\"a\":" + expected + "}";
    EXPECT_EQ(xmlToJson(nested(tamso::kMaxNestingDepth)).dump(), "{\"a\":" + expected + "}");
    EXPECT_EQ(xmlToJson(nested(tamso::kMaxNestingDepth + 1)).dump(), "{}");
    EXPECT_EQ(xmlToJson(nested(50000)).dump(), "{}");
}

TEST(xmlToJson, EntityTextBeyondTheDocumentTotalIsRefused) {
    const QString entity = QString(4000, u'x');
    const auto document = [&](int references, const QString& shape) {
        QString xml = QStringLiteral("<!DOCTYPE r [<!ENTITY e \"%1\">"
                                     "<!ATTLIST t d CDATA \"&e;\">]><r>")
                          .arg(entity);
        for (int i = 0; i < references; ++i)
            xml += shape;
        return xml + QStringLiteral("</r>");
    };
    // One run of 30,000 references to a 4,000-character entity: 120 million characters from a
    // 94 KB document.
    const QString bomb = document(30000, QStringLiteral("&e;"));
    ASSERT_LT(bomb.size(), 100000);
    EXPECT_EQ(xmlToJson(bomb).dump(), "{}");
    // The same through attribute values, given and defaulted.
    EXPECT_EQ(xmlToJson(document(30000, QStringLiteral("<t a=\"&e;\"/>"))).dump(), "{}");
    EXPECT_EQ(xmlToJson(document(30000, QStringLiteral("<t/>"))).dump(), "{}");
    // Within the total the entity expands as before.
    const auto few = xmlToJson(document(10, QStringLiteral("<u>&e;</u>")));
    ASSERT_TRUE(few["u"].is_array());
    EXPECT_EQ(few["u"].size(), 10U);
    EXPECT_EQ(few["u"][9], entity.toStdString());
}
