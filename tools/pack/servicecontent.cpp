#include "servicecontent.h"
#include "data/atomicfile.h"

#include "moneyflowdocuments.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace tamso {

namespace {

// The pages are compiled in (servicepages.qrc), so the tool writes them wherever it runs.
void writePage(const QDir& folder, const char* name) {
    const QString fileName = QString::fromLatin1(name);
    QFile page(QStringLiteral(":/servicepages/") + fileName);
    if (!page.open(QIODevice::ReadOnly))
        throw std::runtime_error("the built-in page \"" + std::string(name) + "\" is missing");
    writeFileAtomically(folder.filePath(fileName), page.readAll());
}

} // namespace

void writeServiceContent(const QString& folder, const std::vector<DemoStock>& stocks, quint64 seed,
                         int moneyFlowItems) {
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("help")))
        throw std::runtime_error("cannot create the folder \"" +
                                 dir.filePath(QStringLiteral("help")).toStdString() + '"');
    writePage(dir, "login.html");
    writePage(dir, "help/index.html");
    writePage(dir, "help/style.css");
    for (const char* screenshot : {"help/main.png", "help/ranking.png", "help/pools.png",
                                   "help/moneyflow.png", "help/update.png"})
        writePage(dir, screenshot);
    writeMoneyFlowDocuments(folder, stocks, seed, moneyFlowItems);
}

} // namespace tamso
