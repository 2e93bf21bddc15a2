#pragma once

#include <QString>

namespace tamso {

// The three kinds of reference file the tools build and read.
enum class TableKind { Code, Sector, Holder };

// Parses "code", "sector" or "holder"; throws UsageError for anything else.
TableKind ParseTableKind(const QString& text);
// Record size of the kind's file.
int RecordSizeOf(TableKind kind);

} // namespace tamso
