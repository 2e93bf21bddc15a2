#pragma once

#include <QString>

#include <functional>

namespace tamso {

class ProgressDialog;

// The records a fill walks through, as a view's query offers them.
struct ProgressLoopSource {
    std::function<bool()> atEnd;          // no record left
    std::function<void(int row)> fillRow; // fill grid row `row` (1, 2, ...) from the current record
    std::function<void()> next;           // move to the next record
};

struct ProgressLoopResult {
    int filled = 0;         // rows filled
    bool cancelled = false; // the dialog was closed before the end
};

// Runs a fill under the progress dialog:
//  1. value 0, maximum count, the label text, show.
//  2. For r = 1, 2, ... while records remain: process pending events; stop when the dialog was
//     closed before its end (or destroyed with its view); value = r; fillRow(r); next().
//  3. value = maximum: closes the dialog if it is still shown.
// Events are processed once per row, so other handlers of the view may run inside the fill.
ProgressLoopResult runProgressLoop(ProgressDialog& dialog, int count, const QString& label,
                                   const ProgressLoopSource& source);

} // namespace tamso
