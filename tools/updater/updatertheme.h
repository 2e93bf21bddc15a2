#pragma once

class QApplication;

namespace tamso {

// The client's dark look without its style sheet and WebEngine-bound shell, with the progress
// bars in the accent colour.
void applyUpdaterTheme(QApplication& app);

} // namespace tamso
