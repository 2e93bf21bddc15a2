// A money-flow stock list of 5,000 items from a loopback server to a filled, painted grid, and
// its parts: the transfer, the conversion (GBK text, packed JSON, grid rows) and the fill with
// one paint of the shown grid.
#include "data/textcodec.h"
#include "data/xmltojson.h"
#include "grid/gridview.h"
#include "grid/resultgrid.h"
#include "platform/httpclient.h"
#include "support/scriptedhttpserver.h"
#include "views/moneyflow/moneyflowgrid.h"
#include "views/moneyflow/moneyflowstocklist.h"
#include "views/pools/poolpainter.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

using namespace tamso;
using namespace tamso::test;

// The items alternate between exchange 1 and exchange 2. BM_Conversion expects half of them, 2,500
// rows, back from the conversion.
constexpr int kItems = 5000;
const QString kTarget = QStringLiteral("/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=0");

// Each item's values come from its index. For i = 3: exchange 2, code 600003, name 股票3,
// updownratio (3 − 100) / 10 = −9.7, inflowfunds 3 × 12345.67 = 37037.01. If encoding to GBK
// fails, the body is empty.
QByteArray stockDocument() {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<root>"
                                 "<updatetime>2012-03-30 15:00</updatetime>"
                                 "<updatetime>2012-03-30 15:00</updatetime>\n");
    for (int i = 0; i < kItems; ++i)
        xml += QStringLiteral("<item><exchange>%1</exchange><stockcode>%2</stockcode>"
                              "<stockname>股票%3</stockname><updownratio>%4</updownratio>"
                              "<inflowfunds>%5</inflowfunds><relativeinflow>0.%3</relativeinflow>"
                              "<inoutvalueratio>1.%3</inoutvalueratio><dlnl>-2.%3</dlnl>"
                              "<zlzpbbh>3.%3</zlzpbbh><zlzpbzs>4.%3</zlzpbzs>"
                              "<peratio>15.%3</peratio><pbratio>2.%3</pbratio><eps>0.%3</eps>"
                              "</item>\n")
                   .arg(i % 2 + 1)
                   .arg(600000 + i)
                   .arg(i)
                   .arg(double(i % 200 - 100) / 10)
                   .arg(double(i) * 12345.67);
    xml += QStringLiteral("</root>\n");
    return encodeGbk(xml).value_or(QByteArray());
}

// The server serves the body at kTarget to the client. The view has the stock-list columns, the
// pool painter and a 1200 × 700 size, matching the image it renders into.
struct Fixture {
    Fixture()
        : body(stockDocument()) {
        server.setResponse(kTarget, ScriptedResponse::ok(body));
        view.grid().setColCount(kStockColumnCount);
        view.grid().setHeaderCommaText(stockGridHeader());
        installPoolPainter(view);
        view.resize(1200, 700);
        view.show();
    }
    QByteArray body;
    ScriptedHttpServer server;
    HttpClient client;
    GridView view;
    QImage image{QSize(1200, 700), QImage::Format_ARGB32_Premultiplied};
};

Fixture& fixture() {
    // The fixture is built on first use and kept for the whole run. All four benchmarks share one
    // body, server, client and view.
    static Fixture* f = new Fixture;
    return *f;
}

// The same chain runs in each iteration: GBK bytes are decoded to text, the XML is turned into
// JSON, and readStockList is called with 1.
StockList convert(const QByteArray& body) {
    return readStockList(xmlToJson(decodeGbk(body)), 1);
}

void fillAndPaint(Fixture& f, const StockList& list) {
    fillStockGrid(f.view.grid(), list);
    // Pending events are handled first, so that the render paints the grid as the fill left it.
    QCoreApplication::processEvents();
    f.view.render(&f.image);
}

void BM_Transfer(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const HttpResult result = f.client.get(f.server.url(kTarget));
        if (!result.ok || result.body.size() != f.body.size())
            state.SkipWithError("transfer failed");
    }
    state.SetBytesProcessed(state.iterations() * f.body.size());
}
BENCHMARK(BM_Transfer)->Unit(benchmark::kMillisecond);

void BM_Conversion(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const StockList list = convert(f.body);
        if (list.rows.size() != std::size_t(kItems / 2))
            state.SkipWithError("conversion lost rows");
    }
}
BENCHMARK(BM_Conversion)->Unit(benchmark::kMillisecond);

void BM_FillAndPaint(benchmark::State& state) {
    Fixture& f = fixture();
    // The list is converted once, outside the loop. Only the clear, the fill and the paint are
    // timed.
    const StockList list = convert(f.body);
    for (auto _ : state) {
        // An emptied grid first, so every pass writes every cell.
        clearMoneyFlowGrid(f.view.grid(), 0);
        fillAndPaint(f, list);
    }
}
BENCHMARK(BM_FillAndPaint)->Unit(benchmark::kMillisecond);

void BM_WholeList(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        clearMoneyFlowGrid(f.view.grid(), 0);
        // This runs the whole path each pass: clear, transfer, conversion, fill and paint. Unlike
        // the separate benchmarks, it does not check the transfer or the number of rows.
        const HttpResult result = f.client.get(f.server.url(kTarget));
        fillAndPaint(f, convert(result.body));
    }
}
BENCHMARK(BM_WholeList)->Unit(benchmark::kMillisecond);

} // namespace
