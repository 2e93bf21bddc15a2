#pragma once

#include "grid/cellpaint.h"
#include "shell/dataview.h"
#include "shell/messagebox.h"

#include <QString>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace tamso {

class GridView;
class ResultGrid;

// The stock pools view ("选股池"): four pools of at most 100 stocks, ranked by the private funds'
// share, chosen with the four tool-bar buttons and searched by stock name. The logic lives in
// pooldefinition/poolrow/poolcandidates/poollist/poolloader; this class wires the widgets.
//
// A pool whose table is not in the database is never half-listed: FillPool reports it in an
// error box and leaves the grid, the quarter label, the button colours and CurTag as they were,
// so the view keeps showing the pool it showed before.
class TSMXGCFrame : public DataView {
    Q_OBJECT
public:
    // Receives every message the view shows; the default shows a message box.
    using MessageSink = std::function<void(const QString& text, MessageIcon icon)>;

    TSMXGCFrame(const ViewContext& context, QWidget* parent = nullptr);
    ~TSMXGCFrame() override;

    // Clears the quarter label and arms the deferred first load.
    void MyShow() override;

    // Lists the pool of tag (1..4) into the grid, narrowed by the search text. Returns false,
    // changing nothing, for another tag or when the pool cannot be listed (reported).
    bool FillPool(int tag);

    void setMessageSink(MessageSink sink);

    int CurTag() const { return m_curTag; }
    GridView* grid() const { return StringGrid1; }
    QToolButton* poolButton(int tag) const;

    // Handlers, public so the view can be driven as the user would.
    void Timer1Timer();
    void Button1Click(QToolButton* button);
    void Edit1KeyPress(QChar key);
    void FindButtonClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StringGrid1DrawCell(ResultGrid& grid, int col, int row, const QRect& rect, CellState state,
                             QPainter& painter);
    void setCaptionColor(QToolButton* button, TColor color);
    void showMessage(const QString& text, MessageIcon icon);

    ViewContext m_context;
    MessageSink m_messageSink;
    int m_curTag = 0;

    QWidget* bsSkinToolBar1 = nullptr;
    QToolButton* Button1 = nullptr;
    QToolButton* Button2 = nullptr;
    QToolButton* Button3 = nullptr;
    QToolButton* Button4 = nullptr;
    std::array<QToolButton*, 4> m_poolButtons{};
    QLabel* bsSkinStdLabel1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* FindButton = nullptr;
    QLabel* Label1 = nullptr;
    GridView* StringGrid1 = nullptr;
    QTimer* Timer1 = nullptr;
};

} // namespace tamso
