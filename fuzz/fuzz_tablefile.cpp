// Writes arbitrary bytes to a temporary file and loads it as a table file into an in-memory
// database: a damaged file must be refused with TableFileError, never crash or hang.
#include "platform/memdatabase.h"
#include "platform/tablefile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QString scratchFileName() {
    static const QString name = QDir::temp().filePath(
        QStringLiteral("tamso-fuzz-tablefile-%1.db").arg(QCoreApplication::applicationPid()));
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString fileName = scratchFileName();
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(fileName));
            std::abort();
        }
        file.write(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    {
        tamso::MemDatabase db(QStringLiteral("FUZZ_TABLEFILE"));
        try {
            const QString table = tamso::loadTableFile(db, fileName);
            if (!db.hasTable(table))
                std::abort();
        } catch (const tamso::TableFileError&) {
            // Refusing a damaged file is the expected outcome for most inputs.
        }
    }
    QFile::remove(fileName);
    return 0;
}
