#pragma once

#include "views/ranking/fundprofile.h"

#include <QWidget>

namespace tamso {

// A bar of the profile panel: a rectangle filled yellow with an olive outline, 12 high. Its
// width is the bar's length; a width of 0 shows nothing.
class BarShape : public QWidget {
    Q_OBJECT
public:
    explicit BarShape(QWidget* parent = nullptr);

    int barWidth() const { return m_barWidth; }
    void setBarWidth(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_barWidth = kProfileBarWidth;
};

} // namespace tamso
