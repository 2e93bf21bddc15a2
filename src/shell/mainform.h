#pragma once

#include "data/referencetables.h"
#include "shell/dataviews.h"
#include "shell/ksjson.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>

class QTimer;
class QToolButton;

namespace tamso {

class MemDatabase;
class TLoginFrame;
class TMainPanel;

// What the main window takes from outside; main() fills it from the compiled settings, tests
// with temporary folders and a local service.
struct MainFormSettings {
    QString dataDir;     // folder of the data files ("Data" under the current directory)
    QString dataKey;     // key of the scrambled reference files
    QString serviceUrl;  // base address of the service (TKSJson "go")
    QString version;     // shown after "Tamsolet V"
    QString programFile; // the program's own file: update leftovers are deleted beside it
};

// The main window: toolbar of six buttons, empty status bar, the client panel MainPanel with one
// view at a time, the in-memory database MyDB ("MEMDB") and the reference tables.
//
// Data views are registered by slot (setDataViewFactory; the real ones in dataviews.cpp). The
// first press of a view's button creates it (parent MainPanel, hidden), calls its MyShow once and
// shows it; later presses only show it again.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(const MainFormSettings& settings, QWidget* parent = nullptr);
    ~TMainForm() override;

    void setDataViewFactory(DataViewSlot slot, DataViewFactory factory);
    // The view of a slot once created; null before.
    DataView* dataView(DataViewSlot slot) const;
    // The view now shown in MainPanel (data view or passport view); null until the first.
    QWidget* CurFrame() const { return m_curFrame; }
    TLoginFrame* loginFrame() const;

    MemDatabase& MyDB() const { return *m_myDB; }
    ReferenceTables& tables() { return m_tables; }
    const TKSJson& KSJson() const { return m_ksJson; }
    TMainPanel* MainPanel() const { return m_mainPanel; }
    const MainFormSettings& settings() const { return m_settings; }

public slots:
    void LoginButtonClick();
    void PHBButtonClick();
    void XGCButtonClick();
    void ZGLHBButtonClick();
    void HelpButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void Timer1Timer();
    void ShowFrame(QWidget* frame);
    void OpenDataView(DataViewSlot slot);
    void DeleteUpdateLeftovers();
    void BuildToolBar();
    QToolButton* AddToolButton(const char* name, const QString& caption, int width, int icon);

    struct ViewEntry {
        DataViewFactory factory;
        QPointer<DataView> view;
    };

    MainFormSettings m_settings;
    TKSJson m_ksJson;
    ReferenceTables m_tables;
    std::unique_ptr<MemDatabase> m_myDB;
    std::map<DataViewSlot, ViewEntry> m_views;
    QPointer<QWidget> m_curFrame;
    QPointer<TLoginFrame> m_loginFrame;
    bool m_closing = false;

    QWidget* m_toolBar = nullptr;
    QToolButton* LoginButton = nullptr;
    QToolButton* PHBButton = nullptr;
    QToolButton* XGCButton = nullptr;
    QToolButton* HelpButton = nullptr;
    QToolButton* bsSkinSpeedButton1 = nullptr;
    QToolButton* ZGLHBButton = nullptr;
    TMainPanel* m_mainPanel = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* UpdateTimer = nullptr;
};

} // namespace tamso
