/*
 * Makes the demo data set by running tamso-pack and records which data it made. makeDemoData runs
 * the maker while the event loop stays live, and reports failure as Chinese text for the user. The
 * mark holds the size and metadata change time of code.dat as one text line. isDemoData compares
 * it byte for byte with the current file, so replacing code.dat ends the demo status. The mark
 * names whatever code.dat exists when markDemoData runs.
 */
#include "shell/demodata.h"

#include "data/atomicfile.h"
#include "data/referencetables.h"
#include "data/wholefile.h"
#include "grid/uilog.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <exception>

namespace tamso {

namespace {

// 300000 ms is five minutes, allowed only if the process still runs after the event loop below has
// ended.
constexpr int kDemoTimeoutMs = 300000;

QString demoMarkFile(const QString& workFolder) {
    return QDir(workFolder).filePath(QStringLiteral("Setting/demo.data"));
}

// What names the reference file the demo wrote: its size and last change, in ms.
QByteArray codeFileIdentity(const QString& dataDir) {
    const QFileInfo code(QDir(dataDir).filePath(codeFileName()));
    if (!code.isFile())
        return {};
    // A 2048-byte file changed at 5000 ms gives "2048 5000\n". A missing code.dat gives empty
    // bytes, which isDemoData never treats as a match.
    return QByteArray::number(code.size()) + ' ' +
           QByteArray::number(code.metadataChangeTime().toMSecsSinceEpoch()) + '\n';
}

} // namespace

QString findDemoDataMaker(const QString& programDir) {
    const QDir dir(programDir);
    // Candidates are tried in order and the first executable regular file wins. absoluteFilePath
    // resolves the "../.." of the second.
    for (const QString& candidate : {dir.filePath(QStringLiteral("tamso-pack")),
                                     dir.filePath(QStringLiteral("../../bin/tamso-pack"))}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    // Returns empty when tamso-pack is not on the command path either.
    return QStandardPaths::findExecutable(QStringLiteral("tamso-pack"));
}

QString makeDemoData(const QString& maker, const QString& dataDir) {
    if (maker.isEmpty())
        return QStringLiteral("找不到生成演示数据的程序 tamso-pack，请重新安装本软件。");
    QProcess process;
    // stderr is merged into the one output so the log below holds everything the maker printed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop wait;
    // Connected before start() so a finish or error signal emitted once the loop runs is not
    // missed.
    QObject::connect(&process, &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
    process.start(maker, {QStringLiteral("demo"), dataDir});
    // A start that failed at once leaves the process NotRunning; entering the loop then would wait
    // for a signal already gone.
    if (process.state() != QProcess::NotRunning)
        wait.exec();
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(kDemoTimeoutMs)) {
        // After a kill the process gets five more seconds to end.
        process.kill();
        process.waitForFinished(5000);
    }
    const QByteArray output = process.readAll();
    // A crash or a non-zero exit code counts as failure, and the data folder is named to the user.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qCWarning(lcUi).noquote() << "demo data not made by" << maker << ":"
                                  << process.errorString() << QString::fromLocal8Bit(output);
        return QStringLiteral("演示数据未能生成，数据文件夹保持不变：%1")
            .arg(QDir::toNativeSeparators(dataDir));
    }
    qCInfo(lcUi) << "demo data made in" << dataDir;
    return {};
}

void markDemoData(const QString& workFolder, const QString& dataDir) {
    const QString fileName = demoMarkFile(workFolder);
    try {
        // Creates the Setting folder first, because the mark file lives there.
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        writeFileAtomically(fileName, codeFileIdentity(dataDir));
    } catch (const std::exception& error) {
        // A mark that cannot be written is only logged, and the data then do not count as demo
        // data.
        qCWarning(lcUi) << "demo mark not written:" << error.what();
    }
}

bool isDemoData(const QString& workFolder, const QString& dataDir) {
    const QString fileName = demoMarkFile(workFolder);
    // Without the mark file nothing further is read.
    if (!QFileInfo::exists(fileName))
        return false;
    const QByteArray identity = codeFileIdentity(dataDir);
    try {
        // Compared byte for byte: nothing of the file is interpreted.
        return !identity.isEmpty() && readWholeFile(fileName, 256) == identity;
    } catch (const std::exception& error) {
        // A mark that cannot be read counts as not demo data.
        qCWarning(lcUi) << "demo mark not read:" << error.what();
        return false;
    }
}

} // namespace tamso
