#pragma once

#include "update/updaterun.h"
#include "updater/updaterarguments.h"

#include <QElapsedTimer>
#include <QWidget>

#include <atomic>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace tamso {

// The updater's window, titled "更新" for as long as it exists (the client watches for that
// title). It runs the update on its own thread through the event loop and shows the files to
// fetch with a progress bar each, the whole update's progress, bytes and speed, and a cancel
// button. At the end it says what happened, leaves it in Setting/update.outcome for the client,
// and closes itself after closeDelayMs (at once with --quit-when-done) — after a failure only
// when the user closes it, so the reason can be read.
class UpdateWindow : public QWidget, private UpdateListener {
    Q_OBJECT
public:
    explicit UpdateWindow(const UpdaterArguments& arguments, int closeDelayMs = 3000,
                          QWidget* parent = nullptr);

    // Starts the update once the event loop runs.
    void startSoon();
    bool isWorking() const { return m_working; }
    // The program's exit code; 1 until the update finished well.
    int exitCode() const { return m_exitCode; }

signals:
    // The update is over; the window closes after the pause, or after a failure by the user.
    void updateFinished(int exitCode);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void runUpdateNow();
    void requestCancel();
    void onPlanned(const std::vector<ManifestEntry>& files) override;
    void onProgress(int index, qint64 received, qint64 size) override;
    void onVerified(int index) override;
    void showOutcome(const UpdateOutcome& outcome);
    void refreshTotals();
    QProgressBar* fileBar(int index) const;

    UpdaterArguments m_arguments;
    int m_closeDelayMs;
    std::atomic_bool m_cancel{false};
    bool m_working = false;
    bool m_started = false;
    int m_exitCode = 1;

    QLabel* m_status;
    QTreeWidget* m_fileList;
    QProgressBar* m_totalBar;
    QLabel* m_bytes;
    QPushButton* m_cancelButton;

    std::vector<qint64> m_sizes;
    std::vector<qint64> m_received;
    qint64 m_totalSize = 0;
    QElapsedTimer m_clock;
};

} // namespace tamso
