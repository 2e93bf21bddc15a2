/*
 * Runs one SQL query against every .mem table file in a folder and prints the result as
 * tab-separated text. runQuery loads the files, in name order, into an in-memory database and
 * opens the query. It writes a header line of field names, then one line per row. Each cell is
 * escaped so that a tab or newline inside a value cannot split columns or rows.
 */
#include "arguments.h"
#include "command.h"
#include "output.h"

#include "platform/memdatabase.h"
#include "platform/memquery.h"
#include "platform/tablefile.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace tamso {

namespace {

// One value per cell: tabs, line breaks and backslashes are escaped so every row stays one line.
QString escaped(QString text) {
    // Backslashes are doubled first; otherwise the backslashes added for \t, \n and \r would be
    // doubled too.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\t', QStringLiteral("\\t"));
    text.replace(u'\n', QStringLiteral("\\n"));
    text.replace(u'\r', QStringLiteral("\\r"));
    return text;
}

} // namespace

int runQuery(const QStringList& arguments) {
    const Arguments parsed = parseArguments(arguments, {}, {}, 2, 2);
    const QString& folder = parsed.positional[0];
    if (!QFileInfo(folder).isDir())
        throw std::runtime_error("\"" + folder.toStdString() + "\" is not a folder");

    MemDatabase database(QStringLiteral("tamso-pack"));
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.mem")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files)
        loadTableFile(database, file.filePath());

    MemQuery query(&database);
    query.setSql(parsed.positional[1]);
    query.open();
    QString text;
    const QStringList fields = query.fieldNames();
    for (const QString& field : fields)
        text += escaped(field) + (&field == &fields.back() ? u'\n' : u'\t');
    for (query.first(); !query.eof(); query.next()) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            text += escaped(query.current().asText(fields[i]));
            // The cell separator is a tab, and the last cell of the row gets a newline instead.
            text += i + 1 == fields.size() ? u'\n' : u'\t';
        }
    }
    writeStdout(text.toUtf8());
    return 0;
}

} // namespace tamso
