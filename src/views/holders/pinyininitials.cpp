/*
 * Turns a name into per-character initials and matches typed initials against them. pinyinInitials
 * keeps ASCII letters and digits and folds full-width ones to ASCII. For each Han character it
 * takes the first Latin letter of ICU's transliteration, plus any extra initials from
 * otherInitials. The transliterator is built once, on first use, and its answer for each character
 * is cached. initialsMatch then looks for the typed text as a run of consecutive entries.
 */
#include "views/holders/pinyininitials.h"

#include "grid/uilog.h"

#include <QHash>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace tamso {

namespace {

// Characters whose other reading is the usual one in company and place names; the
// transliteration gives one reading per character.
QString otherInitials(char16_t c) {
    switch (c) {
    case u'行':
        return QStringLiteral("h"); // 银行
    case u'长':
        return QStringLiteral("c"); // 长安, 长江
    case u'重':
        return QStringLiteral("c"); // 重庆
    case u'厦':
        return QStringLiteral("x"); // 厦门
    case u'藏':
        return QStringLiteral("z"); // 西藏
    case u'乐':
        return QStringLiteral("y"); // 乐器
    case u'朝':
        return QStringLiteral("c"); // 朝阳
    case u'传':
        return QStringLiteral("z"); // 传记
    case u'会':
        return QStringLiteral("k"); // 会计
    case u'调':
        return QStringLiteral("d"); // 调度
    case u'单':
        return QStringLiteral("s"); // 单县
    case u'曾':
        return QStringLiteral("z");
    case u'解':
        return QStringLiteral("x");
    case u'沈':
        return QStringLiteral("s");
    default:
        return {};
    }
}

class HanInitials {
public:
    // Han-Latin gives pinyin with tone marks and Latin-ASCII folds them away, so initialOf can
    // look for a plain ASCII letter.
    HanInitials() {
        UErrorCode status = U_ZERO_ERROR;
        m_transliterator.reset(
            icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) {
            // Without ICU's data names are still found by code and by name.
            qCWarning(lcUi) << "pinyin transliteration not available:" << u_errorName(status);
            m_transliterator.reset();
        }
    }

    // A character whose output has no ASCII letter, or any character when ICU failed, is cached as
    // a null QChar. It is not transliterated again, and the caller then adds no transliterated
    // letter for it.
    QChar initialOf(char16_t c) {
        const auto found = m_cache.constFind(c);
        if (found != m_cache.constEnd())
            return *found;
        QChar initial;
        if (m_transliterator) {
            icu::UnicodeString text(static_cast<UChar>(c));
            m_transliterator->transliterate(text);
            for (int32_t i = 0; i < text.length(); ++i) {
                const char16_t out = text.charAt(i);
                if (out < 128 && QChar(out).isLetter()) {
                    initial = QChar(out).toLower();
                    break;
                }
            }
        }
        m_cache.insert(c, initial);
        return initial;
    }

private:
    std::unique_ptr<icu::Transliterator> m_transliterator;
    QHash<char16_t, QChar> m_cache;
};

// A function-local static: built on the first Han character read, then shared by every later call.
HanInitials& hanInitials() {
    static HanInitials initials;
    return initials;
}

} // namespace

InitialsOfName pinyinInitials(QStringView name) {
    InitialsOfName initials;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 128) {
            if (c.isLetterOrNumber())
                initials.push_back(QString(c.toLower()));
            continue;
        }
        // Full-width Latin letters and digits as their plain forms.
        if (u >= 0xFF10 && u <= 0xFF5A && c.isLetterOrNumber()) {
            initials.push_back(QString(QChar(char16_t(u - 0xFEE0)).toLower()));
            continue;
        }
        if (c.script() != QChar::Script_Han)
            continue;
        const QChar initial = hanInitials().initialOf(u);
        QString possible = initial.isNull() ? QString() : QString(initial);
        // Extra readings are added after the transliterated one and only when not already there,
        // so 行 ends with h after its transliterated initial.
        for (const QChar other : otherInitials(u))
            if (!possible.contains(other))
                possible += other;
        // A character without a reading still takes its place, so initials stay in step.
        initials.push_back(possible);
    }
    return initials;
}

// Each start position is tried with typed laid over the next typed.size() entries, and a typed
// character matches an entry that contains its lower-case form. Example: 贵州茅台 gives g, z, m, t,
// and mt matches at start 2. An empty entry matches no character, so no run passes through it.
// Empty typed text, or text longer than the name, matches nothing.
bool initialsMatch(const InitialsOfName& initials, QStringView typed) {
    if (typed.isEmpty() || std::size_t(typed.size()) > initials.size())
        return false;
    const std::size_t length = std::size_t(typed.size());
    for (std::size_t start = 0; start + length <= initials.size(); ++start) {
        bool all = true;
        for (std::size_t k = 0; k < length && all; ++k)
            all = initials[start + k].contains(typed[qsizetype(k)].toLower());
        if (all)
            return true;
    }
    return false;
}

} // namespace tamso
