#include "grid/progressloop.h"

#include "grid/progressdialog.h"

#include <QCoreApplication>
#include <QTimer>

namespace tamso {

int RunProgressLoop(ProgressDialog& dialog, int count, const QString& label,
                    const ProgressLoopSource& source) {
    dialog.setValue(0);
    dialog.setMaxValue(count);
    dialog.setLabelCaption(label);
    dialog.Execute();

    int filled = 0;
    for (int r = 1; !source.atEnd(); ++r) {
        QCoreApplication::processEvents();
        if (dialog.Tag() == 0)
            break;
        dialog.setValue(r);
        source.fillRow(r);
        ++filled;
        source.next();
    }
    dialog.setValue(dialog.MaxValue());
    return filled;
}

void InitDeferredLoadTimer(QTimer& timer) {
    timer.stop();
    timer.setInterval(kDeferredLoadInterval);
    timer.setSingleShot(true);
}

} // namespace tamso
