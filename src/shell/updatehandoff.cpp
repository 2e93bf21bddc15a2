/*
 * Runs the data updater when its button is pressed, then follows it to the end. start checks that
 * the updater exists, removes an old outcome record, launches the updater detached and starts the
 * one-second timer. Each watchTick asks the UpdaterWatch whether the updater still runs. Once it
 * does not, the tick reports the outcome and installs any program files left behind. The launcher,
 * watch, message sink and question can each be replaced, so the sequence can run without real
 * processes or dialogs.
 */
#include "shell/updatehandoff.h"

#include "grid/uilog.h"
#include "update/outcomerecord.h"
#include "update/programfiles.h"
#include "update/programupdate.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace tamso {

namespace {

bool startDetached(const QString& program, const QStringList& arguments, qint64* pid) {
    // An empty working directory, wrapped to match the Launcher signature.
    return QProcess::startDetached(program, arguments, QString(), pid);
}

} // namespace

UpdateHandOff::UpdateHandOff(Settings settings, QWidget* dialogParent, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_dialogParent(dialogParent)
    , m_timer(new QTimer(this))
    , m_launcher(&startDetached) {
    m_timer->setObjectName(QStringLiteral("updateWatchTimer"));
    m_timer->setInterval(kWatchInterval);
    connect(m_timer, &QTimer::timeout, this, &UpdateHandOff::watchTick);
}

UpdateHandOff::~UpdateHandOff() = default;

void UpdateHandOff::showMessage(const QString& text, MessageIcon icon) {
    tamso::showMessage(m_messageSink, m_dialogParent, text, icon);
}

void UpdateHandOff::start() {
    if (!QFileInfo::exists(m_settings.updater)) {
        showMessage(QStringLiteral("缺失在线更新文件，请重装系统！"), MessageIcon::Error);
        return;
    }
    showMessage(QStringLiteral("注意：要使在线更新后的文件生效，请在线更新后重新登陆系统！"),
                MessageIcon::Information);
    // An outcome left by an earlier run is not this run's.
    if (!m_settings.workFolder.isEmpty())
        removeOutcomeRecord(m_settings.workFolder);
    qint64 pid = 0;
    // A failed launch is only logged; watching still starts, with pid left at 0.
    if (!m_launcher(m_settings.updater, {m_settings.updateAddress}, &pid))
        qCWarning(lcUi) << "updater" << m_settings.updater << "did not start";
    // The watch is made on the first start unless a test supplied one. Later starts reuse it with
    // the new process id.
    if (!m_watch)
        m_watch = std::make_unique<UpdaterWatch>(TopLevelWindowList::open(), updaterWindowTitle());
    m_watch->setProcessId(pid);
    m_timer->start();
}

void UpdateHandOff::watchTick() {
    // With no watch at all, the first tick ends the wait.
    if (m_watch && m_watch->updaterRunning())
        return;
    // Stopping before the report and the dialogs below keeps a tick handled during one of them
    // from running this sequence a second time.
    m_timer->stop();
    reportOutcome();
    installProgramFiles();
}

QString updateOutcomeText(const std::optional<OutcomeRecord>& record) {
    if (!record)
        return QStringLiteral("数据更新程序已结束，未报告结果。");
    switch (record->result) {
    case OutcomeRecord::Result::Updated:
        return QStringLiteral("数据已更新（第%1版）").arg(record->version);
    case OutcomeRecord::Result::Current:
        return QStringLiteral("数据已是最新（第%1版）").arg(record->version);
    case OutcomeRecord::Result::Failed:
        // Failed falls out of the switch to the shared text that carries the reason.
        break;
    }
    return QStringLiteral("数据更新未完成：") + record->reason;
}

void UpdateHandOff::reportOutcome() {
    // Without a work folder there is no record to read, so no outcome signal is sent.
    if (m_settings.workFolder.isEmpty())
        return;
    emit outcomeReported(updateOutcomeText(readOutcomeRecord(m_settings.workFolder)));
}

void UpdateHandOff::installProgramFiles() {
    const QString& program = m_settings.programFile;
    const QDir programDir = QFileInfo(program).absoluteDir();
    const QString clientUpdate = programDir.filePath(clientUpdatePath());
    // The keys are fetched only now, after the updater has run. Without a provider the set is
    // empty.
    const TrustedKeys keys = m_settings.releaseKeys ? m_settings.releaseKeys() : TrustedKeys();
    const ProgramUpdateResult client = installProgramUpdate(program, clientUpdate, keys);
    const QString updater = programDir.filePath(updaterFileName());
    // No update file is passed for the updater. The refusal message below names
    // defaultUpdateFileFor(updater) for it.
    const ProgramUpdateResult updaterResult = installProgramUpdate(updater, QString(), keys);

    QStringList refused;
    // Refusals name the update file that was rejected, while failures below name the target that
    // stays unchanged.
    if (client == ProgramUpdateResult::Refused)
        refused << clientUpdate;
    if (updaterResult == ProgramUpdateResult::Refused)
        refused << defaultUpdateFileFor(updater);
    for (const QString& file : refused) {
        qCWarning(lcUi) << "update" << file << "refused: no valid signature by a trusted key";
        showMessage(QStringLiteral("在线更新的程序文件无法验证来源，已拒绝安装：%1")
                        .arg(QDir::toNativeSeparators(file)),
                    MessageIcon::Error);
    }
    QStringList failed;
    if (client == ProgramUpdateResult::Failed)
        failed << program;
    if (updaterResult == ProgramUpdateResult::Failed)
        failed << updater;
    for (const QString& file : failed) {
        qCWarning(lcUi) << "update of" << file << "could not be put in place";
        showMessage(QStringLiteral("在线更新的程序文件未能安装，原文件保持不变：%1")
                        .arg(QDir::toNativeSeparators(file)),
                    MessageIcon::Error);
    }

    // Only an installed client asks for a restart; an updater-only install ends silently.
    if (client != ProgramUpdateResult::Installed)
        return;
    const QString question = QStringLiteral("发现软件已有更新，请关闭后重启程序才能生效");
    const bool yes = m_question ? m_question(question) : askQuestion(m_dialogParent, question);
    if (yes)
        emit restartRequested();
}

} // namespace tamso

#include "moc_updatehandoff.cpp"
