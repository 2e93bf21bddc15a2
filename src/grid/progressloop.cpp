#include "grid/progressloop.h"

#include "grid/progressdialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>

namespace tamso {

ProgressLoopResult runProgressLoop(ProgressDialog& dialog, int count, const QString& label,
                                   const ProgressLoopSource& source) {
    ProgressLoopResult result;
    const QPointer<ProgressDialog> guard(&dialog);
    const QMetaObject::Connection cancel = QObject::connect(&dialog, &ProgressDialog::canceled,
                                                            [&result] { result.cancelled = true; });
    // Whichever way the loop ends (an exception from the source included), the dialog closes and
    // no longer reports to this call's result.
    const auto finish = qScopeGuard([&] {
        QObject::disconnect(cancel);
        if (!guard.isNull())
            dialog.setValue(dialog.maximum());
    });
    dialog.setValue(0);
    dialog.setMaximum(count);
    dialog.setLabelText(label);
    dialog.show();

    QElapsedTimer sinceEvents;
    for (int r = 1; !source.atEnd(); ++r) {
        if (r == 1 || sinceEvents.hasExpired(kProgressEventIntervalMs)) {
            QCoreApplication::processEvents();
            sinceEvents.start();
        }
        // The dialog goes with its view: nothing the loop holds may be used any more.
        if (guard.isNull()) {
            result.cancelled = true;
            return result;
        }
        if (result.cancelled)
            break;
        dialog.setValue(r);
        source.fillRow(r);
        // A handler run by fillRow may have destroyed the view and with it the source.
        if (guard.isNull()) {
            result.cancelled = true;
            return result;
        }
        ++result.filled;
        source.next();
    }
    return result;
}

} // namespace tamso
