#pragma once

#include "analysis/analysisresult.h"
#include "analysis/datafolderreplacement.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace tamso {

// The files writeAnalysis writes: the three reference files, the eight tables of the views and
// the two history tables.
QStringList analysisFileNames();

// Writes every file of the result into the data folder of output: the reference files packed
// with key, the tables as table files. All files are staged first and then moved into place at
// once (see DataFolderReplacement), so a failure or a kill leaves the folder as it was. Throws
// std::runtime_error (or TableFileError) naming the file that could not be written.
void writeAnalysis(DataFolderReplacement& output, const AnalysisResult& result, QStringView key);

// The same into dataFolder (created when missing), held only while writing.
void writeAnalysis(const QString& dataFolder, const AnalysisResult& result, QStringView key);

} // namespace tamso
