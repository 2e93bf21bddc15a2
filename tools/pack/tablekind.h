#pragma once

#include <QString>

namespace tamso {

// The three kinds of reference file the tools build and read.
enum class TableKind { Code, Sector, Holder };

// Parses "code", "sector" or "holder"; throws UsageError for anything else.
TableKind parseTableKind(const QString& text);
// Record size of the kind's file.
int recordSizeOf(TableKind kind);

} // namespace tamso
