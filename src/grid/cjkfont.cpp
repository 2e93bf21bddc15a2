/*
 * Builds the client's font: several CJK families tried in order, then a generic sans, at the given
 * pixel size.
 */
#include "grid/cjkfont.h"

#include <QStringList>

namespace tamso {

QFont cjkFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans Mono CJK SC"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Sans Serif")});
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace tamso
