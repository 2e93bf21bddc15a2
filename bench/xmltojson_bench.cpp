// XmlToJson on a money-flow stock list against a bare QXmlStreamReader pass over the same text.
#include "data/xmltojson.h"

#include <QString>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 5000;

const QString& document() {
    static const QString text = [] {
        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<root>\n"
                                     "  <updatetime>2012-03-31 15:00:00</updatetime>\n"
                                     "  <updatetime>2012-03-30 15:00:00</updatetime>\n");
        const QString names[] = {QStringLiteral("浦发银行"), QStringLiteral("平安银行"),
                                 QStringLiteral("中国石化"), QStringLiteral("万科Ａ")};
        for (int i = 0; i < kItems; ++i) {
            const double v = (i % 97) - 48.5;
            xml += QStringLiteral("  <item>\n    <exchange>%1</exchange>\n"
                                  "    <stockcode>%2</stockcode>\n"
                                  "    <stockname>%3</stockname>\n")
                       .arg(i % 2 + 1)
                       .arg(600000 + i, 6, 10, QLatin1Char('0'))
                       .arg(names[i % 4]);
            const char* fields[] = {
                "updownratio", "inflowfunds", "relativeinflow", "inoutvalueratio", "dlnl",
                "zlzpbbh",     "zlzpbzs",     "peratio",        "pbratio",         "eps"};
            for (int f = 0; f < 10; ++f)
                xml += QStringLiteral("    <%1>%2</%1>\n")
                           .arg(QLatin1String(fields[f]))
                           .arg(v * (f + 1) * (f == 1 ? 100000.0 : 1.0), 0, 'f', 2);
            xml += QStringLiteral("  </item>\n");
        }
        xml += QStringLiteral("</root>\n");
        return xml;
    }();
    return text;
}

void BM_XmlToJson(benchmark::State& state) {
    const QString& xml = document();
    for (auto _ : state) {
        const auto json = tamso::XmlToJson(xml);
        if (json["item"].size() != kItems)
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(state.iterations() * xml.size() * qsizetype(sizeof(QChar)));
}

void BM_BareXmlStreamReader(benchmark::State& state) {
    const QString& xml = document();
    for (auto _ : state) {
        QXmlStreamReader reader(xml);
        qsizetype tokens = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
        if (reader.hasError())
            state.SkipWithError("reader failed");
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(state.iterations() * xml.size() * qsizetype(sizeof(QChar)));
}

} // namespace

BENCHMARK(BM_XmlToJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareXmlStreamReader)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
