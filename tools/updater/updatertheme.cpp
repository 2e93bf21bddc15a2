#include "updater/updatertheme.h"

#include "grid/darkstyle.h"
#include "grid/themecolors.h"

#include <QApplication>
#include <QPalette>

namespace tamso {

void applyUpdaterTheme(QApplication& app) {
    applyDarkStyle(app);
    // The progress bars are the updater's main content: they take the accent colour.
    QPalette palette = app.palette();
    palette.setColor(QPalette::Highlight, colorFromTColor(theme::kAccent));
    app.setPalette(palette);
}

} // namespace tamso
