#pragma once

#include "grid/messagebox.h"

#include <QUrl>
#include <QWidget>

class QWebEngineNewWindowRequest;
class QWebEngineView;

namespace tamso {

// The passport view: the service's passport page in an embedded browser filling the view.
class PassportPage : public QWidget {
    Q_OBJECT
public:
    explicit PassportPage(QWidget* parent = nullptr);
    ~PassportPage() override;

    QWebEngineView* browser() const { return m_browser; }

    // Loads address, the service's page; its host is the one whose new-window requests stay in
    // this view.
    void navigate(const QUrl& address);
    // Lets the event loop run until the page has loaded or failed (the browser then shows its own
    // error page), until abortWait() or until the application quits. Other handlers run meanwhile;
    // the page may even be destroyed: check with a QPointer before using it afterwards.
    // Returns true when a document is loaded.
    bool waitForDocument();
    void abortWait();
    // Stops the browser's navigation (at close) and ends a wait.
    void stop();
    bool documentLoaded() const { return m_documentLoaded; }
    // Receives the view's messages instead of a box (tests).
    void setMessageSink(MessageSink sink) { m_messageSink = std::move(sink); }

signals:
    void waitEnded();

private:
    void onLoadFinished(bool ok);
    void onNewWindowRequested(QWebEngineNewWindowRequest& request);

    QWebEngineView* m_browser;
    QString m_serviceHost;
    MessageSink m_messageSink;
    bool m_documentLoaded = false;
};

} // namespace tamso
