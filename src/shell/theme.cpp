#include "shell/theme.h"

#include "grid/themecolors.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyleFactory>

namespace tamso {

namespace {

QString hex(TColor color) {
    return ColorFromTColor(color).name(QColor::HexRgb);
}

QPalette darkPalette() {
    QPalette palette;
    const QColor window = ColorFromTColor(theme::kWindow);
    const QColor text = ColorFromTColor(theme::kWindowText);
    const QColor base = ColorFromTColor(theme::kCellBackground);
    const QColor disabled = ColorFromTColor(theme::kDisabledText);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, base);
    palette.setColor(QPalette::Text, ColorFromTColor(theme::kText));
    palette.setColor(QPalette::Button, ColorFromTColor(theme::kToolBar));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, ColorFromTColor(theme::kSelectedBackground));
    palette.setColor(QPalette::HighlightedText, ColorFromTColor(theme::kText));
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabled);
    palette.setColor(QPalette::Link, ColorFromTColor(theme::kAccent));
    palette.setColor(QPalette::Light, ColorFromTColor(theme::kBorder));
    palette.setColor(QPalette::Midlight, ColorFromTColor(theme::kHeader));
    palette.setColor(QPalette::Mid, ColorFromTColor(theme::kToolBar));
    palette.setColor(QPalette::Dark, ColorFromTColor(theme::kGridLine));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

} // namespace

QString ThemeStyleSheet() {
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
        sheet.replace(QString::fromUtf16(t.token), hex(t.color));
    return sheet;
}

QFont CjkFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans Mono CJK SC"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Sans Serif")});
    font.setPixelSize(pixelSize);
    return font;
}

void ApplyTheme(QApplication& app) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setPalette(darkPalette());
    app.setFont(CjkFont(12));
    app.setStyleSheet(ThemeStyleSheet());
}

} // namespace tamso
