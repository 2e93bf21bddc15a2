#include "shell/loginframe.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace tamso {

TLoginFrame::TLoginFrame(QWidget* parent)
    : QWidget(parent)
    , WB1(new QWebEngineView(this)) {
    setObjectName(QStringLiteral("TLoginFrame"));
    WB1->setObjectName(QStringLiteral("WB1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(WB1);
    // The browser's own error pages and script dialogs are shown; pages cannot open new
    // windows (QWebEngineView::createWindow gives none), so Ctrl+N has no effect.
    connect(WB1, &QWebEngineView::loadFinished, this, &TLoginFrame::WB1DocumentComplete);
}

TLoginFrame::~TLoginFrame() {
    emit waitEnded();
}

void TLoginFrame::Navigate(const QUrl& address) {
    m_documentLoaded = false;
    WB1->load(address);
}

bool TLoginFrame::WaitForDocument() {
    if (m_documentLoaded)
        return true;
    QPointer<TLoginFrame> self(this);
    QEventLoop loop;
    connect(this, &TLoginFrame::waitEnded, &loop, &QEventLoop::quit);
    connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    loop.exec();
    if (self.isNull())
        return false;
    return m_documentLoaded;
}

void TLoginFrame::AbortWait() {
    emit waitEnded();
}

void TLoginFrame::Stop() {
    WB1->stop();
    AbortWait();
}

void TLoginFrame::WB1DocumentComplete(bool) {
    // A failed load also ends the wait: the browser holds its error page then.
    m_documentLoaded = true;
    emit waitEnded();
}

} // namespace tamso
