#pragma once

#include "data/referencetables.h"
#include "shell/dataviews.h"
#include "shell/serviceaddresses.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>

class QLabel;
class QTimer;
class QToolButton;

namespace tamso {

// "排行榜（Ctrl+2）": a tool button's tooltip names its key.
QString toolButtonTip(const QString& caption, const QKeySequence& shortcut);

class MemDatabase;
class PassportPage;
class UpdateHandOff;
class ViewHost;

// What the main window takes from outside; main() fills it from the compiled settings, tests
// with temporary folders and a local service.
struct MainWindowSettings {
    QString dataDir;         // folder of the data files ("Data" under the current directory)
    QString dataKey;         // key of the scrambled reference files
    QString serviceUrl;      // base address of the service (ServiceAddresses "go")
    QString version;         // shown after "Tamsolet V"
    QString programFile;     // the program's own file: update leftovers are deleted beside it
    QString updatePublicKey; // base64 key trusted for program updates, beside Setting/update.pub
    bool showMoneyFlowButton = false; // the money-flow button is hidden unless asked for
};

// The main window: toolbar of six buttons, status bar, the view host showing one view at a time,
// the in-memory database ("MEMDB") and the reference tables.
//
// Data views are registered by kind (setDataViewFactory; the real ones in dataviews.cpp). The
// first press of a view's button creates it (parent: the view host, hidden), calls its
// prepareFirstShow once and shows it; later presses only show it again.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const MainWindowSettings& settings, QWidget* parent = nullptr);
    ~MainWindow() override;

    void setDataViewFactory(DataViewKind kind, DataViewFactory factory);
    // The view of a kind once created; null before.
    DataView* dataView(DataViewKind kind) const;
    // The view now shown in the view host (data view or passport page); null until the first.
    QWidget* currentView() const { return m_currentView; }
    // The passport view: made with the window, hidden, its page asked for when first opened.
    PassportPage* passportPage() const;
    bool passportRequested() const { return m_passportRequested; }

    MemDatabase& database() const { return *m_database; }
    ReferenceTables& tables() { return m_tables; }
    const ServiceAddresses& serviceAddresses() const { return m_addresses; }
    ViewHost* viewHost() const { return m_viewHost; }
    const MainWindowSettings& settings() const { return m_settings; }

public slots:
    void openPassport();
    void openRanking();
    void openPools();
    void openMoneyFlow();
    void openHelp();
    void startUpdate();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void initializeWindow();
    void onFirstShow();
    void shutDown();
    void openPassportAfterStart();
    void showDataAge();
    void showView(QWidget* view);
    void openDataView(DataViewKind kind);
    void deleteUpdateLeftovers();
    void buildToolBar();
    // Names every data file in use that could not be read, or nothing when all were read.
    void showDataErrors();
    QToolButton* addToolButton(const char* name, const QString& caption, int width, int icon,
                               const QKeySequence& shortcut);

    struct ViewEntry {
        DataViewFactory factory;
        QPointer<DataView> view;
    };

    MainWindowSettings m_settings;
    ServiceAddresses m_addresses;
    ReferenceTables m_tables;
    std::unique_ptr<MemDatabase> m_database;
    std::map<DataViewKind, ViewEntry> m_views;
    QPointer<QWidget> m_currentView;
    QPointer<PassportPage> m_passportPage; // made hidden with the window, loaded when opened
    bool m_passportRequested = false;      // its page was asked for (once per window)
    bool m_closing = false;
    QString m_referenceError; // why the reference files could not be read; empty when they were
    QLabel* m_dataErrorLabel = nullptr;

    QWidget* m_toolBar = nullptr;
    QToolButton* m_passportButton = nullptr;
    QToolButton* m_rankingButton = nullptr;
    QToolButton* m_poolsButton = nullptr;
    QToolButton* m_helpButton = nullptr;
    QToolButton* m_updateButton = nullptr;
    QToolButton* m_moneyFlowButton = nullptr;
    ViewHost* m_viewHost = nullptr;
    QTimer* m_startTimer = nullptr;
    UpdateHandOff* m_updateHandOff = nullptr;
};

} // namespace tamso
