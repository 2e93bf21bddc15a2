#include "views/moneyflow/moneyflowbusydisplay.h"

#include "grid/progressdialog.h"
#include "views/moneyflow/moneyflowchoice.h"

#include <QTimer>

namespace tamso {

MoneyFlowBusyDisplay::MoneyFlowBusyDisplay(QObject* parent)
    : QObject(parent)
    , m_dialog(new ProgressDialog(this))
    , m_timer(new QTimer(this)) {
    // The dialog's defaults give the caption, the percentage and no close button.
    m_dialog->setLabelText(QStringLiteral("正在获取网络数据..."));
    m_dialog->setMaximum(kGaugeMaximum);
    // A stalled server must not hold the user for the whole time-out.
    m_dialog->setCancelButtonText(QStringLiteral("取消"));
    connect(m_dialog, &ProgressDialog::canceled, this, &MoneyFlowBusyDisplay::onDialogCanceled);
    m_timer->setInterval(kTickInterval);
    connect(m_timer, &QTimer::timeout, this, &MoneyFlowBusyDisplay::step);
}

MoneyFlowBusyDisplay::~MoneyFlowBusyDisplay() = default;

void MoneyFlowBusyDisplay::begin() {
    m_dialog->setValue(0);
    m_dialog->show();
    m_timer->start();
}

void MoneyFlowBusyDisplay::end() {
    m_timer->stop();
    // Closing the dialog early reports a cancel: not the user's here.
    m_ending = true;
    m_dialog->close();
    m_ending = false;
}

void MoneyFlowBusyDisplay::onDialogCanceled() {
    if (m_ending)
        return;
    m_timer->stop();
    emit cancelRequested();
}

void MoneyFlowBusyDisplay::step() {
    const int value = nextBusyGaugeValue(m_dialog->value(), m_dialog->maximum());
    m_dialog->setValue(value);
    emit stepped(value);
}

} // namespace tamso

#include "moc_moneyflowbusydisplay.cpp"
