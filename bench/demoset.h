#pragma once

#include "platform/analysistables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace tamso::bench {

// The eight table files of the ranking and pool views.
inline const QStringList& tableFileNames() {
    static const QStringList names = [] {
        QStringList files;
        for (const AnalysisTable& table : kAnalysisTables)
            files.append(QString::fromLatin1(table.fileName));
        return files;
    }();
    return names;
}

// Simulated fund managers of the demo set: TAMSO_BENCH_FUNDS, 20,000 when unset.
inline int demoSetFunds() {
    bool ok = false;
    const int funds = qEnvironmentVariableIntValue("TAMSO_BENCH_FUNDS", &ok);
    return ok && funds > 0 ? funds : 20000;
}

// A demo set of demoSetFunds() simulated fund managers over 6,000 stocks and eight years (at
// 20,000 managers about 19,600 make a top-10 list: about 100,000 T_smAll records), written once
// per run by tamso-pack. With TAMSO_BENCH_DATA naming a folder, the set is written there once and
// reused by later runs of the same size, so a run is spent measuring rather than writing.
inline QString demoSetFolder() {
    static QTemporaryDir temporary;
    static const QString folder = [] {
        const QString kept = qEnvironmentVariable("TAMSO_BENCH_DATA");
        if (kept.isEmpty())
            return temporary.path();
        return QDir(kept).filePath(QStringLiteral("funds%1").arg(demoSetFunds()));
    }();
    static const bool made = [] {
        if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("done"))))
            return true;
        QDir().mkpath(folder);
        std::fprintf(stderr, "writing a %d-fund demo set into %s ...\n", demoSetFunds(),
                     qPrintable(folder));
        QProcess process;
        process.start(QStringLiteral(TAMSO_PACK_PATH),
                      {QStringLiteral("demo"), folder, QStringLiteral("--funds"),
                       QString::number(demoSetFunds()), QStringLiteral("--stocks"),
                       QStringLiteral("6000"), QStringLiteral("--years"), QStringLiteral("8"),
                       QStringLiteral("--key"), QStringLiteral("BenchKey01234567")});
        const bool written = process.waitForFinished(300000) &&
                             process.exitStatus() == QProcess::NormalExit &&
                             process.exitCode() == 0;
        // The marker tells a later run that the set in a kept folder is whole.
        if (written && folder != temporary.path()) {
            QFile marker(QDir(folder).filePath(QStringLiteral("done")));
            return marker.open(QIODevice::WriteOnly);
        }
        return written;
    }();
    if (!made) {
        std::fprintf(stderr, "tamso-pack demo failed\n");
        std::exit(1);
    }
    return folder;
}

} // namespace tamso::bench
