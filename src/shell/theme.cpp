/*
 * Loads the application's style sheet from the resources and replaces each colour token in it with
 * the theme colour's hex text. The result is applied on top of the dark style.
 */
#include "shell/theme.h"

#include "grid/darkstyle.h"
#include "grid/themecolors.h"
#include "grid/uilog.h"

#include <QApplication>
#include <QFile>

namespace tamso {

QString themeStyleSheet() {
    QFile file(QStringLiteral(":/theme/tamsolet.qss"));
    // An unreadable sheet is logged and yields empty text, so applyTheme then sets an empty sheet
    // and only the dark style is left.
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcUi) << "style sheet" << file.fileName()
                        << "not readable:" << file.errorString();
        return {};
    }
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
    // Every occurrence of each token is replaced; a token the sheet does not use changes nothing.
    for (const auto& t : tokens)
        sheet.replace(QString::fromUtf16(t.token), colorHex(t.color));
    return sheet;
}

void applyTheme(QApplication& app) {
    // The dark style is applied first, and the sheet set afterwards on top of it.
    applyDarkStyle(app);
    app.setStyleSheet(themeStyleSheet());
}

} // namespace tamso
