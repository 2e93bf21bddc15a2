/*
 * Builds the small widgets the views share: a tool-bar container that the style sheet picks out by
 * its property, a label placed at a fixed point and sized to its text, and a caption colour set on
 * a single button.
 */
#include "grid/viewparts.h"

#include <QLabel>
#include <QToolButton>
#include <QWidget>

namespace tamso {

QWidget* makeToolBar(QWidget* parent, const QString& objectName, int height) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(objectName);
    bar->setProperty("toolBar", true);
    // A plain QWidget does not paint its style-sheet background unless WA_StyledBackground is set.
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(height);
    return bar;
}

QLabel* makePlacedLabel(QWidget* parent, const QString& objectName, const QString& text,
                        QPoint at) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->move(at);
    label->adjustSize();
    return label;
}

void setButtonTextColor(QToolButton* button, TColor color) {
    // The button's own rule wins over the theme's colour for tool-bar buttons.
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(colorHex(color)));
    button->repaint();
}

} // namespace tamso
