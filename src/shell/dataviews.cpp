#include "shell/dataviews.h"

#include "shell/mainform.h"
#include "views/pools/tsmxgcframe.h"
#include "views/ranking/smphbframe.h"

namespace tamso {

// One line per data view, e.g.
//     form.setDataViewFactory(DataViewSlot::PHB, MakeDataViewFactory<TSMPHBFrame>());
// A slot without a factory leaves its button without effect.
void InstallDataViews(TMainForm& form) {
    form.setDataViewFactory(DataViewSlot::PHB, MakeDataViewFactory<TSMPHBFrame>());
    form.setDataViewFactory(DataViewSlot::XGC, MakeDataViewFactory<TSMXGCFrame>());
}

} // namespace tamso
