#include "grid/progressdialog.h"

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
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

    // Also the cancel button's way: the user may cancel whatever the title bar offers.
    void closeByProgram() {
        m_programClose = true;
        close();
    }
    void setMayCancel(bool mayCancel) { m_mayCancel = mayCancel; }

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
        // Escape counts as the close or cancel button.
        if (m_userMayClose)
            close();
        else if (m_mayCancel)
            closeByProgram();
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
    bool m_mayCancel = false;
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

void ProgressDialog::setLabelText(const QString& text) {
    m_labelText = text;
    if (m_label)
        m_label->setText(text);
}

void ProgressDialog::setMinimum(int value) {
    m_minimum = value;
    updateGauge();
}

void ProgressDialog::setMaximum(int value) {
    m_maximum = value;
    updateGauge();
}

void ProgressDialog::setValue(int value) {
    m_value = value;
    if (!m_window)
        return;
    if (m_value == m_maximum) {
        close();
        return;
    }
    // The gauge repaints itself at once whenever what it shows changes, and a fill sets the value
    // once per row: the gauge is told when events next run, so it repaints once per look the
    // user can get.
    if (m_gaugePending)
        return;
    m_gaugePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_gaugePending = false;
            updateGauge();
        },
        Qt::QueuedConnection);
}

void ProgressDialog::updateGauge() {
    if (!m_gauge)
        return;
    m_gauge->setRange(m_minimum, std::max(m_minimum, m_maximum));
    m_gauge->setValue(std::clamp(m_value, m_minimum, std::max(m_minimum, m_maximum)));
}

void ProgressDialog::show() {
    if (m_window) {
        // Already shown (a fill started inside another one): the same window carries on.
        m_label->setText(m_labelText);
        updateGauge();
        emit shown();
        return;
    }
    auto* window = new ProgressWindow(m_closeButtonVisible, [this] { windowClosed(); });
    window->setAttribute(Qt::WA_DeleteOnClose);
    Qt::WindowFlags flags =
        Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
    if (m_closeButtonVisible)
        flags |= Qt::WindowCloseButtonHint;
    window->setWindowFlags(flags);
    window->setWindowModality(Qt::NonModal);
    window->setWindowTitle(m_caption);
    window->setObjectName(QStringLiteral("progressWindow"));

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(10);
    m_label = new QLabel(m_labelText, window);
    m_gauge = new QProgressBar(window);
    m_gauge->setTextVisible(m_percentVisible);
    m_gauge->setFormat(QStringLiteral("%p%"));
    m_gauge->setFixedHeight(20);
    layout->addWidget(m_label);
    layout->addWidget(m_gauge);
    int height = 100;
    if (!m_cancelButtonText.isEmpty()) {
        auto* cancel = new QPushButton(m_cancelButtonText, window);
        cancel->setObjectName(QStringLiteral("progressCancelButton"));
        cancel->setAutoDefault(false);
        QObject::connect(cancel, &QPushButton::clicked, window, &ProgressWindow::closeByProgram);
        layout->addWidget(cancel, 0, Qt::AlignRight);
        window->setMayCancel(true);
        height += 40;
    }
    window->setFixedSize(360, height);
    m_window = window;
    updateGauge();

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - window->rect().center());
    }
    window->show();
    emit shown();
}

void ProgressDialog::close() {
    if (auto* window = static_cast<ProgressWindow*>(m_window.data()))
        window->closeByProgram();
}

void ProgressDialog::windowClosed() {
    m_window = nullptr;
    m_label = nullptr;
    m_gauge = nullptr;
    if (m_value != m_maximum)
        emit canceled();
}

} // namespace tamso

#include "moc_progressdialog.cpp"
