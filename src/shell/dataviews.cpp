#include "shell/dataviews.h"

#include "shell/mainform.h"

namespace tamso {

// One line per data view, e.g.
//     form.setDataViewFactory(DataViewSlot::PHB, MakeDataViewFactory<TSMPHBFrame>());
// A slot without a factory leaves its button without effect.
void InstallDataViews(TMainForm& form) {
    (void)form;
}

} // namespace tamso
