/*
 * Turns file bytes into a JSON value for the data readers. parseJsonBytes decodes the bytes to
 * text, converts it to UTF-8 and feeds it to nlohmann's SAX parser through JsonBuilder, so the
 * nesting limit applies. readJsonFile first has loadDataFile fill the bytes from disk, then
 * accepts only an object or an array. Failures of either kind end in a logged warning and an empty
 * or null value, never in an exception to the caller.
 */
#include "data/jsonfile.h"

#include "data/datafile.h"
#include "data/datalog.h"
#include "data/jsonbuilder.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace tamso {

namespace {

QString textOfBytes(const QByteArray& bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // Each UTF-16 unit takes two bytes after the mark, low byte first; an odd byte at the end
        // is left out, so 7 bytes give (7 - 2) / 2 = 2 characters.
        const qsizetype units = (bytes.size() - 2) / 2;
        QString text(units, Qt::Uninitialized);
        const auto* raw = reinterpret_cast<const unsigned char*>(bytes.constData()) + 2;
        for (qsizetype i = 0; i < units; ++i)
            text[i] = QChar(static_cast<char16_t>(raw[2 * i] | (raw[2 * i + 1] << 8)));
        return text;
    }
    // No code-page conversion: each byte is the character of the same code.
    return QString::fromLatin1(bytes);
}

} // namespace

nlohmann::ordered_json parseJsonBytes(const QByteArray& bytes) {
    try {
        const std::string text = textOfBytes(bytes).toStdString();
        nlohmann::ordered_json value;
        JsonBuilder builder(value);
        // Non-strict: the parse stops after the first complete value and ignores the rest.
        // Comments are accepted.
        const bool parsed = nlohmann::ordered_json::sax_parse(
            text, &builder, nlohmann::ordered_json::input_format_t::json, false, true);
        // Logged before the failure check below, which returns null in this case too.
        if (builder.tooDeep())
            qCWarning(lcData) << "JSON text nested deeper than" << kMaxNestingDepth << "levels";
        if (!parsed || builder.failed())
            return nullptr;
        return value;
    } catch (const std::exception& error) {
        qCWarning(lcData) << "JSON text cannot be parsed:" << error.what();
        return nullptr;
    }
}

nlohmann::ordered_json readJsonFile(const QString& fileName, bool inflate, QStringView key) {
    // A missing file is an empty object with no warning; only read and parse failures are logged.
    if (!QFileInfo::exists(fileName))
        return nlohmann::ordered_json::object();
    const QString name = QDir::toNativeSeparators(fileName);
    nlohmann::ordered_json value;
    try {
        // Damage and another key are logged by the loader; what inflated is parsed all the same.
        QByteArray bytes;
        loadDataFile(bytes, fileName, inflate, key);
        value = parseJsonBytes(bytes);
    } catch (const std::exception& error) {
        qCWarning(lcData).noquote() << QStringLiteral("JSON file \"%1\" cannot be read: %2")
                                           .arg(name, QString::fromLocal8Bit(error.what()));
        return nlohmann::ordered_json::object();
    }
    if (!value.is_object() && !value.is_array()) {
        qCWarning(lcData).noquote()
            << QStringLiteral("JSON file \"%1\" holds no JSON object or array").arg(name);
        return nlohmann::ordered_json::object();
    }
    return value;
}

} // namespace tamso
