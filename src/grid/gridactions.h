#pragma once

#include "grid/gridexport.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tamso {

class GridView;

// Where an export goes: a file name and its encoding; nullopt when the user cancelled.
struct CsvTarget {
    QString fileName;
    CsvEncoding encoding = CsvEncoding::Utf8WithBom;
};
using CsvTargetChooser = std::function<std::optional<CsvTarget>(QWidget* parent)>;

// Every data row of view's grid, in the order the view shows them.
QList<int> shownGridRows(const GridView& view);
// The grid rows (data rows) selected in view, in the order the view shows them.
QList<int> selectedGridRows(const GridView& view);

// Gives a grid view the copy and export every list of the client has: Ctrl+C (and the context
// menu's 复制) copies the selected rows with the header as tab-separated text; 导出CSV… writes
// the whole list to a file the user picks. Called by GridView itself.
void installGridExportActions(GridView* view);

// Replaces the file dialog of 导出CSV… (tests, or a view that knows its file name).
void setCsvTargetChooser(CsvTargetChooser chooser);

// The export as the menu runs it: asks for the target, writes, and reports a failure in a
// message box. Returns whether a file was written.
bool exportGridWithDialog(GridView* view);

} // namespace tamso
