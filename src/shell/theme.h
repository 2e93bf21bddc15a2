#pragma once

#include <QFont>
#include <QString>

class QApplication;

namespace tamso {

// The client's one look: Fusion with a dark palette and the style sheet of resources/theme, in
// the colours of grid/themecolors.h, and a CJK font.
void applyTheme(QApplication& app);

// The style sheet with its colour tokens replaced.
QString themeStyleSheet();

} // namespace tamso
