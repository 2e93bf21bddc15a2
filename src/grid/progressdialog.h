#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QProgressBar;

namespace tamso {

// A progress dialog component: settings live with the view; the window exists from show()
// until it closes. Non-modal and on top of other windows; a gauge from minimum to maximum with
// its percentage; optional close button in the title bar.
//
// - show(): builds and shows the window without blocking, then emits shown().
// - setValue(): while shown moves the gauge (when events next run); reaching maximum closes the
//   window. While no window is shown it only stores the value.
// - close(): closes the window on the program's request.
// - canceled is emitted when the window closes before the value reached the maximum (closed by
//   the user, by the cancel button or by an early close()).
// - A cancel button under the gauge is shown while its text is set; pressing it (or Escape)
//   closes the window.
class ProgressDialog : public QObject {
    Q_OBJECT
public:
    explicit ProgressDialog(QObject* parent = nullptr);
    ~ProgressDialog() override;

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    QString labelText() const { return m_labelText; }
    void setLabelText(const QString& text);
    bool closeButtonVisible() const { return m_closeButtonVisible; }
    void setCloseButtonVisible(bool show) { m_closeButtonVisible = show; }
    QString cancelButtonText() const { return m_cancelButtonText; }
    // Empty: no cancel button (the default). Takes effect at the next show().
    void setCancelButtonText(const QString& text) { m_cancelButtonText = text; }
    bool percentVisible() const { return m_percentVisible; }
    void setPercentVisible(bool show) { m_percentVisible = show; }

    int minimum() const { return m_minimum; }
    void setMinimum(int value);
    int maximum() const { return m_maximum; }
    void setMaximum(int value);
    int value() const { return m_value; }
    void setValue(int value);

    void show();
    void close();
    bool isShown() const { return m_window != nullptr; }
    // The window while shown (for tests and placement); null otherwise.
    QDialog* window() const { return m_window; }

signals:
    void shown();
    void canceled();

private:
    void windowClosed();
    void updateGauge();

    QString m_caption = QStringLiteral("数据处理进度");
    QString m_labelText;
    bool m_closeButtonVisible = false;
    QString m_cancelButtonText;
    bool m_percentVisible = true;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_value = 0;
    QPointer<QDialog> m_window;
    QLabel* m_label = nullptr;
    QProgressBar* m_gauge = nullptr;
    bool m_gaugePending = false; // a gauge update waits for the event loop
};

} // namespace tamso
