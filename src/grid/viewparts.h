#pragma once

#include "grid/themecolors.h"

#include <QPoint>
#include <QSize>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace tamso {

// Height of the bar at the top of each data view.
inline constexpr int kViewToolBarHeight = 33;

// The room a data view has in the smallest main window: every panel of every view is usable
// there (each grid shows at least three rows, nothing of a tool bar is cut off). The main window
// adds its tool bar and status bar to it for its minimum size.
inline constexpr QSize kSmallestViewSize{840, 540};

// A bar for buttons in the theme's tool-bar look (the style sheet selects it by its "toolBar"
// property), height pixels high.
QWidget* makeToolBar(QWidget* parent, const QString& objectName, int height);

// A label at a fixed place of a hand-laid-out panel, sized to its text.
QLabel* makePlacedLabel(QWidget* parent, const QString& objectName, const QString& text, QPoint at);

// Gives a tool button's caption a colour of its own, over the theme's tool-bar colour.
void setButtonTextColor(QToolButton* button, TColor color);

} // namespace tamso
