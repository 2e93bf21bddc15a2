#include "shell/dataviews.h"

#include "shell/mainwindow.h"
#include "views/moneyflow/moneyflowview.h"
#include "views/pools/poolsview.h"
#include "views/ranking/rankingview.h"

namespace tamso {

// One line per data view, e.g.
//     window.setDataViewFactory(DataViewKind::Ranking, makeDataViewFactory<RankingView>());
// A kind without a factory leaves its button without effect.
void installDataViews(MainWindow& window) {
    window.setDataViewFactory(DataViewKind::Ranking, makeDataViewFactory<RankingView>());
    window.setDataViewFactory(DataViewKind::Pools, makeDataViewFactory<PoolsView>());
    window.setDataViewFactory(DataViewKind::MoneyFlow, makeDataViewFactory<MoneyFlowView>());
}

} // namespace tamso
