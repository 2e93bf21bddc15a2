#include "updater/updatertheme.h"

#include "grid/cjkfont.h"
#include "grid/themecolors.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace tamso {

namespace {

QPalette updaterPalette() {
    QPalette palette;
    const QColor text = colorFromTColor(theme::kWindowText);
    const QColor disabled = colorFromTColor(theme::kDisabledText);
    palette.setColor(QPalette::Window, colorFromTColor(theme::kWindow));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, colorFromTColor(theme::kCellBackground));
    palette.setColor(QPalette::AlternateBase, colorFromTColor(theme::kCellBackground));
    palette.setColor(QPalette::Text, colorFromTColor(theme::kText));
    palette.setColor(QPalette::Button, colorFromTColor(theme::kToolBar));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, colorFromTColor(theme::kAccent));
    palette.setColor(QPalette::HighlightedText, colorFromTColor(theme::kText));
    palette.setColor(QPalette::Light, colorFromTColor(theme::kBorder));
    palette.setColor(QPalette::Midlight, colorFromTColor(theme::kHeader));
    palette.setColor(QPalette::Mid, colorFromTColor(theme::kToolBar));
    palette.setColor(QPalette::Dark, colorFromTColor(theme::kGridLine));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

} // namespace

void applyUpdaterTheme(QApplication& app) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setPalette(updaterPalette());
    app.setFont(cjkFont(12));
}

} // namespace tamso
