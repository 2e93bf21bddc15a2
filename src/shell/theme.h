#pragma once

#include <QFont>
#include <QString>

class QApplication;

namespace tamso {

// The client's one look: Fusion with a dark palette and the style sheet of resources/theme, in
// the colours of grid/themecolors.h, and a CJK font.
void ApplyTheme(QApplication& app);

// The style sheet with its colour tokens replaced.
QString ThemeStyleSheet();

// The font where the layouts name "宋体" (a CJK sans from fontconfig), pixelSize as the layouts'
// negative font heights give it (height -12 -> 12 pixels).
QFont CjkFont(int pixelSize = 12);

} // namespace tamso
