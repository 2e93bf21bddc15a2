/*
 * Drives one update from a window. startSoon queues runUpdateNow, which calls runHttpUpdate on the
 * window's thread while nested event loops keep the window live. As the run reports back through
 * the UpdateListener hooks, onPlanned lays out one row and bar per file. onProgress and onVerified
 * update the per-file byte counts in m_received, and refreshTotals sums them into the total bar,
 * the byte count and the rate. While work runs, both the button and closing the window only set
 * the shared m_cancel flag. showOutcome then records the result for the client, emits
 * updateFinished and schedules the close.
 */
#include "updater/updatewindow.h"

#include "update/programfiles.h"
#include "update/updaterlog.h"
#include "updater/byteformat.h"
#include "updater/outcometext.h"
#include "updater/updatesession.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace tamso {

namespace {

// The client finds the updater by this exact title.
// Progress bars show per mille, so files beyond 2 GiB fit an int.
constexpr int kBarRange = 1000;

// Maps part of whole onto 0..kBarRange, so 300 of 1200 bytes gives 250. A whole of zero or less
// counts as complete, so an empty file shows a full bar.
int perMille(qint64 part, qint64 whole) {
    if (whole <= 0)
        return kBarRange;
    return int(std::clamp<qint64>(part * kBarRange / whole, 0, kBarRange));
}

// A per-mille bar without text; onPlanned puts one in each file row, and the constructor uses one
// for the total.
QProgressBar* newBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, kBarRange);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

} // namespace

// Builds the widgets and layout only; nothing runs until startSoon's queued call fires.
UpdateWindow::UpdateWindow(const UpdaterArguments& arguments, int closeDelayMs, QWidget* parent)
    : QWidget(parent)
    , m_arguments(arguments)
    , m_closeDelayMs(closeDelayMs)
    , m_status(new QLabel(QStringLiteral("正在检查更新……"), this))
    , m_fileList(new QTreeWidget(this))
    , m_totalBar(newBar(this))
    , m_bytes(new QLabel(this))
    , m_cancelButton(new QPushButton(QStringLiteral("取消"), this)) {
    setWindowTitle(updaterWindowTitle());
    setObjectName(QStringLiteral("updateWindow"));
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    m_fileList->setObjectName(QStringLiteral("files"));
    m_fileList->setColumnCount(3);
    m_fileList->setHeaderLabels(
        {QStringLiteral("文件"), QStringLiteral("大小"), QStringLiteral("进度")});
    m_fileList->setRootIsDecorated(false);
    m_fileList->setSelectionMode(QAbstractItemView::NoSelection);
    // A list to watch, not to work in: no focus frame on its first row.
    m_fileList->setFocusPolicy(Qt::NoFocus);
    m_fileList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_totalBar->setObjectName(QStringLiteral("total"));
    m_bytes->setObjectName(QStringLiteral("bytes"));
    m_cancelButton->setObjectName(QStringLiteral("cancel"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_bytes, 1);
    bottom->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_fileList, 1);
    layout->addWidget(m_totalBar);
    layout->addLayout(bottom);
    resize(520, 320);

    // One button does two jobs: while m_working it requests cancel, and afterwards showOutcome
    // relabels it so it closes the window.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (m_working)
            requestCancel();
        else
            close();
    });
}

void UpdateWindow::startSoon() {
    // A zero-delay single shot lets the window show before runUpdateNow blocks inside
    // runHttpUpdate.
    QTimer::singleShot(0, this, &UpdateWindow::runUpdateNow);
}

void UpdateWindow::closeEvent(QCloseEvent* event) {
    // Closing while files move would leave the work half done; cancel and close when it stops.
    if (m_working) {
        requestCancel();
        // Ignoring the event keeps the window open. showOutcome schedules the close once the run
        // returns: at once with --quit-when-done, otherwise after the delay, and not at all after
        // a failure.
        event->ignore();
        return;
    }
    event->accept();
}

void UpdateWindow::requestCancel() {
    // runUpdate reads m_cancel through the reference passed in runHttpUpdate; disabling the button
    // stops a second request.
    m_cancel = true;
    m_cancelButton->setEnabled(false);
    m_status->setText(QStringLiteral("正在取消……"));
}

void UpdateWindow::runUpdateNow() {
    // This guard stops a second run if runUpdateNow is reached again, for example from a nested
    // event loop during the run.
    if (m_started)
        return;
    m_started = true;
    m_working = true;
    m_clock.start();
    // Blocks in nested event loops while it waits for the network: the window stays live.
    const UpdateOutcome outcome =
        runHttpUpdate(m_arguments.programDir, m_arguments.updateAddress, m_arguments.pace, m_cancel,
                      observerFor(*this), m_arguments.scope);
    m_working = false;
    // Only outcomes other than Updated, Current and Cancelled are logged, with user info stripped
    // from the address.
    if (outcome.status != UpdateStatus::Updated && outcome.status != UpdateStatus::Current &&
        outcome.status != UpdateStatus::Cancelled)
        qCWarning(lcUpdater).noquote()
            << "update from" << m_arguments.updateAddress.toDisplayString(QUrl::RemoveUserInfo)
            << "ended:" << outcome.detail;
    showOutcome(outcome);
}

void UpdateWindow::onPlanned(const std::vector<ManifestEntry>& files) {
    m_fileList->clear();
    m_sizes.clear();
    // m_received and m_sizes are rebuilt in file order, so the index given to onProgress and
    // onVerified addresses both vectors and the row of the same number.
    m_received.assign(files.size(), 0);
    for (const ManifestEntry& file : files) {
        auto* item = new QTreeWidgetItem(m_fileList, {file.path, formatBytes(file.size)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        m_fileList->setItemWidget(item, 2, newBar(m_fileList));
        m_sizes.push_back(file.size);
    }
    m_totalSize = std::accumulate(m_sizes.begin(), m_sizes.end(), qint64(0));
    m_status->setText(files.empty() ? QStringLiteral("没有需要下载的文件。")
                                    : QStringLiteral("正在下载 %1 个文件……").arg(files.size()));
    // Restarting the clock here keeps planning time out of the download rate.
    m_clock.restart();
    refreshTotals();
}

void UpdateWindow::onProgress(int index, qint64 received, qint64 size) {
    // Indexes outside the planned list are ignored, so a report before onPlanned or past its end
    // changes nothing.
    if (index < 0 || size_t(index) >= m_received.size())
        return;
    // Clamped to the file's size so the sum never exceeds m_totalSize; the bar gets the raw value,
    // but perMille caps it at kBarRange.
    m_received[size_t(index)] = qMin(received, size);
    if (QProgressBar* bar = fileBar(index))
        bar->setValue(perMille(received, size));
    refreshTotals();
}

void UpdateWindow::onVerified(int index) {
    if (index < 0 || size_t(index) >= m_received.size())
        return;
    // A verified file counts as fully received even if its progress reports fell short.
    m_received[size_t(index)] = m_sizes[size_t(index)];
    if (QProgressBar* bar = fileBar(index))
        bar->setValue(kBarRange);
    refreshTotals();
}

void UpdateWindow::refreshTotals() {
    const qint64 received = std::accumulate(m_received.begin(), m_received.end(), qint64(0));
    // With no files, m_totalSize is 0 and perMille shows the total bar full.
    m_totalBar->setValue(perMille(received, m_totalSize));
    m_bytes->setText(QStringLiteral("%1 / %2    %3")
                         .arg(formatBytes(received), formatBytes(m_totalSize),
                              formatRate(received, m_clock.elapsed())));
}

QProgressBar* UpdateWindow::fileBar(int index) const {
    QTreeWidgetItem* item = m_fileList->topLevelItem(index);
    // Returns null if the row does not exist or column 2 holds no progress bar.
    return item ? qobject_cast<QProgressBar*>(m_fileList->itemWidget(item, 2)) : nullptr;
}

void UpdateWindow::showOutcome(const UpdateOutcome& outcome) {
    m_exitCode = exitCodeOf(outcome);
    QString summary = outcomeSummary(outcome);
    if (m_arguments.scope == UpdateScope::DataOnly)
        summary += QStringLiteral("（只更新数据；程序由系统的软件包管理器更新。）");
    m_status->setText(summary);
    if (outcome.status == UpdateStatus::Current)
        m_totalBar->setValue(kBarRange);
    m_cancelButton->setText(QStringLiteral("关闭"));
    m_cancelButton->setEnabled(true);
    // The client that started this window reads the outcome once the window is gone.
    writeOutcomeRecord(m_arguments.programDir, outcomeRecordOf(outcome));
    emit updateFinished(m_exitCode);
    // A failure stays on screen until the user has read it and closes the window.
    const bool failed =
        outcome.status == UpdateStatus::Refused || outcome.status == UpdateStatus::Failed;
    // With --quit-when-done the window closes on the next event-loop turn, even after a failure;
    // any other non-failed outcome closes after m_closeDelayMs.
    if (m_arguments.quitWhenDone)
        QTimer::singleShot(0, this, &QWidget::close);
    else if (!failed)
        QTimer::singleShot(m_closeDelayMs, this, &QWidget::close);
}

} // namespace tamso

#include "moc_updatewindow.cpp"
