#pragma once

#include <QObject>

class QTimer;

namespace tamso {

class ProgressDialog;

// The busy display of a money-flow download: the progress dialog ("数据处理进度", "正在获取网络
// 数据...", 0..50, no close button, a 取消 button) and its 100 ms timer, which climbs the gauge
// 0 → 48 and wraps, so the dialog never reaches 50 and never closes by itself.
class MoneyFlowBusyDisplay : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickInterval = 100;
    static constexpr int kGaugeMaximum = 50;

    explicit MoneyFlowBusyDisplay(QObject* parent = nullptr);
    ~MoneyFlowBusyDisplay() override;

    // Gauge at 0, dialog shown, timer started.
    void begin();
    // Timer stopped, dialog closed.
    void end();

    ProgressDialog& dialog() const { return *m_dialog; }
    QTimer& timer() const { return *m_timer; }

signals:
    // After every tick, with the gauge's new value.
    void stepped(int value);
    // The user pressed 取消 (or Escape) while the display was shown; the dialog is closed.
    void cancelRequested();

private:
    void step();
    void onDialogCanceled();

    ProgressDialog* m_dialog;
    QTimer* m_timer;
    bool m_ending = false;
};

} // namespace tamso
