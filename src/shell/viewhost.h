#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace tamso {

// The client panel of the main window: holds the views (one shown at a time, filling it) and
// shows its caption, centred in white, while no view covers it.
class ViewHost : public QWidget {
    Q_OBJECT
public:
    explicit ViewHost(QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    // Makes view a child filling the panel (hidden until shown).
    void place(QWidget* view);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    QVBoxLayout* m_layout;
};

} // namespace tamso
