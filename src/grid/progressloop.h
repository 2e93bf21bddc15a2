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

// How often a fill lets pending events run: often enough that the dialog moves and a click on its
// close button is taken at once, seldom enough that a list of 100,000 rows does not spend most of
// its time asking the event loop for nothing.
inline constexpr int kProgressEventIntervalMs = 20;

// Runs a fill under the progress dialog:
//  1. value 0, maximum count, the label text, show.
//  2. For r = 1, 2, ... while records remain: process pending events before row 1 and then
//     whenever kProgressEventIntervalMs have passed since they last ran; stop when the dialog was
//     closed before its end (or destroyed with its view), which is seen at the next row whoever
//     closed it; value = r; fillRow(r); next().
//  3. value = maximum: closes the dialog if it is still shown.
// Other handlers of the view may run inside the fill wherever events are processed.
ProgressLoopResult runProgressLoop(ProgressDialog& dialog, int count, const QString& label,
                                   const ProgressLoopSource& source);

} // namespace tamso
