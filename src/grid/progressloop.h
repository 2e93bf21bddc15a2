#pragma once

#include <QString>

#include <functional>

class QTimer;

namespace tamso {

class ProgressDialog;

// The records a fill walks through, as a view's query offers them.
struct ProgressLoopSource {
    std::function<bool()> atEnd;          // no record left
    std::function<void(int row)> fillRow; // fill grid row `row` (1, 2, ...) from the current record
    std::function<void()> next;           // move to the next record
};

// Runs a fill under the progress dialog:
//  1. Value 0, MaxValue count, LabelCaption label, Execute (its OnShow handler sets Tag to 1).
//  2. For r = 1, 2, ... while records remain: process pending events; stop when Tag is 0 (the
//     OnCancel handler clears it); Value = r; fillRow(r); next().
//  3. Value = MaxValue: closes the dialog if it is still shown.
// The view connects its OnShow/OnCancel handlers (ProgressDialog1Show sets Tag 1,
// ProgressDialog1Cancel sets Tag 0) once, when it creates the dialog.
// Events are processed once per row, so other handlers of the view may run inside the fill.
// Returns the number of rows filled.
int RunProgressLoop(ProgressDialog& dialog, int count, const QString& label,
                    const ProgressLoopSource& source);

// The deferred first load of a data view: Timer1, 100 ms, single shot, disabled until the view's
// MyShow arms it with start(). Its handler (Timer1Timer) runs once, when the view has already
// been placed and shown. A view does:
//     InitDeferredLoadTimer(*Timer1);
//     connect(Timer1, &QTimer::timeout, this, &TSomeFrame::Timer1Timer);
//     ... MyShow() { quick set-up; Timer1->start(); }
//     ... Timer1Timer() { Timer1->stop(); first load; }
void InitDeferredLoadTimer(QTimer& timer);

inline constexpr int kDeferredLoadInterval = 100;

} // namespace tamso
