#include "data/packedjson.h"

#include <algorithm>
#include <utility>

namespace tamso {

namespace {

using Json = nlohmann::ordered_json;

// Room made in a new object at most, however large the one before it was.
constexpr std::size_t kMostExpectedMembers = 64;

// A blank is a character at or below U+0020: space, tab, the line breaks and the other control
// characters. Trimming and line-break folding share this one definition, so a full-width space
// (U+3000) or a no-break space (U+00A0) is text wherever it stands.
bool isBlank(QChar c) {
    return c.unicode() <= 0x20;
}

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r';
}

QStringView trimBlanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Turns every run of blanks in a trimmed text that holds a line break into one space; runs
// without one are kept as they are.
QString packLineBreaks(QStringView trimmed) {
    QString packed;
    packed.reserve(trimmed.size());
    const qsizetype size = trimmed.size();
    for (qsizetype i = 0; i < size;) {
        if (!isBlank(trimmed[i])) {
            packed.append(trimmed[i++]);
            continue;
        }
        qsizetype end = i;
        bool hasLineBreak = false;
        for (; end < size && isBlank(trimmed[end]); ++end)
            hasLineBreak = hasLineBreak || isLineBreak(trimmed[end]);
        if (hasLineBreak)
            packed.append(u' ');
        else
            packed.append(trimmed.sliced(i, end - i));
        i = end;
    }
    return packed;
}

// Adds value under name: a new name becomes a member; a repeated one turns into an array in
// document order. The members are searched once, in the object's own storage. A new object makes
// room for expectedMembers at once.
void addValue(Json& object, std::string&& name, Json&& value, std::size_t expectedMembers = 0) {
    if (object.is_null()) {
        object = Json::object();
        object.get_ref<Json::object_t&>().reserve(expectedMembers);
    }
    auto& members = object.get_ref<Json::object_t&>();
    for (auto& member : members) {
        if (member.first != name)
            continue;
        Json& existing = member.second;
        if (!existing.is_array()) {
            Json first = std::move(existing);
            existing = Json::array();
            existing.push_back(std::move(first));
        }
        existing.push_back(std::move(value));
        return;
    }
    members.emplace_back(std::move(name), std::move(value));
}

Json objectOrEmpty(Json&& object) {
    return object.is_null() ? Json::object() : std::move(object);
}

} // namespace

std::string PackedJsonBuilder::utf8(QStringView text) {
    // Names and most values are ASCII, which needs no encoder.
    std::string ascii(static_cast<std::size_t>(text.size()), '\0');
    std::size_t i = 0;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            break;
        ascii[i++] = static_cast<char>(c.unicode());
    }
    if (i == ascii.size())
        return ascii;
    m_encoded.resize(static_cast<std::size_t>(m_encoder.requiredSpace(text.size())));
    const char* end = m_encoder.appendToBuffer(m_encoded.data(), text);
    return std::string(m_encoded.data(), static_cast<std::size_t>(end - m_encoded.data()));
}

void PackedJsonBuilder::startElement(QStringView name, const QXmlStreamAttributes& attributes) {
    if (!m_open.empty()) {
        endTextRun();
        m_open.back().hasChildren = true;
    }
    Element& element = m_open.emplace_back();
    element.name = utf8(name);
    element.hasAttributes = !attributes.isEmpty();
    for (const QXmlStreamAttribute& attribute : attributes)
        addValue(element.object, utf8(attribute.qualifiedName()), utf8(attribute.value()),
                 m_expectedMembers);
}

void PackedJsonBuilder::characters(QStringView text, bool isWhitespace) {
    // Whitespace before any text is trimmed away anyway; inside a run it is kept.
    if (!m_open.empty() && (!isWhitespace || !m_run.isEmpty()))
        m_run.append(text);
}

void PackedJsonBuilder::endTextRun() {
    if (m_run.isEmpty())
        return;
    const QStringView trimmed = trimBlanks(m_run);
    if (!trimmed.isEmpty()) {
        std::string text = trimmed.contains(u'\n') || trimmed.contains(u'\r')
                               ? utf8(packLineBreaks(trimmed))
                               : utf8(trimmed);
        Element& element = m_open.back();
        if (element.textCount++ == 0)
            element.firstText = std::move(text);
        else
            element.moreTexts.push_back(std::move(text));
    }
    m_run.truncate(0); // keeps the buffer for the next run
}

void PackedJsonBuilder::endElement() {
    endTextRun();
    addToParent(m_open.back());
    m_open.pop_back();
    m_hasRoot = m_open.empty();
}

void PackedJsonBuilder::addToParent(Element& element) {
    const bool isRoot = m_open.size() == 1;
    Json& parent = isRoot ? m_result : m_open[m_open.size() - 2].object;
    if (element.textCount == 1) {
        Json text = std::move(element.firstText);
        if (!element.hasAttributes && !element.hasChildren) {
            if (isRoot) {
                parent.emplace("#text", std::move(text));
                parent.emplace("#name", std::move(element.name));
            } else {
                addValue(parent, std::move(element.name), std::move(text), m_expectedMembers);
            }
            return;
        }
        addValue(element.object, std::string(element.name), std::move(text), m_expectedMembers);
    } else if (element.textCount > 1) {
        addValue(element.object, "#text", std::move(element.firstText), m_expectedMembers);
        for (std::string& text : element.moreTexts)
            addValue(element.object, "#text", std::move(text));
    }
    // Objects of a list have the same members as a rule: the next one makes room for as many.
    if (element.object.is_object())
        m_expectedMembers = std::min<std::size_t>(element.object.size(), kMostExpectedMembers);
    if (isRoot)
        m_result = objectOrEmpty(std::move(element.object));
    else
        addValue(parent, std::move(element.name), objectOrEmpty(std::move(element.object)),
                 m_expectedMembers);
}

} // namespace tamso
