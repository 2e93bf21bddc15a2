#pragma once

#include "analysis/analysisresult.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace tamso {

// The files writeAnalysis writes: the three reference files, the eight tables of the views and
// the two history tables.
QStringList analysisFileNames();

// Writes every file of the result into dataFolder (created when missing): the reference files
// packed with key, the tables as table files. All files are written beside it first and only
// then moved into place, so a failure leaves dataFolder as it was. Throws std::runtime_error (or
// TableFileError) naming the file that could not be written.
void writeAnalysis(const QString& dataFolder, const AnalysisResult& result, QStringView key);

} // namespace tamso
