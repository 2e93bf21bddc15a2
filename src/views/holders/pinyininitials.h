#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace tamso {

// The pinyin initials of a name, one entry per character that has one: a Chinese character
// gives the first letter of its reading (from ICU's Han-Latin transliteration), with the other
// readings' initials as well for the few characters stock names read differently ("银行" is
// yin hang, "长安" chang an, "厦门" xia men); a Latin letter or digit gives itself in lower
// case. Other characters ("*", spaces) are left out. 贵州茅台 -> g z m t; *ST康美 -> s t k m.
using InitialsOfName = std::vector<QString>; // each entry: the possible initials, at least one
InitialsOfName pinyinInitials(QStringView name);

// Whether typed (letters and digits, any case) runs through consecutive entries of initials,
// starting anywhere: "gzmt" and "mt" match 贵州茅台, "gsyh" matches 工商银行.
bool initialsMatch(const InitialsOfName& initials, QStringView typed);

} // namespace tamso
