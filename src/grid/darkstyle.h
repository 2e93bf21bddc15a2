#pragma once

class QApplication;
class QPalette;

namespace tamso {

// The palette of the dark look, in the colours of themecolors.h.
QPalette darkPalette();

// Fusion with the dark palette and the CJK font: the look every window of the programs shares.
void applyDarkStyle(QApplication& app);

} // namespace tamso
