#include "servicecontent.h"
#include "data/atomicfile.h"

#include "moneyflowdocuments.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace tamso {

namespace {

// The pages are compiled in (servicepages.qrc), so the tool writes them wherever it runs.
void writePage(const QDir& folder, const QString& fileName) {
    QFile page(QStringLiteral(":/servicepages/") + fileName);
    if (!page.open(QIODevice::ReadOnly))
        throw std::runtime_error("the built-in page \"" + fileName.toStdString() + "\" is missing");
    writeFileAtomically(folder.filePath(fileName), page.readAll());
}

} // namespace

void writeServiceContent(const QString& folder, const std::vector<DemoStock>& stocks, quint64 seed,
                         int moneyFlowItems) {
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("help")))
        throw std::runtime_error("cannot create the folder \"" +
                                 dir.filePath(QStringLiteral("help")).toStdString() + '"');
    writePage(dir, QStringLiteral("login.html"));
    // Every file of the manual: its page, style sheet and screenshots.
    const QStringList manual = QDir(QStringLiteral(":/servicepages/help")).entryList(QDir::Files);
    if (!manual.contains(QStringLiteral("index.html")))
        throw std::runtime_error("the built-in manual is missing");
    for (const QString& name : manual)
        writePage(dir, QStringLiteral("help/") + name);
    writeMoneyFlowDocuments(folder, stocks, seed, moneyFlowItems);
}

} // namespace tamso
