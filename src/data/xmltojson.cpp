#include "data/xmltojson.h"

#include "data/datalog.h"
#include "data/packedjson.h"
#include "data/readlimits.h"
#include "data/xmlentities.h"

#include <QString>
#include <QXmlStreamReader>

#include <exception>

namespace tamso {

namespace {

using Json = nlohmann::ordered_json;

// Expansion limit for entities declared in an internal DTD, so a small reply cannot blow up.
constexpr int kEntityExpansionLimit = 4096;

Json convert(const QString& xml) {
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(kEntityExpansionLimit);

    PackedJsonBuilder builder;
    // Without entities a document's text and attribute values are never longer than the document;
    // entities may add at most kMaxEntityText to them. The references in the document are
    // measured when its DTD has been read; what the DTD adds by itself (default attribute values)
    // is counted as it comes.
    const qsizetype textBudget = xml.size() + kMaxEntityText;
    qsizetype textSeen = 0;
    const auto refuseEntities = [] {
        qCWarning(lcData) << "XML document refused: its entities add more than" << kMaxEntityText
                          << "characters";
        return Json::object();
    };
    const auto overBudget = [&](qsizetype more) {
        textSeen += more;
        return textSeen > textBudget;
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (entityTextOf(reader.entityDeclarations(),
                             QStringView(xml).mid(reader.characterOffset()),
                             kMaxEntityText) > kMaxEntityText)
                return refuseEntities();
            break;
        case QXmlStreamReader::StartElement: {
            if (builder.depth() >= static_cast<std::size_t>(kMaxNestingDepth)) {
                qCWarning(lcData) << "XML document refused: nested deeper than" << kMaxNestingDepth
                                  << "levels at line" << reader.lineNumber();
                return Json::object();
            }
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute& attribute : attributes) {
                if (overBudget(attribute.value().size()))
                    return refuseEntities();
            }
            builder.startElement(reader.qualifiedName(), attributes);
            break;
        }
        case QXmlStreamReader::Characters:
            if (overBudget(reader.text().size()))
                return refuseEntities();
            builder.characters(reader.text(), reader.isWhitespace());
            break;
        case QXmlStreamReader::EndElement:
            builder.endElement();
            break;
        case QXmlStreamReader::EntityReference:
            // An entity the reader could not resolve: the document is not usable.
            qCWarning(lcData).noquote()
                << QStringLiteral("XML document refers to the undeclared entity &%1; at line %2")
                       .arg(reader.name())
                       .arg(reader.lineNumber());
            return Json::object();
        default:
            break; // comments, processing instructions, document start and end
        }
    }
    if (reader.hasError()) {
        qCWarning(lcData).noquote()
            << QStringLiteral("XML document rejected at line %1, column %2: %3")
                   .arg(reader.lineNumber())
                   .arg(reader.columnNumber())
                   .arg(reader.errorString());
        return Json::object();
    }
    if (!builder.hasRoot()) {
        qCWarning(lcData) << "XML document has no root element";
        return Json::object();
    }
    return builder.takeResult();
}

} // namespace

nlohmann::ordered_json xmlToJson(const QString& xml) {
    if (xml.isEmpty())
        return Json::object();
    try {
        return convert(xml);
    } catch (const std::exception& error) {
        qCWarning(lcData) << "XML document cannot be converted:" << error.what();
        return Json::object();
    }
}

nlohmann::ordered_json xmlToJson(QStringView xml) {
    return xmlToJson(xml.toString());
}

} // namespace tamso
