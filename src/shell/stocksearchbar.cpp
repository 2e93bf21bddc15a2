/*
 * Adds the stock search caption and field to the tool bar's layout, and ties the window's Find
 * shortcut to the field. Each stock the field reports chosen opens the holders panel with the
 * window's database, tables and data folder.
 */
#include "shell/stocksearchbar.h"

#include "grid/dataview.h"
#include "shell/mainwindow.h"
#include "views/holders/holderspanel.h"
#include "views/holders/stocksearchfield.h"

#include <QBoxLayout>
#include <QLabel>
#include <QShortcut>

namespace tamso {

StockSearchField* addStockSearch(MainWindow& window, QBoxLayout& bar) {
    QWidget* toolBar = bar.parentWidget();
    auto* caption = new QLabel(QStringLiteral("查股票"), toolBar);
    caption->setObjectName(QStringLiteral("stockSearchCaption"));
    auto* field = new StockSearchField(window.tables(), toolBar);
    field->setFixedWidth(150);
    caption->setBuddy(field);
    bar.addSpacing(12);
    bar.addWidget(caption);
    bar.addSpacing(4);
    bar.addWidget(field);

    auto* shortcut = new QShortcut(QKeySequence::Find, &window);
    shortcut->setObjectName(QStringLiteral("stockSearchShortcut"));
    // WindowShortcut makes the key work wherever focus is inside the main window, not only in the
    // field.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, field, [field] {
        field->setFocus(Qt::ShortcutFocusReason);
        // Selecting the old text lets the next keystrokes replace the previous search.
        field->selectAll();
    });
    QObject::connect(field, &StockSearchField::stockChosen, &window, [&window](qint32 codeId) {
        openStockHolders(
            ViewContext{window.database(), window.tables(), window.settings().dataDir, &window, {}},
            codeId);
    });
    return field;
}

} // namespace tamso
