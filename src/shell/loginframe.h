#pragma once

#include <QUrl>
#include <QWidget>

class QWebEngineView;

namespace tamso {

// The passport view: the service's passport page in an embedded browser filling the view.
class TLoginFrame : public QWidget {
    Q_OBJECT
public:
    explicit TLoginFrame(QWidget* parent = nullptr);
    ~TLoginFrame() override;

    QWebEngineView* WB1 = nullptr;

    void Navigate(const QUrl& address);
    // Lets the event loop run until the page has loaded or failed (the browser then shows its own
    // error page), until AbortWait() or until the application quits. Other handlers run meanwhile;
    // the frame may even be destroyed: check with a QPointer before using it afterwards.
    // Returns true when a document is loaded.
    bool WaitForDocument();
    void AbortWait();
    // Stops the browser's navigation (at close) and ends a wait.
    void Stop();
    bool documentLoaded() const { return m_documentLoaded; }

signals:
    void waitEnded();

private:
    void WB1DocumentComplete(bool ok);

    bool m_documentLoaded = false;
};

} // namespace tamso
