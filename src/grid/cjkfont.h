#pragma once

#include <QFont>

namespace tamso {

// The font where the layouts name "宋体" (a CJK sans from fontconfig), pixelSize as the layouts'
// negative font heights give it (height -12 -> 12 pixels).
QFont cjkFont(int pixelSize = 12);

} // namespace tamso
