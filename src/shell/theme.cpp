#include "shell/theme.h"

#include "grid/cjkfont.h"
#include "grid/themecolors.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyleFactory>

namespace tamso {

namespace {

QPalette darkPalette() {
    QPalette palette;
    const QColor window = colorFromTColor(theme::kWindow);
    const QColor text = colorFromTColor(theme::kWindowText);
    const QColor base = colorFromTColor(theme::kCellBackground);
    const QColor disabled = colorFromTColor(theme::kDisabledText);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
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
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

} // namespace

QString themeStyleSheet() {
    QFile file(QStringLiteral(":/theme/tamsolet.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString sheet = QString::fromUtf8(file.readAll());
    const struct {
        const char16_t* token;
        TColor color;
    } tokens[] = {
        {u"@window@", theme::kWindow},
        {u"@toolBar@", theme::kToolBar},
        {u"@buttonHover@", theme::kButtonHover},
        {u"@buttonPressed@", theme::kButtonPressed},
        {u"@header@", theme::kHeader},
        {u"@border@", theme::kBorder},
        {u"@windowText@", theme::kWindowText},
        {u"@disabledText@", theme::kDisabledText},
        {u"@accent@", theme::kAccent},
        {u"@cell@", theme::kCellBackground},
        {u"@selected@", theme::kSelectedBackground},
        {u"@text@", theme::kText},
        {u"@title@", theme::kTitle},
        {u"@gridLine@", theme::kGridLine},
    };
    for (const auto& t : tokens)
        sheet.replace(QString::fromUtf16(t.token), colorHex(t.color));
    return sheet;
}

void applyTheme(QApplication& app) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setPalette(darkPalette());
    app.setFont(cjkFont(12));
    app.setStyleSheet(themeStyleSheet());
}

} // namespace tamso
