#pragma once

#include "platform/analysistables.h"

#include <QCoreApplication>
#include <QDir>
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

// A demo set of 20,000 simulated fund managers over 6,000 stocks and eight years (about 19,600
// of them make a top-10 list: about 100,000 T_smAll records), written once per run by tamso-pack.
inline QString demoSetFolder() {
    static QTemporaryDir dir;
    static const bool made = [] {
        std::fprintf(stderr, "writing a 20000-fund demo set into %s ...\n", qPrintable(dir.path()));
        QProcess process;
        process.start(QStringLiteral(TAMSO_PACK_PATH),
                      {QStringLiteral("demo"), dir.path(), QStringLiteral("--funds"),
                       QStringLiteral("20000"), QStringLiteral("--stocks"), QStringLiteral("6000"),
                       QStringLiteral("--years"), QStringLiteral("8"), QStringLiteral("--key"),
                       QStringLiteral("BenchKey01234567")});
        return process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }();
    if (!made) {
        std::fprintf(stderr, "tamso-pack demo failed\n");
        std::exit(1);
    }
    return dir.path();
}

} // namespace tamso::bench
