/*
 * Adds copy and CSV export to grid views and maps view rows to grid rows for both.
 * installGridExportActions attaches two actions: copy takes the selected rows through
 * selectedGridRows into TSV on the clipboard, and export goes through exportGridWithDialog, which
 * writes the rows shownGridRows gives. The file target comes from a process-wide chooser, the save
 * dialog by default, which setCsvTargetChooser can replace. Rows are always taken in view order,
 * so an export of a sorted list follows that sort rather than the grid's own order.
 */
#include "grid/gridactions.h"

#include "data/fileerror.h"
#include "grid/gridview.h"
#include "grid/messagebox.h"
#include "grid/resultgrid.h"
#include "grid/uilog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QItemSelectionModel>

#include <algorithm>
#include <stdexcept>

namespace tamso {

namespace {

// The chosen encoding is read back by comparing the selected filter text with these two strings,
// so their texts must stay distinct.
const QString kUtf8Filter = QStringLiteral("CSV 文件，UTF-8 (*.csv)");
const QString kGbkFilter = QStringLiteral("CSV 文件，GBK (*.csv)");

std::optional<CsvTarget> askForCsvTarget(QWidget* parent) {
    QString filter = kUtf8Filter;
    // The dialog opens in the home folder with a default file name, and the UTF-8 filter is
    // preselected.
    QString fileName = QFileDialog::getSaveFileName(
        parent, QStringLiteral("导出CSV"), QDir::home().filePath(QStringLiteral("导出.csv")),
        kUtf8Filter + QStringLiteral(";;") + kGbkFilter, &filter);
    if (fileName.isEmpty())
        return std::nullopt;
    // A name without a .csv suffix, in any letter case, gets one appended, e.g. "list" becomes
    // "list.csv" while "a.CSV" stays as it is.
    if (!fileName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        fileName += QStringLiteral(".csv");
    // Any filter other than the GBK one, including one the dialog does not report, gives UTF-8
    // with BOM.
    return CsvTarget{fileName, filter == kGbkFilter ? CsvEncoding::Gbk : CsvEncoding::Utf8WithBom};
}

CsvTargetChooser& csvTargetChooser() {
    // A function-local static holds the replaceable chooser, so the default is set up on first use
    // and persists for the whole process.
    static CsvTargetChooser chooser = askForCsvTarget;
    return chooser;
}

} // namespace

QList<int> selectedGridRows(const GridView& view) {
    QList<int> rows;
    if (!view.selectionModel())
        return rows;
    QList<int> viewRows;
    // Each selected row counts once, whatever number of cells in it are selected.
    for (const QModelIndex& index : view.selectionModel()->selectedRows())
        viewRows.append(index.row());
    // In the order shown, which a sorted list no longer shares with the grid.
    std::sort(viewRows.begin(), viewRows.end());
    // Example: view rows {3, 0} sort to {0, 3}, and each maps through gridRowOf to the grid row
    // shown there.
    for (const int viewRow : viewRows)
        rows.append(view.gridRowOf(viewRow));
    return rows;
}

QList<int> shownGridRows(const GridView& view) {
    QList<int> rows;
    if (!view.model())
        return rows;
    for (int viewRow = 0; viewRow < view.model()->rowCount(); ++viewRow) {
        const int row = view.gridRowOf(viewRow);
        // View rows that map below 1 would be the header row or no row, so they are left out.
        if (row >= 1)
            rows.append(row);
    }
    return rows;
}

void setCsvTargetChooser(CsvTargetChooser chooser) {
    // Passing an empty chooser restores the save dialog.
    csvTargetChooser() = chooser ? std::move(chooser) : CsvTargetChooser(askForCsvTarget);
}

bool exportGridWithDialog(GridView* view) {
    // A cancelled dialog returns nullopt, and the function returns false without a message.
    const std::optional<CsvTarget> target = csvTargetChooser()(view->window());
    if (!target)
        return false;
    try {
        exportGridCsv(view->grid(), shownGridRows(*view), target->fileName, target->encoding);
        return true;
    } catch (const std::invalid_argument&) {
        showMessageBox(view->window(),
                       QStringLiteral("列表中有GBK无法表示的字符，请改用UTF-8导出。文件未写入。"),
                       MessageIcon::Error);
    } catch (const FileWriteError& error) {
        qCWarning(lcUi) << "export of" << view->objectName() << "failed:" << error.what();
        showMessageBox(view->window(),
                       QStringLiteral("导出失败，文件未写入：") + error.fileName() +
                           QStringLiteral("\n") + QString::fromUtf8(error.what()),
                       MessageIcon::Error);
    }
    return false;
}

void installGridExportActions(GridView* view) {
    auto* copy = new QAction(QStringLiteral("复制"), view);
    copy->setObjectName(QStringLiteral("copyRowsAction"));
    copy->setShortcut(QKeySequence::Copy);
    // WidgetShortcut makes Ctrl+C act only while this view has focus, so several grids in one
    // window do not compete for the key.
    copy->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QAction::triggered, view, [view] {
        const QList<int> rows = selectedGridRows(*view);
        if (rows.isEmpty())
            return;
        // The clipboard text includes the header line before the selected rows.
        QApplication::clipboard()->setText(gridRowsAsTsv(view->grid(), rows));
    });

    auto* exportCsv = new QAction(QStringLiteral("导出CSV…"), view);
    exportCsv->setObjectName(QStringLiteral("exportCsvAction"));
    QObject::connect(exportCsv, &QAction::triggered, view, [view] { exportGridWithDialog(view); });

    view->addAction(copy);
    view->addAction(exportCsv);
    // The context menu lists exactly the actions added to the view, here copy and export.
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
}

} // namespace tamso
