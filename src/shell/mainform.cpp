/*
 * Main window: a fixed-height toolbar over a main panel that shows one frame at a time, plus a
 * status bar. The constructor builds the widgets, installs the data-view factories, then sets the
 * title, removes update leftovers and derives the service addresses. The first non-spontaneous
 * show loads the reference tables. On success a 100 ms single-shot timer then opens the passport
 * frame, whose page load is waited on with the event loop running. A data view is made on the
 * first press of its button, placed hidden, given MyShow() once, then shown through ShowFrame,
 * which hides the current frame. Closing sets m_closing, stops the browser wait and closes the
 * database.
 */
#include "shell/mainform.h"

#include "platform/memdatabase.h"
#include "shell/loginframe.h"
#include "shell/mainpanel.h"
#include "shell/messagebox.h"
#include "shell/toolbaricons.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

namespace tamso {

namespace {
// Also the height of every toolbar button.
constexpr int kToolBarHeight = 49;
constexpr int kStatusBarHeight = 21;
} // namespace

TMainForm::TMainForm(const MainFormSettings& settings, QWidget* parent)
    : QMainWindow(parent)
    , m_settings(settings)
    , m_myDB(std::make_unique<MemDatabase>(QStringLiteral("MEMDB"))) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Tamsolet"));
    // The normal size, later clipped to the screen and centred.
    resize(821, 537);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildToolBar();
    layout->addWidget(m_toolBar);
    m_mainPanel = new TMainPanel(central);
    m_mainPanel->setObjectName(QStringLiteral("MainPanel"));
    m_mainPanel->setCaption(QStringLiteral("正在载入数据，请稍候..."));
    layout->addWidget(m_mainPanel, 1);
    setCentralWidget(central);

    QStatusBar* status = statusBar();
    status->setObjectName(QStringLiteral("bsSkinStatusBar1"));
    status->setSizeGripEnabled(false);
    status->setFixedHeight(kStatusBarHeight);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Started from FormShow, so the passport page opens after the show event has returned.
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);

    // Polls for the updater's window once the update hand-off starts it.
    UpdateTimer = new QTimer(this);
    UpdateTimer->setObjectName(QStringLiteral("UpdateTimer"));
    UpdateTimer->setInterval(1000);

    // Opens maximised; its normal size is centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On an 800x600 available area, 821x537 becomes 800x537, and its rectangle is then centred
        // on that area.
        resize(size().boundedTo(area.size()));
        QRect frame = rect();
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
    // Maximised only after the normal geometry is set, so restoring the window gives the centred
    // size.
    setWindowState(Qt::WindowMaximized);

    // Factories are installed before any button can be pressed; FormCreate then builds the address
    // table that LoginButtonClick and HelpButtonClick read.
    InstallDataViews(*this);
    FormCreate();
}

TMainForm::~TMainForm() = default;

TLoginFrame* TMainForm::loginFrame() const {
    return m_loginFrame.data();
}

QToolButton* TMainForm::AddToolButton(const char* name, const QString& caption, int width,
                                      int icon) {
    auto* button = new QToolButton(m_toolBar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setIcon(MakeToolbarIcon(ToolbarIcon(icon)));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    // Width comes from the caller: 100 for most buttons, 120 for the longer caption.
    button->setFixedSize(width, kToolBarHeight);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void TMainForm::BuildToolBar() {
    m_toolBar = new QWidget(this);
    m_toolBar->setObjectName(QStringLiteral("bsSkinToolBar1"));
    m_toolBar->setAttribute(Qt::WA_StyledBackground);
    m_toolBar->setFixedHeight(kToolBarHeight);
    auto* bar = new QHBoxLayout(m_toolBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);

    LoginButton = AddToolButton("LoginButton", QStringLiteral("通行证"), 100, 0);
    PHBButton = AddToolButton("PHBButton", QStringLiteral("排行榜"), 100, 1);
    XGCButton = AddToolButton("XGCButton", QStringLiteral("选股池"), 100, 2);
    ZGLHBButton = AddToolButton("ZGLHBButton", QStringLiteral("庄股龙虎榜"), 120, 5);
    HelpButton = AddToolButton("HelpButton", QStringLiteral("帮助"), 100, 3);
    bsSkinSpeedButton1 = AddToolButton("bsSkinSpeedButton1", QStringLiteral("数据更新"), 100, 4);
    // The money-flow button exists but nothing shows it.
    ZGLHBButton->setVisible(false);

    // Five buttons sit at the left; the stretch pushes the update button to the right edge.
    for (QToolButton* button : {LoginButton, PHBButton, XGCButton, ZGLHBButton, HelpButton})
        bar->addWidget(button);
    bar->addStretch(1);
    bar->addWidget(bsSkinSpeedButton1);

    connect(LoginButton, &QToolButton::clicked, this, &TMainForm::LoginButtonClick);
    connect(PHBButton, &QToolButton::clicked, this, &TMainForm::PHBButtonClick);
    connect(XGCButton, &QToolButton::clicked, this, &TMainForm::XGCButtonClick);
    connect(ZGLHBButton, &QToolButton::clicked, this, &TMainForm::ZGLHBButtonClick);
    connect(HelpButton, &QToolButton::clicked, this, &TMainForm::HelpButtonClick);
    // bsSkinSpeedButton1 (数据更新) is connected by the update hand-off.
}

void TMainForm::FormCreate() {
    // Replaces the plain title set in the constructor with one that carries the version.
    setWindowTitle(QStringLiteral("Tamsolet V") + m_settings.version);
    DeleteUpdateLeftovers();
    m_ksJson.Build(m_settings.serviceUrl);
}

void TMainForm::DeleteUpdateLeftovers() {
    // With no program file named, nothing is deleted.
    if (m_settings.programFile.isEmpty())
        return;
    const QFileInfo program(m_settings.programFile);
    QDir dir = program.absoluteDir();
    // The program file with its extension changed to ".tmp" ("tamsolet" -> "tamsolet.tmp").
    const QString suffix = program.suffix();
    QString stem = program.fileName();
    if (!suffix.isEmpty())
        stem.chop(suffix.size() + 1);
    QFile::remove(dir.filePath(stem + QStringLiteral(".tmp")));
    // The updater's leftover; its name compares without regard to case.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : entries)
        if (name.compare(QStringLiteral("download.tmp"), Qt::CaseInsensitive) == 0)
            QFile::remove(dir.filePath(name));
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous shows, which come from the window system such as restoring from minimised, do
    // not rerun the load.
    if (!event->spontaneous())
        FormShow();
}

void TMainForm::FormShow() {
    try {
        m_tables.loadMissing(m_settings.dataDir, m_settings.dataKey);
    } catch (const std::exception& e) {
        // The error's own message; the passport page then does not open by itself. Shown once
        // the window is up, not from inside the show event.
        const QString message = QString::fromUtf8(e.what());
        // With this as context, the queued box is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this, message] { ShowErrorBox(this, message); });
        return;
    }
    // Reached only when the tables loaded, so a load error keeps the passport page from opening by
    // itself.
    Timer1->start();
}

void TMainForm::Timer1Timer() {
    Timer1->stop();
    LoginButtonClick();
}

void TMainForm::LoginButtonClick() {
    // The frame is made once; later presses only show it again.
    if (!m_loginFrame) {
        m_loginFrame = new TLoginFrame(m_mainPanel);
        m_loginFrame->hide();
        m_mainPanel->place(m_loginFrame);
        m_loginFrame->Navigate(QUrl(m_ksJson.Url("login")));
        // Other buttons stay usable while the page loads; their views show meanwhile.
        QPointer<TMainForm> self(this);
        // The event loop runs during the wait, so the window may close or be destroyed. self,
        // m_closing and m_loginFrame, which empties if the frame is deleted, are checked
        // afterwards.
        m_loginFrame->WaitForDocument();
        if (!self || m_closing || !m_loginFrame)
            return;
    }
    // Also shown after a failed load, with the browser's error page in it.
    ShowFrame(m_loginFrame);
}

void TMainForm::HelpButtonClick() {
    QDesktopServices::openUrl(QUrl(m_ksJson.Url("help")));
}

void TMainForm::PHBButtonClick() {
    OpenDataView(DataViewSlot::PHB);
}

void TMainForm::XGCButtonClick() {
    OpenDataView(DataViewSlot::XGC);
}

void TMainForm::ZGLHBButtonClick() {
    OpenDataView(DataViewSlot::ZGLHB);
}

void TMainForm::setDataViewFactory(DataViewSlot slot, DataViewFactory factory) {
    // Replacing a factory does not affect a view already made for that slot.
    m_views[slot].factory = std::move(factory);
}

DataView* TMainForm::dataView(DataViewSlot slot) const {
    const auto it = m_views.find(slot);
    return it == m_views.end() ? nullptr : it->second.view.data();
}

void TMainForm::OpenDataView(DataViewSlot slot) {
    // operator[] creates an empty entry for a slot that has no factory, and the press then does
    // nothing.
    ViewEntry& entry = m_views[slot];
    if (!entry.view) {
        if (!entry.factory)
            return;
        // The context refers to members owned by this form, so it stays valid for as long as the
        // views exist.
        const ViewContext context{*m_myDB, m_tables, m_settings.dataDir, this};
        DataView* view = entry.factory(context, m_mainPanel);
        // Hidden before placing and MyShow() so the view appears only through ShowFrame. The
        // entry.view check makes MyShow() run once per view.
        view->hide();
        m_mainPanel->place(view);
        entry.view = view;
        view->MyShow();
    }
    ShowFrame(entry.view);
}

void TMainForm::ShowFrame(QWidget* frame) {
    // The first call has no current frame to hide.
    if (m_curFrame)
        m_curFrame->hide();
    m_curFrame = frame;
    m_mainPanel->place(frame);
    frame->show();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Runs the shutdown before the base handler accepts the close.
    FormClose();
    QMainWindow::closeEvent(event);
}

void TMainForm::FormClose() {
    // Read by LoginButtonClick after its wait, so a close during the page load stops it from
    // showing the frame.
    m_closing = true;
    // Stop() also ends a WaitForDocument still running.
    if (m_loginFrame)
        m_loginFrame->Stop();
    m_myDB->close();
    m_tables.holders.release();
    m_tables.sectors.release();
}

} // namespace tamso
