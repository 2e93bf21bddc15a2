#pragma once

#include <QString>
#include <QWidget>

namespace tamso {

class MemDatabase;
struct ReferenceTables;

// What the main window hands a data view when it creates it. The references stay valid for the
// whole run (the main window outlives its views).
struct ViewContext {
    MemDatabase& db;         // MyDB, "MEMDB": the views load their tables into it
    ReferenceTables& tables; // stock, sector and holder names (loaded at the first show)
    QString dataDir;         // the data folder ("Data" under the current directory)
    QWidget* mainWindow;     // parent for message boxes and dialogs
};

// A data view (ranking, pools, money flow): created by the main window on the first press of its
// button with the main panel as parent (hidden), then MyShow() is called exactly once, then the
// view is shown in the panel. Later presses only show it again; the view keeps its state while
// hidden. MyShow does the quick set-up and arms the deferred first load (InitDeferredLoadTimer).
class DataView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void MyShow() = 0;
};

} // namespace tamso
