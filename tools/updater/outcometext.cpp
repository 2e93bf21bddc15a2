/*
 * Turns an UpdateOutcome into an exit code, a Chinese summary for the window, an English line for
 * stderr, and the record the client reads. The status chooses the form. For Refused, Failed and
 * Cancelled, the summary is built from the problem code plus a fixed closing sentence, while the
 * stderr line uses the outcome's detail instead. outcomeRecordOf reuses outcomeSummary as its
 * reason, so the client gets the same text the window shows.
 */
#include "updater/outcometext.h"

namespace tamso {

namespace {

// Added after every problem sentence in outcomeSummary; it is stored as UTF-16 and converted with
// fromUtf16.
constexpr char16_t kNothingChanged[] = u"未做任何更改。";

// Each listed problem has its own sentence; None leaves the switch and gets the general failure
// sentence below.
QString problemText(UpdateProblem problem) {
    switch (problem) {
    case UpdateProblem::Busy:
        return QStringLiteral("另一个更新程序正在运行。");
    case UpdateProblem::Interrupted:
        return QStringLiteral("上次中断的更新无法撤销，请检查程序目录的写入权限。");
    case UpdateProblem::ManifestUnavailable:
        return QStringLiteral("无法从更新服务器取得更新信息，请检查网络连接后重试。");
    case UpdateProblem::ManifestSignature:
        return QStringLiteral("更新信息的签名无法验证，已拒绝更新。");
    case UpdateProblem::ManifestInvalid:
        return QStringLiteral("更新信息格式错误，已拒绝更新。");
    case UpdateProblem::ManifestOutdated:
        return QStringLiteral("服务器上的更新比已安装的版本旧，已拒绝更新。");
    case UpdateProblem::ManifestExpired:
        return QStringLiteral("服务器上的更新信息已过期（发布者未按时重新签名），已拒绝更新。");
    case UpdateProblem::KeysRefused:
        return QStringLiteral("更新服务器的密钥列表无法验证，已拒绝更新。");
    case UpdateProblem::KeysRecordDamaged:
        return QStringLiteral(
            "程序目录中保存的更新密钥 Setting/keys.json 已损坏，请删除该文件后重试。");
    case UpdateProblem::ManifestReplayed:
        return QStringLiteral("服务器上的更新与已安装的同一版本内容不同，已拒绝更新。");
    case UpdateProblem::VersionRecordDamaged:
        return QStringLiteral("版本记录文件 Setting/update.version 已损坏，为防止回退到旧版本已拒绝"
                              "更新。确认程序目录未被篡改后，删除该文件再重新更新即可恢复。");
    case UpdateProblem::FileUnavailable:
        return QStringLiteral("下载文件失败，请检查网络连接后重试。");
    case UpdateProblem::FileMismatch:
        return QStringLiteral("下载的文件与更新信息不符，已拒绝更新。");
    case UpdateProblem::ServerTooSlow:
        return QStringLiteral("服务器响应过慢，请稍后重试。");
    case UpdateProblem::LocalFiles:
        return QStringLiteral("无法写入程序目录中的文件。");
    case UpdateProblem::SymbolicLink:
        return QStringLiteral("程序目录中更新用的文件或文件夹是符号链接，已拒绝更新。请删除该链接后"
                              "重试。");
    case UpdateProblem::Cancelled:
        return QStringLiteral("更新已取消。");
    case UpdateProblem::None:
        break;
    }
    // Reached for None and for any value outside the listed enumerators.
    return QStringLiteral("更新失败。");
}

} // namespace

int exitCodeOf(const UpdateOutcome& outcome) {
    // Only Updated and Current give 0; Refused, Failed, Cancelled and any other value give 1.
    return outcome.status == UpdateStatus::Updated || outcome.status == UpdateStatus::Current ? 0
                                                                                              : 1;
}

QString outcomeSummary(const UpdateOutcome& outcome) {
    switch (outcome.status) {
    // The count of files, then the paths joined with the Chinese enumeration comma.
    case UpdateStatus::Updated:
        // One wrapped line, so a long list does not push the file list out of the window.
        return QStringLiteral("更新完成，已更新 %1 个文件：%2")
            .arg(outcome.updatedPaths.size())
            .arg(outcome.updatedPaths.join(QStringLiteral("、")));
    case UpdateStatus::Current:
        return QStringLiteral("所有文件都已是最新版本，无需更新。");
    case UpdateStatus::Refused:
    case UpdateStatus::Failed:
    case UpdateStatus::Cancelled:
        break;
    }
    // The text follows outcome.problem, not the status, so a Failed outcome with the problem None
    // still gets the general failure sentence.
    return problemText(outcome.problem) + QString::fromUtf16(kNothingChanged);
}

QString outcomeLine(const UpdateOutcome& outcome) {
    switch (outcome.status) {
    case UpdateStatus::Updated:
        return QStringLiteral("updated to version %1: %2")
            .arg(outcome.manifestVersion)
            .arg(outcome.updatedPaths.join(QStringLiteral(", ")));
    case UpdateStatus::Current:
        return QStringLiteral("everything is current (version %1)").arg(outcome.manifestVersion);
    case UpdateStatus::Refused:
        return QStringLiteral("refused, nothing changed: ") + outcome.detail;
    case UpdateStatus::Failed:
        return QStringLiteral("failed, nothing changed: ") + outcome.detail;
    case UpdateStatus::Cancelled:
        return QStringLiteral("cancelled, nothing changed");
    }
    // Reached only for a status value outside the enumerators.
    return outcome.detail;
}

OutcomeRecord outcomeRecordOf(const UpdateOutcome& outcome) {
    OutcomeRecord record;
    switch (outcome.status) {
    case UpdateStatus::Updated:
        record.result = OutcomeRecord::Result::Updated;
        // A negative manifest version is recorded as 0.
        record.version = qMax<qint64>(outcome.manifestVersion, 0);
        return record;
    case UpdateStatus::Current:
        record.result = OutcomeRecord::Result::Current;
        record.version = qMax<qint64>(outcome.manifestVersion, 0);
        return record;
    case UpdateStatus::Refused:
    case UpdateStatus::Failed:
    case UpdateStatus::Cancelled:
        break;
    }
    // For a failure only the reason is set; the version is left as it is.
    record.reason = outcomeSummary(outcome);
    return record;
}

} // namespace tamso
