#include "data/xmltojson.h"

#include "data/datalog.h"
#include "data/readlimits.h"
#include "data/xmlentities.h"

#include <QString>
#include <QXmlStreamReader>

#include <exception>
#include <string>
#include <vector>

namespace tamso {

namespace {

using Json = nlohmann::ordered_json;

// Expansion limit for entities declared in an internal DTD, so a small reply cannot blow up.
constexpr int kEntityExpansionLimit = 4096;

std::string toUtf8(QStringView text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Trims a text run and turns every line break, with the blanks around it, into one space.
QString packText(const QString& run) {
    const QString trimmed = run.trimmed();
    if (!trimmed.contains(u'\n') && !trimmed.contains(u'\r'))
        return trimmed;
    QString packed;
    packed.reserve(trimmed.size());
    const qsizetype size = trimmed.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = trimmed[i];
        if (c != u'\n' && c != u'\r') {
            packed.append(c);
            continue;
        }
        while (!packed.isEmpty() && isBlank(packed.back()))
            packed.chop(1);
        if (c == u'\r' && i + 1 < size && trimmed[i + 1] == u'\n')
            ++i;
        while (i + 1 < size && isBlank(trimmed[i + 1]))
            ++i;
        packed.append(u' ');
    }
    return packed;
}

// Adds value under name: a new name becomes a member; a repeated one turns into an array in
// document order.
void addValue(Json& object, std::string name, Json value) {
    const auto it = object.find(name);
    if (it == object.end()) {
        object.emplace(std::move(name), std::move(value));
        return;
    }
    Json& existing = it.value();
    if (!existing.is_array()) {
        Json first = std::move(existing);
        existing = Json::array();
        existing.push_back(std::move(first));
    }
    existing.push_back(std::move(value));
}

struct Element {
    std::string name;
    Json object = Json::object();
    bool hasAttributes = false;
    bool hasChildren = false;
    std::vector<std::string> texts;
    QString pending; // character data since the last tag
};

void flushText(Element& element) {
    if (element.pending.isEmpty())
        return;
    const QString packed = packText(element.pending);
    element.pending.clear();
    if (!packed.isEmpty())
        element.texts.push_back(toUtf8(packed));
}

Json convert(const QString& xml) {
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(kEntityExpansionLimit);

    std::vector<Element> stack;
    Json result = Json::object();
    bool haveRoot = false;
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
            if (stack.size() >= static_cast<std::size_t>(kMaxNestingDepth)) {
                qCWarning(lcData) << "XML document refused: nested deeper than" << kMaxNestingDepth
                                  << "levels at line" << reader.lineNumber();
                return Json::object();
            }
            if (!stack.empty()) {
                flushText(stack.back());
                stack.back().hasChildren = true;
            }
            Element element;
            element.name = toUtf8(reader.qualifiedName());
            const QXmlStreamAttributes attributes = reader.attributes();
            element.hasAttributes = !attributes.isEmpty();
            for (const QXmlStreamAttribute& attribute : attributes) {
                if (overBudget(attribute.value().size()))
                    return refuseEntities();
                addValue(element.object, toUtf8(attribute.qualifiedName()),
                         toUtf8(attribute.value()));
            }
            stack.push_back(std::move(element));
            break;
        }
        case QXmlStreamReader::Characters:
            if (overBudget(reader.text().size()))
                return refuseEntities();
            // Whitespace before any text is trimmed away anyway; inside a run it is kept.
            if (!stack.empty() && (!reader.isWhitespace() || !stack.back().pending.isEmpty()))
                stack.back().pending.append(reader.text());
            break;
        case QXmlStreamReader::EndElement: {
            Element element = std::move(stack.back());
            stack.pop_back();
            flushText(element);
            haveRoot = stack.empty();
            Json* parent = stack.empty() ? &result : &stack.back().object;
            if (element.texts.size() == 1) {
                Json text = std::move(element.texts.front());
                if (!element.hasAttributes && !element.hasChildren) {
                    if (stack.empty()) {
                        parent->emplace("#text", std::move(text));
                        parent->emplace("#name", std::move(element.name));
                    } else {
                        addValue(*parent, std::move(element.name), std::move(text));
                    }
                    break;
                }
                addValue(element.object, element.name, std::move(text));
            } else {
                for (std::string& text : element.texts)
                    addValue(element.object, "#text", std::move(text));
            }
            if (stack.empty())
                *parent = std::move(element.object);
            else
                addValue(*parent, std::move(element.name), std::move(element.object));
            break;
        }
        case QXmlStreamReader::EntityReference:
            // An entity the reader could not resolve: the document is not usable.
            qCWarning(lcData).noquote()
                << QStringLiteral("XML document refers to the undeclared entity &%1; at line %2")
                       .arg(reader.name())
                       .arg(reader.lineNumber());
            return Json::object();
        default:
            break; // comments, processing instructions, DTD, document start and end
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
    if (!haveRoot) {
        qCWarning(lcData) << "XML document has no root element";
        return Json::object();
    }
    return result;
}

} // namespace

nlohmann::ordered_json XmlToJson(QStringView xml) {
    if (xml.isEmpty())
        return Json::object();
    try {
        return convert(xml.toString());
    } catch (const std::exception& error) {
        qCWarning(lcData) << "XML document cannot be converted:" << error.what();
        return Json::object();
    }
}

} // namespace tamso
