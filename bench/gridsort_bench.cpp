// Sorting the ranking list of 20,000 funds by a clicked column: the order alone (keys read back
// from the cell texts, compared, stably sorted) per kind of column, and the whole click on a
// shown list (order, the view's rows rearranged with the selection, one paint).
#include "widgetbenchmain.h"

#include "data/valueformat.h"
#include "grid/gridsort.h"
#include "grid/gridview.h"
#include "grid/resultgrid.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace tamso;

constexpr int kRows = 20000;
constexpr int kCols = 12;

// Texts as the ranking list shows them, from a fixed random sequence.
void fillLikeTheRankingList(ResultGrid& grid) {
    grid.setColCount(kCols);
    grid.setHeaderCommaText(u"排名,私募名称,浮动盈亏,平均回报率,当前资金量,累计回报率,年化收益率,"
                            u"操作股票数,盈利股票数,盈利股票占比,持股最长时间,平均持股时间");
    resetGrid(grid, kRows);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> rate(-9000, 30000);
    std::uniform_real_distribution<double> amount(1e5, 5e9);
    std::uniform_int_distribution<int> count(1, 400);
    std::uniform_int_distribution<int> months(1, 120);
    const QString syllables = QStringLiteral("华安信达泰和盛丰鼎恒瑞国中新东方金石海润天元");
    std::uniform_int_distribution<int> syllable(0, int(syllables.size()) - 1);
    for (int r = 1; r <= kRows; ++r) {
        QString name;
        for (int k = 0; k < 4; ++k)
            name += syllables[syllable(random)];
        name += QStringLiteral("投资%1号").arg(r % 97);
        const QString texts[kCols] = {
            QString::number(r),
            name,
            percentText(rate(random)),
            percentText(rate(random)),
            amountTextSingle(amount(random)),
            percentText(rate(random)),
            percentText(rate(random)),
            QString::number(count(random)),
            QString::number(count(random)),
            percentText(rate(random)),
            monthsText(months(random)),
            monthsText(months(random)),
        };
        grid.setRowTexts(r, texts);
        grid.setObject(0, r, r);
    }
}

ResultGrid& rankingGrid() {
    static ResultGrid* grid = [] {
        auto* g = new ResultGrid;
        fillLikeTheRankingList(*g);
        return g;
    }();
    return *grid;
}

// The order of one column: 4 amounts (万/亿), 2 percentages, 1 names, 10 months, 7 counts.
void BM_SortColumn(benchmark::State& state) {
    const ResultGrid& grid = rankingGrid();
    const int col = int(state.range(0));
    Qt::SortOrder order = Qt::DescendingOrder;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sortedGridRows(grid, col, order).data());
        order = order == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SortColumn)->Arg(4)->Arg(2)->Arg(1)->Arg(10)->Arg(7)->Unit(benchmark::kMillisecond);

GridView& shownList() {
    static GridView* view = [] {
        auto* v = new GridView;
        v->setColumnSorting(true);
        fillLikeTheRankingList(v->grid());
        v->grid().setCurrentRow(kRows / 2);
        v->resize(1400, 800);
        v->show();
        QCoreApplication::processEvents();
        runAfterBenchmarks([v] { delete v; });
        return v;
    }();
    return *view;
}

// A click on a title of the shown list, until the list is painted in the new order; the
// columns alternate so every iteration sorts.
void BM_SortShownList(benchmark::State& state) {
    GridView& view = shownList();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    int pass = 0;
    for (auto _ : state) {
        view.setSortState({pass % 2 == 0 ? 4 : 2, Qt::DescendingOrder});
        QCoreApplication::processEvents();
        view.render(&image);
        ++pass;
    }
    view.setSortState({});
}
BENCHMARK(BM_SortShownList)->Unit(benchmark::kMillisecond);

} // namespace
