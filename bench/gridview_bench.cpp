// The result grid with its view on 20,000 rows of 12 columns: writing every cell while the view
// shows the grid, and painting one screen of it at the end of the list (the cost of a paint must
// not grow with the row count).
#include "grid/cellpaint.h"
#include "grid/gridview.h"
#include "grid/resultgrid.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace tamso;

constexpr int kRows = 20000;
constexpr int kCols = 12;

// Each call writes other texts than the last, so no write is skipped as unchanged.
void fill(ResultGrid& grid) {
    static int pass = 0;
    ++pass;
    resetGrid(grid, kRows);
    for (int r = 1; r <= kRows; ++r) {
        grid.setObject(0, r, r + pass);
        for (int c = 0; c < kCols; ++c)
            grid.setCell(c, r, QString::number(r * kCols + c + pass));
    }
}

GridView& shownView() {
    static GridView* view = [] {
        auto* v = new GridView;
        v->grid().setColCount(kCols);
        v->grid().setHeaderCommaText(u"排名,私募名称,浮动盈亏,平均回报率,当前资金量,累计回报率,"
                                     u"年化收益率,操作股票数,盈利股票数,盈利股票占比,"
                                     u"持股最长时间,平均持股时间");
        v->resize(1400, 800);
        v->show();
        return v;
    }();
    return *view;
}

void BM_FillShownGrid(benchmark::State& state) {
    GridView& view = shownView();
    for (auto _ : state) {
        fill(view.grid());
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_FillShownGrid)->Unit(benchmark::kMillisecond);

void BM_PaintScreenAtEnd(benchmark::State& state) {
    GridView& view = shownView();
    fill(view.grid());
    view.scrollToBottom();
    QCoreApplication::processEvents();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_PaintScreenAtEnd)->Unit(benchmark::kMillisecond);

} // namespace
