#pragma once

class QApplication;

namespace tamso {

// The client's dark look in small: Fusion with a dark palette in the colours of
// grid/themecolors.h and the CJK font, without the client's WebEngine-bound shell.
void applyUpdaterTheme(QApplication& app);

} // namespace tamso
