// Feeds arbitrary text to the comma-list parser of the grid headers.
#include "grid/resultgrid.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList items = tamso::splitCommaText(text);
    // Every item is taken from the text, so together they can never be longer than it.
    qsizetype total = 0;
    for (const QString& item : items)
        total += item.size();
    if (total > text.size())
        std::abort();
    return 0;
}
