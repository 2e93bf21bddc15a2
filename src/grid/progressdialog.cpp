#include "grid/progressdialog.h"

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace tamso {

namespace {

// The dialog window: reports its closing once, whoever closes it; refuses the user's close
// while the dialog has no close button.
class ProgressWindow : public QDialog {
public:
    ProgressWindow(bool userMayClose, std::function<void()> onClosed)
        : m_userMayClose(userMayClose)
        , m_onClosed(std::move(onClosed)) {}

    void closeByProgram() {
        m_programClose = true;
        close();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (!m_userMayClose && !m_programClose) {
            event->ignore();
            return;
        }
        event->accept();
        notifyClosed();
    }
    void reject() override {
        // Escape counts as the close button.
        if (m_userMayClose)
            close();
    }

private:
    void notifyClosed() {
        if (m_notified)
            return;
        m_notified = true;
        if (m_onClosed)
            m_onClosed();
    }

    bool m_userMayClose;
    bool m_programClose = false;
    bool m_notified = false;
    std::function<void()> m_onClosed;
};

} // namespace

ProgressDialog::ProgressDialog(QObject* parent)
    : QObject(parent) {}

ProgressDialog::~ProgressDialog() {
    if (m_window) {
        QDialog* window = m_window;
        m_window = nullptr;
        delete window;
    }
}

void ProgressDialog::setCaption(const QString& caption) {
    m_caption = caption;
    if (m_window)
        m_window->setWindowTitle(caption);
}

void ProgressDialog::setLabelCaption(const QString& text) {
    m_labelCaption = text;
    if (m_label)
        m_label->setText(text);
}

void ProgressDialog::setMinValue(int value) {
    m_minValue = value;
    updateGauge();
}

void ProgressDialog::setMaxValue(int value) {
    m_maxValue = value;
    updateGauge();
}

void ProgressDialog::setValue(int value) {
    m_value = value;
    if (!m_window)
        return;
    updateGauge();
    if (m_value == m_maxValue)
        Close();
}

void ProgressDialog::updateGauge() {
    if (!m_gauge)
        return;
    m_gauge->setRange(m_minValue, std::max(m_minValue, m_maxValue));
    m_gauge->setValue(std::clamp(m_value, m_minValue, std::max(m_minValue, m_maxValue)));
}

void ProgressDialog::Execute() {
    if (m_window) {
        // Already shown (a fill started inside another one): the same window carries on.
        m_label->setText(m_labelCaption);
        updateGauge();
        emit OnShow();
        return;
    }
    auto* window = new ProgressWindow(m_showCloseButton, [this] { windowClosed(); });
    window->setAttribute(Qt::WA_DeleteOnClose);
    Qt::WindowFlags flags =
        Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
    if (m_showCloseButton)
        flags |= Qt::WindowCloseButtonHint;
    window->setWindowFlags(flags);
    window->setWindowModality(Qt::NonModal);
    window->setWindowTitle(m_caption);
    window->setObjectName(QStringLiteral("ProgressDialog"));

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(10);
    m_label = new QLabel(m_labelCaption, window);
    m_gauge = new QProgressBar(window);
    m_gauge->setTextVisible(m_showPercent);
    m_gauge->setFormat(QStringLiteral("%p%"));
    m_gauge->setFixedHeight(20);
    layout->addWidget(m_label);
    layout->addWidget(m_gauge);
    window->setFixedSize(360, 100);
    m_window = window;
    updateGauge();

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - window->rect().center());
    }
    window->show();
    emit OnShow();
}

void ProgressDialog::Close() {
    if (auto* window = static_cast<ProgressWindow*>(m_window.data()))
        window->closeByProgram();
}

void ProgressDialog::windowClosed() {
    m_window = nullptr;
    m_label = nullptr;
    m_gauge = nullptr;
    if (m_value != m_maxValue)
        emit OnCancel();
}

} // namespace tamso
