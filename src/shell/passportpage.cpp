#include "shell/passportpage.h"

#include "grid/uilog.h"
#include "shell/newwindowtarget.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QPointer>
#include <QQuickWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace tamso {

PassportPage::PassportPage(QWidget* parent)
    : QWidget(parent)
    , m_browser(new QWebEngineView(this)) {
    setObjectName(QStringLiteral("PassportPage"));
    m_browser->setObjectName(QStringLiteral("passportBrowser"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_browser);
    // The browser adds its GPU-drawn widget only on its first load, and Qt then re-creates the
    // shown top-level window for a GPU surface (black, input lost). A hidden GPU-drawn widget
    // present from the start makes the window that holds this page GPU-capable when created.
    auto* surfaceHint = new QQuickWidget(this);
    surfaceHint->setObjectName(QStringLiteral("gpuSurfaceHint"));
    surfaceHint->hide();
    // The browser's own error pages and script dialogs are shown. No second browser window is
    // ever made (QWebEngineView::createWindow gives none, so Ctrl+N has no effect): a page's
    // new-window requests open in this view or in the user's browser.
    connect(m_browser, &QWebEngineView::loadFinished, this, &PassportPage::onLoadFinished);
    connect(m_browser->page(), &QWebEnginePage::newWindowRequested, this,
            &PassportPage::onNewWindowRequested);
}

PassportPage::~PassportPage() {
    emit waitEnded();
}

void PassportPage::navigate(const QUrl& address) {
    m_serviceHost = address.host();
    m_documentLoaded = false;
    m_browser->load(address);
}

bool PassportPage::waitForDocument() {
    if (m_documentLoaded)
        return true;
    QPointer<PassportPage> self(this);
    QEventLoop loop;
    connect(this, &PassportPage::waitEnded, &loop, &QEventLoop::quit);
    connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    loop.exec();
    if (self.isNull())
        return false;
    return m_documentLoaded;
}

void PassportPage::abortWait() {
    emit waitEnded();
}

void PassportPage::stop() {
    m_browser->stop();
    abortWait();
}

void PassportPage::onLoadFinished(bool) {
    // A failed load also ends the wait: the browser holds its error page then.
    m_documentLoaded = true;
    emit waitEnded();
}

void PassportPage::onNewWindowRequested(QWebEngineNewWindowRequest& request) {
    const QUrl address = request.requestedUrl();
    switch (newWindowTarget(address, m_serviceHost)) {
    case NewWindowTarget::SamePage:
        m_browser->load(address);
        return;
    case NewWindowTarget::SystemBrowser:
        if (!QDesktopServices::openUrl(address)) {
            qCWarning(lcUi) << "passport page: no browser took" << address.toDisplayString();
            // Told after the browser's request has returned, so the box's wait runs outside it.
            QTimer::singleShot(0, this, [this, address] {
                showMessage(m_messageSink, this,
                            QStringLiteral("无法打开网页，请在浏览器中打开：\n%1")
                                .arg(address.toDisplayString()),
                            MessageIcon::Information);
            });
        }
        return;
    case NewWindowTarget::Nowhere:
        qCWarning(lcUi) << "passport page: new window for" << address.toDisplayString()
                        << "not opened: not a web address";
        return;
    }
}

} // namespace tamso

#include "moc_passportpage.cpp"
