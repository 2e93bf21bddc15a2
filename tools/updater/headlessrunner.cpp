/*
 * Runs one update and prints its progress as lines, using the UpdateListener callbacks given to
 * runHttpUpdate through observerFor. onPlanned has to come first: it fills the file list and the
 * per-file tenth counters that onProgress and onVerified look up by index.
 */
#include "updater/headlessrunner.h"

#include "updater/byteformat.h"
#include "updater/outcometext.h"
#include "updater/updatesession.h"

namespace tamso {

HeadlessRunner::HeadlessRunner(const UpdaterArguments& arguments, QTextStream& log)
    : m_arguments(arguments)
    , m_log(log) {}

int HeadlessRunner::run() {
    m_log << "checking " << m_arguments.updateAddress.toDisplayString(QUrl::RemoveUserInfo)
          << " for " << m_arguments.programDir << Qt::endl;
    if (m_arguments.scope == UpdateScope::DataOnly)
        m_log << "data files only: the program files are updated by the system's package manager"
              << Qt::endl;
    // m_cancel is the flag that cancel() sets, and the update checks it while it runs.
    const UpdateOutcome outcome =
        runHttpUpdate(m_arguments.programDir, m_arguments.updateAddress, m_arguments.pace, m_cancel,
                      observerFor(*this), m_arguments.scope);
    m_log << outcomeLine(outcome) << Qt::endl;
    return exitCodeOf(outcome);
}

void HeadlessRunner::onPlanned(const std::vector<ManifestEntry>& files) {
    m_files = files;
    // Starts at -1 so the first report of each file is printed, even one at 0 tenths.
    m_tenthsReported.assign(files.size(), -1);
    qint64 total = 0;
    for (const ManifestEntry& file : files)
        total += file.size;
    m_log << files.size() << " file(s) to fetch, " << formatBytes(total) << Qt::endl;
}

void HeadlessRunner::onProgress(int index, qint64 received, qint64 size) {
    // An index outside the planned list, including any before onPlanned, is ignored.
    if (index < 0 || size_t(index) >= m_files.size())
        return;
    // For example, 350 of 1000 bytes gives 3 tenths; a size of 0 counts as complete (10), and
    // received above size is capped at 10.
    const int tenths = size > 0 ? int(qMin<qint64>(received * 10 / size, 10)) : 10;
    // Only a higher tenth prints, so a file prints at most 11 progress lines.
    if (tenths <= m_tenthsReported[size_t(index)])
        return;
    m_tenthsReported[size_t(index)] = tenths;
    m_log << m_files[size_t(index)].path << ": " << formatBytes(received) << " of "
          << formatBytes(size) << Qt::endl;
}

void HeadlessRunner::onVerified(int index) {
    if (index >= 0 && size_t(index) < m_files.size())
        m_log << m_files[size_t(index)].path << ": verified" << Qt::endl;
}

} // namespace tamso
