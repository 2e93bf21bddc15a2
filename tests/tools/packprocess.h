#pragma once

#include "../platform/filefixtures.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// Runs the built tamso-pack (TAMSO_PACK_PATH) and collects what it said.
struct PackRun {
    int exitCode = -1; // -1: it crashed or did not finish in time
    QByteArray out;
    QByteArray err;
};

inline PackRun pack(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(TAMSO_PACK_PATH), arguments);
    PackRun run;
    // Generous: the demo command writes a whole data set.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
