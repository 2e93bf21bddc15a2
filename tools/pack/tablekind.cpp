/*
 * Maps the names of the three reference table kinds to TableKind and each kind to its file's
 * record size.
 */
#include "tablekind.h"

#include "command.h"

#include "data/referencetables.h"

namespace tamso {

TableKind parseTableKind(const QString& text) {
    if (text == u"code")
        return TableKind::Code;
    if (text == u"sector")
        return TableKind::Sector;
    if (text == u"holder")
        return TableKind::Holder;
    throw UsageError("unknown table kind \"" + text.toStdString() + "\" (code, sector or holder)");
}

int recordSizeOf(TableKind kind) {
    switch (kind) {
    case TableKind::Code:
        return kCodeRecordSize;
    case TableKind::Sector:
        return kSectorRecordSize;
    case TableKind::Holder:
        return kHolderRecordSize;
    }
    // Reached only for a value outside the three enumerators; it falls back to the code record
    // size.
    return kCodeRecordSize;
}

} // namespace tamso
