#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QProgressBar;

namespace tamso {

// A progress dialog component: settings live with the view; the window exists from Execute()
// until it closes. Non-modal and on top of other windows; a gauge from MinValue to MaxValue with
// its percentage; optional close button in the title bar.
//
// - Execute(): builds and shows the window without blocking, then emits OnShow.
// - setValue(): while shown moves the gauge; reaching MaxValue closes the window. While no
//   window is shown it only stores the value.
// - Close(): closes the window on the program's request.
// - OnCancel is emitted when the window closes while Value != MaxValue (closed by the user or
//   by an early Close()).
// - Tag: a plain integer for the owner (views use it as the continue flag of a fill).
class ProgressDialog : public QObject {
    Q_OBJECT
public:
    explicit ProgressDialog(QObject* parent = nullptr);
    ~ProgressDialog() override;

    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption);
    QString LabelCaption() const { return m_labelCaption; }
    void setLabelCaption(const QString& text);
    bool ShowCloseButton() const { return m_showCloseButton; }
    void setShowCloseButton(bool show) { m_showCloseButton = show; }
    bool ShowPercent() const { return m_showPercent; }
    void setShowPercent(bool show) { m_showPercent = show; }

    int MinValue() const { return m_minValue; }
    void setMinValue(int value);
    int MaxValue() const { return m_maxValue; }
    void setMaxValue(int value);
    int Value() const { return m_value; }
    void setValue(int value);

    int Tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    void Execute();
    void Close();
    bool isShown() const { return m_window != nullptr; }
    // The window while shown (for tests and placement); null otherwise.
    QDialog* window() const { return m_window; }

signals:
    void OnShow();
    void OnCancel();

private:
    void windowClosed();
    void updateGauge();

    QString m_caption = QStringLiteral("数据处理进度");
    QString m_labelCaption;
    bool m_showCloseButton = false;
    bool m_showPercent = true;
    int m_minValue = 0;
    int m_maxValue = 100;
    int m_value = 0;
    int m_tag = 0;
    QPointer<QDialog> m_window;
    QLabel* m_label = nullptr;
    QProgressBar* m_gauge = nullptr;
};

} // namespace tamso
