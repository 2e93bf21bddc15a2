#pragma once

#include <QString>
#include <QStringEncoder>
#include <QStringView>
#include <QXmlStreamAttributes>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tamso {

// Builds the packed JSON form of an XML document from its elements, attributes and character data
// in document order: the root element's object, attributes as string members, a repeated name as
// an array in document order, an element holding only one text as a string member, several texts
// as "#text". Text runs are trimmed of blanks (characters at or below U+0020), and each line break
// with the blanks around it becomes one space.
class PackedJsonBuilder {
public:
    using Json = nlohmann::ordered_json;

    void startElement(QStringView name, const QXmlStreamAttributes& attributes);
    // Character data of the innermost element; whitespace that starts a run is left out.
    void characters(QStringView text, bool isWhitespace);
    void endElement();

    // Elements open now.
    std::size_t depth() const { return m_open.size(); }
    bool hasRoot() const { return m_hasRoot; }
    Json takeResult() { return std::move(m_result); }

private:
    struct Element {
        std::string name;
        Json object; // null until something is added to it
        bool hasAttributes = false;
        bool hasChildren = false;
        int textCount = 0;
        std::string firstText;              // nearly every element has one text at most
        std::vector<std::string> moreTexts; // the second and later ones
    };

    // Ends the innermost element's current text run.
    void endTextRun();
    // Adds the innermost element, which has ended, to its parent (or makes it the result).
    void addToParent(Element& element);
    std::string utf8(QStringView text);

    std::vector<Element> m_open;
    // The character data since the last tag. Only the innermost element has any, so one buffer,
    // kept between runs, serves all of them.
    QString m_run;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    std::vector<char> m_encoded;
    Json m_result = Json::object();
    std::size_t m_expectedMembers = 0; // members of the last object built
    bool m_hasRoot = false;
};

} // namespace tamso
