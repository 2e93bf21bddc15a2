#pragma once

#include "grid/messagebox.h"
#include "platform/analysistables.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <span>

class QLineEdit;
class QTimer;

namespace tamso {

class MemDatabase;
struct ReferenceTables;

// What the main window hands a data view when it creates it. The references stay valid for as
// long as the view lives (the main window destroys its views before the database and tables).
struct ViewContext {
    MemDatabase& db;         // the in-memory database ("MEMDB") the views load their tables into
    ReferenceTables& tables; // stock, sector and holder names (loaded at the first show)
    QString dataDir;         // the data folder ("Data" under the current directory)
    QWidget* mainWindow;     // parent for message boxes and dialogs
    QUrl serviceBase;        // the service's base address (the money-flow lists are built on it)
};

// What loading a view's table files found.
struct ViewTableReport {
    QStringList loaded;  // tables loaded by this call, named as their files record them
    QStringList missing; // tables neither held nor loadable (file missing, damaged or holding
                         // another table)
    QStringList errors;  // one line per file that exists but could not be loaded: file and reason
    bool dataMissing() const { return !missing.isEmpty(); }
};

// Loads each table the database does not hold yet from its file in dataDir, in the given order.
// A missing or damaged file, or one that records another table, marks its table as missing (all
// but a missing one are logged with the reason); the tables that did load stay. Never throws.
ViewTableReport loadViewTables(MemDatabase& db, const QString& dataDir,
                               std::span<const AnalysisTable> tables);

// The base of the data views (ranking, pools, money flow).
//
// The main window creates a view on the first press of its button (parent: the view host,
// hidden), calls prepareFirstShow() exactly once, then shows it. Later presses only show it
// again; the view keeps its state while hidden. prepareFirstShow does the quick set-up and arms
// the deferred first load, which runs onDeferredLoad() once, 100 ms later, when the view is
// already on screen.
class DataView : public QWidget {
    Q_OBJECT
public:
    DataView(const ViewContext& context, QWidget* parent = nullptr);
    ~DataView() override;

    virtual void prepareFirstShow() = 0;
    // The data files changed under the running program: the main window has emptied the database
    // and read the reference tables anew. The view loads its tables again and refills what it
    // shows, keeping the fund or stock it showed where the new data still hold it. The default
    // does nothing (a view without tables).
    virtual void reloadData() {}
    // True while the view fills from the database in a wait: the data must not change under it.
    virtual bool isBusy() const { return false; }
    // The window is closing and its shared data go: the view ends any fill it runs and starts
    // no more work. The base stops the deferred first load.
    virtual void stopWork();

    // Receives every message the view shows; the default shows a message box. Tests capture them.
    void setMessageSink(MessageSink sink) { m_messageSink = std::move(sink); }
    const ViewContext& context() const { return m_context; }
    QTimer& deferredLoadTimer() const { return *m_deferredLoad; }
    // Data files of this view that could not be read, one line each (file and reason), for as
    // long as the view works on incomplete data.
    const QStringList& dataErrors() const { return m_dataErrors; }

    static constexpr int kDeferredLoadInterval = 100;

signals:
    void dataErrorsChanged();
    // The view's data files are missing: whoever listens offers the ways to data with text (the
    // view's own message) in place of the message alone.
    void dataMissing(const QString& text);

protected:
    // Starts the 100 ms single-shot timer of the deferred first load.
    void armDeferredLoad();
    virtual void onDeferredLoad() {}

    void showMessage(const QString& text, MessageIcon icon);
    // The view's data files are missing: the message, with the ways to data where offered.
    void showDataMissing(const QString& text);
    void reportDataErrors(const QStringList& errors);
    // Runs action when Enter or Return is pressed in edit; the key still reaches the edit.
    void runOnEnter(QLineEdit* edit, std::function<void()> action);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ViewContext m_context;
    MessageSink m_messageSink;
    QStringList m_dataErrors;
    QTimer* m_deferredLoad;
    QLineEdit* m_searchEdit = nullptr;
    std::function<void()> m_searchAction;
};

} // namespace tamso
