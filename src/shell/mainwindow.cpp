#include "shell/mainwindow.h"

#include "data/valueformat.h"
#include "grid/messagebox.h"
#include "grid/uilog.h"
#include "grid/viewparts.h"
#include "platform/analysistables.h"
#include "platform/memdatabase.h"
#include "platform/serviceaddress.h"
#include "shell/passportpage.h"
#include "shell/stocksearchbar.h"
#include "shell/toolbaricons.h"
#include "shell/updatehandoff.h"
#include "shell/viewhost.h"
#include "update/channelkeys.h"
#include "update/programfiles.h"
#include "views/follow/followmovesdialog.h"
#include "views/holders/stocksearchfield.h"
#include "views/status/dataage.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <array>
#include <exception>

namespace tamso {

namespace {
constexpr int kToolBarHeight = 49;
constexpr int kStatusBarHeight = 21;
constexpr QSize kMinimumSize(kSmallestViewSize.width(),
                             kSmallestViewSize.height() + kToolBarHeight + kStatusBarHeight);
} // namespace

MainWindow::MainWindow(const MainWindowSettings& settings, QWidget* parent)
    : QMainWindow(parent)
    , m_settings(settings)
    , m_database(std::make_unique<MemDatabase>(QStringLiteral("MEMDB"))) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Tamsolet"));
    // The design size is 821 x 537, but there the ranking view's recent holdings showed half a
    // row and its tool bar was cut: no smaller than the views' smallest usable size.
    resize(kMinimumSize.expandedTo(QSize(821, 537)));
    setMinimumSize(kMinimumSize);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar();
    layout->addWidget(m_toolBar);
    m_viewHost = new ViewHost(central);
    m_viewHost->setObjectName(QStringLiteral("viewHost"));
    m_viewHost->setCaption(QStringLiteral("正在载入数据，请稍候..."));
    layout->addWidget(m_viewHost, 1);
    setCentralWidget(central);
    // The browser needs a GPU-capable native window: made before the first show, the window is
    // created once. Added later, it would make Qt re-create the shown window (black, input lost).
    m_passportPage = new PassportPage(m_viewHost);
    m_passportPage->hide();
    m_viewHost->place(m_passportPage);

    QStatusBar* status = statusBar();
    status->setObjectName(QStringLiteral("statusBar"));
    status->setSizeGripEnabled(false);
    status->setFixedHeight(kStatusBarHeight);
    m_dataErrorLabel = new QLabel(status);
    m_dataErrorLabel->setObjectName(QStringLiteral("dataErrorLabel"));
    status->addWidget(m_dataErrorLabel, 1);

    m_startTimer = new QTimer(this);
    m_startTimer->setObjectName(QStringLiteral("startTimer"));
    m_startTimer->setInterval(100);
    m_startTimer->setSingleShot(true);
    connect(m_startTimer, &QTimer::timeout, this, &MainWindow::openPassportAfterStart);

    // Polls for the updater's window once the update hand-off starts it.
    UpdateHandOff::Settings update;
    update.updater = QStringLiteral("./") + updaterFileName();
    update.programFile = m_settings.programFile;
    update.releaseKeys = [rootKeyText = m_settings.updatePublicKey,
                          programDir = QFileInfo(m_settings.programFile).absolutePath()] {
        return installedReleaseKeys(programDir, rootKeyText, QDateTime::currentDateTimeUtc());
    };
    m_updateHandOff = new UpdateHandOff(std::move(update), this, this);
    connect(m_updateHandOff, &UpdateHandOff::restartRequested, this, &QWidget::close);

    // Opens maximised; its normal size is centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(size().boundedTo(area.size()));
        QRect frame = rect();
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
    setWindowState(Qt::WindowMaximized);

    installDataViews(*this);
    initializeWindow();
}

MainWindow::~MainWindow() {
    // The views hold references to the database and the tables: they go first.
    for (auto& [kind, entry] : m_views)
        delete entry.view.data();
    delete m_passportPage.data();
}

PassportPage* MainWindow::passportPage() const {
    return m_passportPage.data();
}

QString toolButtonTip(const QString& caption, const QKeySequence& shortcut) {
    return caption + QStringLiteral("（") + shortcut.toString(QKeySequence::NativeText) +
           QStringLiteral("）");
}

QToolButton* MainWindow::addToolButton(const char* name, const QString& caption, int width,
                                       int icon, const QKeySequence& shortcut) {
    auto* button = new QToolButton(m_toolBar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setIcon(makeToolbarIcon(ToolbarIcon(icon)));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFixedSize(width, kToolBarHeight);
    // In the Tab order (Space presses it) and on a key of its own, shown where the mouse rests.
    button->setFocusPolicy(Qt::TabFocus);
    button->setShortcut(shortcut);
    button->setToolTip(toolButtonTip(caption, shortcut));
    return button;
}

void MainWindow::buildToolBar() {
    m_toolBar = makeToolBar(this, QStringLiteral("mainToolBar"), kToolBarHeight);
    auto* bar = new QHBoxLayout(m_toolBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);

    m_passportButton = addToolButton("passportButton", QStringLiteral("通行证"), 100, 0,
                                     QKeySequence(Qt::CTRL | Qt::Key_1));
    m_rankingButton = addToolButton("rankingButton", QStringLiteral("排行榜"), 100, 1,
                                    QKeySequence(Qt::CTRL | Qt::Key_2));
    m_poolsButton = addToolButton("poolsButton", QStringLiteral("选股池"), 100, 2,
                                  QKeySequence(Qt::CTRL | Qt::Key_3));
    m_moneyFlowButton = addToolButton("moneyFlowButton", QStringLiteral("庄股龙虎榜"), 120, 5,
                                      QKeySequence(Qt::CTRL | Qt::Key_4));
    m_helpButton =
        addToolButton("helpButton", QStringLiteral("帮助"), 100, 3, QKeySequence(Qt::Key_F1));
    m_updateButton = addToolButton("updateButton", QStringLiteral("数据更新"), 100, 4,
                                   QKeySequence(Qt::CTRL | Qt::Key_U));
    // The money-flow button stays hidden unless the program was started to show it.
    m_moneyFlowButton->setVisible(m_settings.showMoneyFlowButton);

    for (QToolButton* button :
         {m_passportButton, m_rankingButton, m_poolsButton, m_moneyFlowButton, m_helpButton})
        bar->addWidget(button);
    // Tab reaches the field where it stands: after 帮助, before 数据更新.
    QWidget* stockSearch = addStockSearch(*this, *bar);
    QWidget::setTabOrder(m_helpButton, stockSearch);
    QWidget::setTabOrder(stockSearch, m_updateButton);
    bar->addStretch(1);
    bar->addWidget(m_updateButton);

    connect(m_passportButton, &QToolButton::clicked, this, &MainWindow::openPassport);
    connect(m_rankingButton, &QToolButton::clicked, this, &MainWindow::openRanking);
    connect(m_poolsButton, &QToolButton::clicked, this, &MainWindow::openPools);
    connect(m_moneyFlowButton, &QToolButton::clicked, this, &MainWindow::openMoneyFlow);
    connect(m_helpButton, &QToolButton::clicked, this, &MainWindow::openHelp);
    connect(m_updateButton, &QToolButton::clicked, this, &MainWindow::startUpdate);
}

void MainWindow::initializeWindow() {
    setWindowTitle(QStringLiteral("Tamsolet V") + m_settings.version);
    deleteUpdateLeftovers();
    m_addresses.build(m_settings.serviceUrl);
}

void MainWindow::deleteUpdateLeftovers() {
    if (!m_settings.programFile.isEmpty())
        removeReplacementLeftovers(m_settings.programFile);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        onFirstShow();
}

void MainWindow::onFirstShow() {
    try {
        m_tables.loadMissing(m_settings.dataDir, m_settings.dataKey);
    } catch (const std::exception& e) {
        qCWarning(lcUi) << "reference files not loaded:" << e.what();
        // The error's own message; the passport page then does not open by itself. Shown once
        // the window is up, not from inside the show event.
        const QString message = QString::fromUtf8(e.what());
        m_referenceError = message;
        showDataErrors();
        QTimer::singleShot(0, this, [this, message] { showErrorBox(this, message); });
        return;
    }
    // Read in full this time: an earlier failure no longer holds.
    if (!m_referenceError.isEmpty()) {
        m_referenceError.clear();
        showDataErrors();
    }
    m_startTimer->start();
    // What the followed funds did in the data now loaded, once the window is up.
    QTimer::singleShot(0, this, [this] {
        if (m_database)
            showDataAge();
        if (m_database)
            showFollowedMovesAtStart(
                ViewContext{*m_database, m_tables, m_settings.dataDir, this, {}});
    });
}

void MainWindow::showDataAge() {
    // The date and report period of the data, always in view; read once the window is up.
    const std::array tables = {kFundRankTable, kHoldingHistoryTable};
    loadViewTables(*m_database, m_settings.dataDir, tables);
    auto* label = statusBar()->findChild<QLabel*>(QStringLiteral("dataAgeLabel"));
    if (!label) {
        label = new QLabel(statusBar());
        label->setObjectName(QStringLiteral("dataAgeLabel"));
        statusBar()->addPermanentWidget(label);
    }
    label->setText(dataAgeText(readDataAge(*m_database), Clock::today()));
}

void MainWindow::openPassportAfterStart() {
    m_startTimer->stop();
    openPassport();
}

void MainWindow::openPassport() {
    if (!m_passportPage)
        return;
    if (!m_passportRequested) {
        m_passportRequested = true;
        m_passportPage->navigate(QUrl(m_addresses.address("login")));
        // Other buttons stay usable while the page loads; their views show meanwhile.
        QPointer<MainWindow> self(this);
        m_passportPage->waitForDocument();
        if (!self || m_closing || !m_passportPage)
            return;
    }
    showView(m_passportPage);
}

void MainWindow::startUpdate() {
    m_updateHandOff->setUpdateAddress(m_addresses.address("update"));
    m_updateHandOff->start();
}

void MainWindow::openHelp() {
    const QString address = m_addresses.address("help");
    if (QDesktopServices::openUrl(QUrl(address)))
        return;
    // No browser took the page: the user can still open it by hand.
    qCWarning(lcUi) << "help page not opened:" << address;
    showMessageBox(this, QStringLiteral("无法打开帮助页面，请在浏览器中打开：\n%1").arg(address),
                   MessageIcon::Information);
}

void MainWindow::openRanking() {
    openDataView(DataViewKind::Ranking);
}

void MainWindow::openPools() {
    openDataView(DataViewKind::Pools);
}

void MainWindow::openMoneyFlow() {
    openDataView(DataViewKind::MoneyFlow);
}

void MainWindow::setDataViewFactory(DataViewKind kind, DataViewFactory factory) {
    m_views[kind].factory = std::move(factory);
}

DataView* MainWindow::dataView(DataViewKind kind) const {
    const auto it = m_views.find(kind);
    return it == m_views.end() ? nullptr : it->second.view.data();
}

void MainWindow::openDataView(DataViewKind kind) {
    ViewEntry& entry = m_views[kind];
    if (!entry.view) {
        if (!entry.factory)
            return;
        QString why;
        const std::optional<QUrl> serviceBase = parseServiceBase(m_settings.serviceUrl, &why);
        if (!serviceBase)
            qCWarning(lcUi) << "service address" << m_settings.serviceUrl << "not usable:" << why;
        const ViewContext context{*m_database, m_tables, m_settings.dataDir, this,
                                  serviceBase.value_or(QUrl())};
        DataView* view = entry.factory(context, m_viewHost);
        view->hide();
        m_viewHost->place(view);
        entry.view = view;
        connect(view, &DataView::dataErrorsChanged, this, &MainWindow::showDataErrors);
        view->prepareFirstShow();
    }
    showView(entry.view);
}

void MainWindow::showDataErrors() {
    QStringList errors;
    if (!m_referenceError.isEmpty())
        errors << m_referenceError;
    for (const auto& [kind, entry] : m_views) {
        const DataView* view = entry.view.data();
        if (view == nullptr)
            continue;
        for (const QString& error : view->dataErrors())
            errors.append(error);
    }
    const QString text =
        errors.isEmpty() ? QString() : QStringLiteral("数据不完整：") + errors.join(u'；');
    m_dataErrorLabel->setText(text);
    m_dataErrorLabel->setToolTip(errors.join(u'\n'));
}

void MainWindow::showView(QWidget* view) {
    if (m_currentView)
        m_currentView->hide();
    m_currentView = view;
    m_viewHost->place(view);
    view->show();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    shutDown();
    QMainWindow::closeEvent(event);
}

void MainWindow::shutDown() {
    m_closing = true;
    // The views end their fills before the data they read go.
    for (auto& [kind, entry] : m_views)
        if (DataView* view = entry.view.data())
            view->stopWork();
    if (m_passportPage)
        m_passportPage->stop();
    m_database->close();
    m_tables.holders.release();
    m_tables.sectors.release();
}

} // namespace tamso

#include "moc_mainwindow.cpp"
