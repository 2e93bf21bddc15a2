#include "data/xmlentities.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <algorithm>

namespace tamso {

namespace {

// A reference is "&name;"; the reader rejects anything else that starts with "&".
constexpr qsizetype kLongestName = 256;

class EntityMeasure {
public:
    EntityMeasure(const QXmlStreamEntityDeclarations& declarations, qsizetype cap)
        : m_cap(cap) {
        for (const QXmlStreamEntityDeclaration& declaration : declarations) {
            if (declaration.systemId().isEmpty() && declaration.publicId().isEmpty())
                m_values.insert(declaration.name().toString(), declaration.value().toString());
        }
    }

    // Characters the declared entities referred to in text expand to; other characters and
    // references count nothing.
    qsizetype expansionIn(QStringView text) {
        qsizetype total = 0;
        for (qsizetype at = text.indexOf(u'&'); at >= 0 && total <= m_cap;
             at = text.indexOf(u'&', at + 1)) {
            const qsizetype end = text.indexOf(u';', at + 1);
            if (end < 0 || end - at - 1 > kLongestName)
                continue;
            const QStringView name = text.mid(at + 1, end - at - 1);
            if (!name.startsWith(u'#') && m_values.contains(name.toString()))
                total = std::min(total + lengthOf(name.toString()), m_cap + 1);
        }
        return total;
    }

private:
    // The expanded length of one entity: its own characters, each of its references to other
    // entities by their length. An entity that refers back to itself counts as too long.
    qsizetype lengthOf(const QString& name) {
        if (const auto known = m_lengths.constFind(name); known != m_lengths.constEnd())
            return *known;
        if (m_visiting.contains(name))
            return m_cap + 1;
        m_visiting.insert(name);
        const QString value = m_values.value(name);
        qsizetype length = value.size() + expansionIn(value);
        length = std::min(length, m_cap + 1);
        m_visiting.remove(name);
        m_lengths.insert(name, length);
        return length;
    }

    qsizetype m_cap;
    QHash<QString, QString> m_values;
    QHash<QString, qsizetype> m_lengths;
    QSet<QString> m_visiting;
};

} // namespace

qsizetype entityTextOf(const QXmlStreamEntityDeclarations& declarations, QStringView body,
                       qsizetype cap) {
    if (declarations.isEmpty())
        return 0;
    EntityMeasure measure(declarations, cap);
    return measure.expansionIn(body);
}

} // namespace tamso
