/*
 * Builds the dark look shared by the client's windows. The palette maps each Qt role to a theme
 * colour, so widgets that draw from the palette follow the theme without colours of their own.
 * applyDarkStyle sets the style, then the palette, then the default font. It works on the whole
 * application, so it belongs before windows are created.
 */
#include "grid/darkstyle.h"

#include "grid/cjkfont.h"
#include "grid/themecolors.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace tamso {

QPalette darkPalette() {
    QPalette palette;
    const QColor window = colorFromTColor(theme::kWindow);
    const QColor text = colorFromTColor(theme::kWindowText);
    const QColor base = colorFromTColor(theme::kCellBackground);
    const QColor disabled = colorFromTColor(theme::kDisabledText);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    // AlternateBase equals Base, so views with alternating row colours still show one uniform
    // background.
    palette.setColor(QPalette::AlternateBase, base);
    palette.setColor(QPalette::Text, colorFromTColor(theme::kText));
    palette.setColor(QPalette::Button, colorFromTColor(theme::kToolBar));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, colorFromTColor(theme::kSelectedBackground));
    palette.setColor(QPalette::HighlightedText, colorFromTColor(theme::kText));
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabled);
    palette.setColor(QPalette::Link, colorFromTColor(theme::kAccent));
    palette.setColor(QPalette::Light, colorFromTColor(theme::kBorder));
    palette.setColor(QPalette::Midlight, colorFromTColor(theme::kHeader));
    palette.setColor(QPalette::Mid, colorFromTColor(theme::kToolBar));
    palette.setColor(QPalette::Dark, colorFromTColor(theme::kGridLine));
    palette.setColor(QPalette::Shadow, Qt::black);
    // Disabled text in all three text roles uses one dimmed colour instead of the style's own
    // disabled shades.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

void applyDarkStyle(QApplication& app) {
    // If the Fusion style cannot be created, the current style stays and only the palette and font
    // change.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setPalette(darkPalette());
    app.setFont(cjkFont(12));
}

} // namespace tamso
