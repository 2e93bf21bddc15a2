#pragma once

#include "update/updaterun.h"
#include "updater/updaterarguments.h"

#include <QTextStream>

#include <atomic>
#include <vector>

namespace tamso {

// The updater without a window (--headless): runs one update and reports progress as lines on
// log (stderr in the program): the files to fetch, each file's progress in steps of a tenth, each
// verified file and the outcome. Needs a QCoreApplication, not a display.
class HeadlessRunner : private UpdateListener {
public:
    HeadlessRunner(const UpdaterArguments& arguments, QTextStream& log);

    // Runs the update; returns the exit code (0 updated or current, 1 otherwise).
    int run();
    // Stops a running update at the next chance (safe from the event loop during run()).
    void cancel() { m_cancel = true; }

private:
    void onPlanned(const std::vector<ManifestEntry>& files) override;
    void onProgress(int index, qint64 received, qint64 size) override;
    void onVerified(int index) override;

    UpdaterArguments m_arguments;
    QTextStream& m_log;
    std::atomic_bool m_cancel{false};
    std::vector<ManifestEntry> m_files;
    std::vector<int> m_tenthsReported;
};

} // namespace tamso
