#include "shell/mainwindow.h"

#include "data/atomicfile.h"
#include "data/valueformat.h"
#include "grid/messagebox.h"
#include "grid/uilog.h"
#include "grid/viewparts.h"
#include "platform/analysistables.h"
#include "platform/memdatabase.h"
#include "platform/serviceaddress.h"
#include "platform/servicesetting.h"
#include "platform/usererror.h"
#include "shell/datasourcedialog.h"
#include "shell/demodata.h"
#include "shell/passportpage.h"
#include "shell/stocksearchbar.h"
#include "shell/toolbaricons.h"
#include "shell/updatehandoff.h"
#include "shell/viewhost.h"
#include "update/channelkeys.h"
#include "update/programfiles.h"
#include "update/trustedkeys.h"
#include "views/follow/followmovesdialog.h"
#include "views/holders/stocksearchfield.h"
#include "views/status/dataage.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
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
constexpr int kDataSettleInterval = 500;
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
    // Marks the demo data while they are the data in use.
    m_demoLabel = new QLabel(QStringLiteral("演示数据"), status);
    m_demoLabel->setObjectName(QStringLiteral("demoDataLabel"));
    m_demoLabel->setStyleSheet(QStringLiteral("color: #00DDDD; font-weight: bold;"));
    m_demoLabel->hide();
    status->addWidget(m_demoLabel);
    // What the last 数据更新 came to, until the next one.
    m_updateOutcomeLabel = new QLabel(status);
    m_updateOutcomeLabel->setObjectName(QStringLiteral("updateOutcomeLabel"));
    status->addWidget(m_updateOutcomeLabel);

    // The data files may change under the running program (its own update, one run by a
    // scheduler, a new analysis): a change is reloaded once the files have settled.
    m_dataWatch = new QFileSystemWatcher(this);
    m_dataSettleTimer = new QTimer(this);
    m_dataSettleTimer->setObjectName(QStringLiteral("dataSettleTimer"));
    m_dataSettleTimer->setInterval(kDataSettleInterval);
    m_dataSettleTimer->setSingleShot(true);
    connect(m_dataWatch, &QFileSystemWatcher::directoryChanged, m_dataSettleTimer,
            qOverload<>(&QTimer::start));
    connect(m_dataSettleTimer, &QTimer::timeout, this, [this] {
        const DataFolderStamp now = stampDataFolder(m_settings.dataDir);
        if (now != m_seenStamp) {
            // Still changing: look again once it stays the same.
            m_seenStamp = now;
            m_dataSettleTimer->start();
            return;
        }
        reloadIfDataChanged();
    });

    m_startTimer = new QTimer(this);
    m_startTimer->setObjectName(QStringLiteral("startTimer"));
    m_startTimer->setInterval(100);
    m_startTimer->setSingleShot(true);
    connect(m_startTimer, &QTimer::timeout, this, &MainWindow::openPassportAfterStart);

    // Polls for the updater's window once the update hand-off starts it.
    UpdateHandOff::Settings update;
    update.updater = QStringLiteral("./") + updaterFileName();
    update.programFile = m_settings.programFile;
    // The updater works on the folder that holds Data/: the working folder.
    update.workFolder = QFileInfo(m_settings.dataDir).absolutePath();
    update.releaseKeys = [rootKeyText = m_settings.updatePublicKey,
                          programDir = QFileInfo(m_settings.programFile).absolutePath()] {
        return installedReleaseKeys(programDir, rootKeyText, QDateTime::currentDateTimeUtc());
    };
    m_updateHandOff = new UpdateHandOff(std::move(update), this, this);
    connect(m_updateHandOff, &UpdateHandOff::restartRequested, this, &QWidget::close);
    connect(m_updateHandOff, &UpdateHandOff::outcomeReported, this, [this](const QString& text) {
        m_updateOutcomeLabel->setText(text);
        reloadIfDataChanged();
    });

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
    m_dataStamp = stampDataFolder(m_settings.dataDir);
    m_seenStamp = m_dataStamp;
    m_dataStamped = true;
    watchDataFolder();
    try {
        m_tables.loadMissing(m_settings.dataDir, m_settings.dataKey);
    } catch (const std::exception& e) {
        qCWarning(lcUi) << "reference files not loaded:" << e.what();
        // The error's own message, in Chinese; the passport page then does not open by itself.
        // Shown once the window is up, not from inside the show event.
        const QString message = userErrorText(e);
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
    showDemoMark();
    if (m_settings.demoDataAtStart && stampDataFolder(m_settings.dataDir).files.isEmpty()) {
        QTimer::singleShot(0, this, &MainWindow::makeDemoData);
        return;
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

void MainWindow::watchDataFolder() {
    const QFileInfo dataFolder(m_settings.dataDir);
    QStringList folders = {dataFolder.absolutePath()};
    if (dataFolder.isDir())
        folders << dataFolder.absoluteFilePath();
    for (const QString& folder : folders)
        if (!m_dataWatch->directories().contains(folder) && !m_dataWatch->addPath(folder))
            qCWarning(lcUi) << "data folder" << folder << "not watched";
}

void MainWindow::reloadIfDataChanged() {
    if (m_closing || !m_dataStamped)
        return;
    watchDataFolder();
    const DataFolderStamp now = stampDataFolder(m_settings.dataDir);
    if (now == m_dataStamp)
        return;
    for (const auto& [kind, entry] : m_views) {
        if (entry.view && entry.view->isBusy()) {
            m_seenStamp = now;
            m_dataSettleTimer->start();
            return;
        }
    }
    reloadData(now);
}

void MainWindow::reloadData(const DataFolderStamp& stamp) {
    qCInfo(lcUi) << "data files changed in" << m_settings.dataDir << ": reloading";
    m_dataStamp = stamp;
    m_seenStamp = stamp;
    m_database->close();
    m_tables.codes.release();
    m_tables.sectors.release();
    m_tables.holders.release();
    try {
        m_tables.loadMissing(m_settings.dataDir, m_settings.dataKey);
        m_referenceError.clear();
    } catch (const std::exception& e) {
        qCWarning(lcUi) << "reference files not loaded:" << e.what();
        m_referenceError = userErrorText(e);
    }
    showDataErrors();
    for (const auto& [kind, entry] : m_views)
        if (DataView* view = entry.view.data())
            view->reloadData();
    showDataAge();
    showDemoMark();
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

QString MainWindow::workFolder() const {
    return QFileInfo(m_settings.dataDir).absolutePath();
}

void MainWindow::showDemoMark() {
    m_demoLabel->setVisible(isDemoData(workFolder(), m_settings.dataDir));
}

void MainWindow::offerWaysToData(const QString& missingText) {
    const int choice = m_dataSourceChooser
                           ? m_dataSourceChooser(missingText)
                           : int(askForDataSource(this, missingText, m_settings.serviceUrl));
    switch (DataSource(choice)) {
    case DataSource::Update:
        startUpdate();
        break;
    case DataSource::Settings:
        editChannelSettings();
        break;
    case DataSource::Demo:
        makeDemoData();
        break;
    case DataSource::None:
        break;
    }
}

void MainWindow::editChannelSettings() {
    const QString keyFile = trustedKeyFile(workFolder());
    QString keyText;
    if (QFile file(keyFile); file.open(QIODevice::ReadOnly))
        keyText = QString::fromLatin1(file.read(256)).trimmed();
    const std::optional<ChannelSettings> chosen =
        askForChannelSettings(this, {m_settings.serviceUrl, keyText});
    if (!chosen)
        return;
    try {
        writeServiceSetting(workFolder(), chosen->serviceAddress);
        QDir().mkpath(QFileInfo(keyFile).absolutePath());
        writeFileAtomically(keyFile, chosen->rootKey.toLatin1() + '\n');
    } catch (const std::exception& error) {
        qCWarning(lcUi) << "channel settings not kept:" << error.what();
        showMessageBox(this, QStringLiteral("设置未能保存：") + userErrorText(error),
                       MessageIcon::Error);
        return;
    }
    // From now on: the passport, help and update addresses follow the new service.
    m_settings.serviceUrl = chosen->serviceAddress;
    m_addresses.build(m_settings.serviceUrl);
    showMessageBox(
        this,
        QStringLiteral("已保存。现在可以点击“数据更新”从 %1 下载数据。").arg(m_settings.serviceUrl),
        MessageIcon::Information);
}

void MainWindow::makeDemoData() {
    const QString why = tamso::makeDemoData(m_settings.demoDataMaker, m_settings.dataDir);
    if (!why.isEmpty()) {
        showMessageBox(this, why, MessageIcon::Error);
        return;
    }
    markDemoData(workFolder(), m_settings.dataDir);
    reloadIfDataChanged();
    showDemoMark();
    openRanking();
}

void MainWindow::startUpdate() {
    // Without the channel's root key nothing it serves can be checked: say so, not a failed
    // download.
    if (!loadRootKey(m_settings.updatePublicKey, trustedKeyFile(workFolder()))) {
        showMessageBox(
            this,
            QStringLiteral("无法进行数据更新：没有更新通道的根公钥（%1）。请用“设置服务地址和密钥”"
                           "填入服务提供者公布的根公钥，或先生成演示数据。")
                .arg(QDir::toNativeSeparators(trustedKeyFile(workFolder()))),
            MessageIcon::Error);
        return;
    }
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
    // A view never loads tables of another publication than the names.
    reloadIfDataChanged();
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
        connect(view, &DataView::dataMissing, this, &MainWindow::offerWaysToData);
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
