/*
 * Tests the export of a result grid as tab-separated text for the clipboard and as CSV files in
 * UTF-8 with a BOM or in GBK, both through the free functions and through the actions of a
 * GridView. fillSample builds the three-row list most tests use. The file tests replace the save
 * dialog with a lambda through setCsvTargetChooser and put the default back with an empty chooser
 * before checking. The cases pin the formula neutralization, the quoting, the row-number and
 * amount-bar cells, and that a failed write leaves the target as it was and shows its reason in
 * Chinese.
 */
#include "data/fileerror.h"
#include "data/textcodec.h"
#include "grid/gridactions.h"
#include "grid/gridexport.h"
#include "grid/gridview.h"
#include "grid/resultgrid.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using namespace tamso;

class GridExportTest : public QObject {
    Q_OBJECT
private slots:
    void formulaInjectionRule_data();
    void formulaInjectionRule();
    void tsvHoldsHeaderAndSelectedRows();
    void csvHoldsEveryRowQuotedAndNeutralized();
    void encodingsUtf8BomAndGbk();
    void failedWriteLeavesNoPartialFile();
    void ctrlCCopiesSelectedRows();
    void exportMenuWritesTheWholeList();
    void failedExportSaysWhyInChinese_data();
    void failedExportSaysWhyInChinese();
};

namespace {

// A list like the ranking's: a number column, a name, a signed percentage and an amount bar whose
// amount text comes from the object of column 0.
void fillSample(ResultGrid& grid) {
    grid.setColCount(4);
    grid.setHeaderCommaText(u"序号,私募名称,浮动盈亏,投入资金");
    resetGrid(grid, 3);
    // The names carry a comma and quotes that CSV must quote, a formula and a leading @ that must
    // be neutralized; the rate "-1+2" starts with a minus but is no number.
    const char16_t* names[] = {u"甲,乙\"投资\"", u"=HYPERLINK(\"http://x\")", u"@丙"};
    const char16_t* rates[] = {u"12.34%", u"-5.67%", u"-1+2"};
    for (int r = 1; r <= 3; ++r) {
        // A blank cell under the 序号 title is exported as its row number.
        grid.setCell(0, r, QStringLiteral(" "));
        grid.setCell(1, r, QString::fromUtf16(names[r - 1]));
        grid.setCell(2, r, QString::fromUtf16(rates[r - 1]));
        // Column 3's bar shows column 0's object as an amount: row 1 holds 1234567, written as
        // 123.46万, row 2 holds 2469134 as 246.91万 and row 3 holds 3703701 as 370.37万; the 20*r in
        // column 3 itself never appears in the output.
        grid.setObject(0, r, 1234567 * r);
        grid.setObject(3, r, 20 * r);
    }
}

} // namespace

void GridExportTest::formulaInjectionRule_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // A text starting with =, +, -, @, a tab or a carriage return gets a leading quote unless it
    // is a plain number such as -12.5, -5.67% or +1e5; -1.23万 carries a unit and a lone minus has
    // no digits, so both are neutralized.
    QTest::newRow("formula") << "=1+2"
                             << "'=1+2";
    QTest::newRow("plus word") << "+cmd"
                               << "'+cmd";
    QTest::newRow("minus word") << "-A1"
                                << "'-A1";
    QTest::newRow("at") << "@SUM(A1)"
                        << "'@SUM(A1)";
    QTest::newRow("tab") << "\tx"
                         << "'\tx";
    QTest::newRow("carriage return") << "\rx"
                                     << "'\rx";
    QTest::newRow("negative number") << "-12.5"
                                     << "-12.5";
    QTest::newRow("negative percent") << "-5.67%"
                                      << "-5.67%";
    QTest::newRow("signed exponent") << "+1e5"
                                     << "+1e5";
    QTest::newRow("negative amount in wan") << "-1.23万"
                                            << "'-1.23万";
    QTest::newRow("lone minus") << "-"
                                << "'-";
    QTest::newRow("plain text") << "私募A"
                                << "私募A";
    QTest::newRow("equals later") << "a=b"
                                  << "a=b";
    QTest::newRow("empty") << ""
                           << "";
}

void GridExportTest::formulaInjectionRule() {
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(neutralizeFormula(text), written);
}

void GridExportTest::tsvHoldsHeaderAndSelectedRows() {
    ResultGrid grid;
    fillSample(grid);
    // Rows in the order given; the row-number rule and the bar amount as painted; an injected
    // name neutralized; the tab of a cell flattened.
    grid.setCell(1, 3, QStringLiteral("@丙\t丁"));
    // TSV quotes nothing, so row 1's comma and quotes pass unchanged, while the tab inside row 3's
    // name becomes a space so the columns stay aligned.
    QCOMPARE(gridRowsAsTsv(grid, {1, 3}), QStringLiteral("序号\t私募名称\t浮动盈亏\t投入资金\n"
                                                         "1\t甲,乙\"投资\"\t12.34%\t123.46万\n"
                                                         "3\t'@丙 丁\t'-1+2\t370.37万\n"));
    // With no rows given, only the header line comes out.
    QCOMPARE(gridRowsAsTsv(grid, {}), QStringLiteral("序号\t私募名称\t浮动盈亏\t投入资金\n"));
}

void GridExportTest::csvHoldsEveryRowQuotedAndNeutralized() {
    ResultGrid grid;
    fillSample(grid);
    // CSV ends lines with CRLF and quotes only fields holding a comma or a quote, doubling each
    // inner quote; the neutralizing quote goes inside the field's quotes.
    QCOMPARE(gridAsCsv(grid),
             QStringLiteral("序号,私募名称,浮动盈亏,投入资金\r\n"
                            "1,\"甲,乙\"\"投资\"\"\",12.34%,123.46万\r\n"
                            "2,\"'=HYPERLINK(\"\"http://x\"\")\",-5.67%,246.91万\r\n"
                            "3,'@丙,'-1+2,370.37万\r\n"));
    // A header-only grid exports its header alone.
    resetGrid(grid, 0);
    QCOMPARE(gridAsCsv(grid), QStringLiteral("序号,私募名称,浮动盈亏,投入资金\r\n"));
}

void GridExportTest::encodingsUtf8BomAndGbk() {
    const QString text = QStringLiteral("私募,1\r\n");
    // The BOM bytes EF BB BF precede the UTF-8 text.
    QCOMPARE(encodeCsv(text, CsvEncoding::Utf8WithBom), QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    // 私 = CB BD, 募 = C4 BC in GBK.
    QCOMPARE(encodeCsv(text, CsvEncoding::Gbk), QByteArray("\xCB\xBD\xC4\xBC,1\r\n"));
    // An emoji has no GBK code, so encoding refuses it with std::invalid_argument rather than
    // writing a replacement character.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             encodeCsv(QStringLiteral("😀"), CsvEncoding::Gbk));
}

void GridExportTest::failedWriteLeavesNoPartialFile() {
    QTemporaryDir dir;
    ResultGrid grid;
    fillSample(grid);
    const QString good = dir.filePath(QStringLiteral("list.csv"));
    // A first good export gives the later cases a file to compare against.
    exportGridCsv(grid, good, CsvEncoding::Utf8WithBom);
    QFile written(good);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().startsWith("\xEF\xBB\xBF序号"));

    // A folder that does not exist: an error naming the file, nothing written.
    const QString missing = dir.filePath(QStringLiteral("none/list.csv"));
    QVERIFY_THROWS_EXCEPTION(FileWriteError,
                             exportGridCsv(grid, missing, CsvEncoding::Utf8WithBom));
    QVERIFY(!QFileInfo::exists(missing));

    // GBK refused: the old file stays as it was, no temporary beside it.
    grid.setCell(1, 1, QStringLiteral("😀"));
    // The bytes are captured before the GBK attempt so the refused export can be shown to leave
    // them unchanged.
    const QByteArray before = [&] {
        QFile f(good);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, exportGridCsv(grid, good, CsvEncoding::Gbk));
    QFile again(good);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), before);

    // A read-only folder (root may write anyway: then there is nothing to show).
    const QString locked = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(locked));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    // Folder permissions do not stop root, so this check runs only for other users.
    if (geteuid() != 0) {
        QVERIFY_THROWS_EXCEPTION(
            FileWriteError,
            exportGridCsv(grid, locked + QStringLiteral("/x.csv"), CsvEncoding::Utf8WithBom));
    }
    // Write permission is restored so that QTemporaryDir can remove the folder; the listing then
    // must show list.csv as the only file, hidden files included.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("list.csv")});
}

void GridExportTest::ctrlCCopiesSelectedRows() {
    GridView view;
    fillSample(view.grid());
    view.resize(500, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.selectRow(0); // grid row 1
    // View row n stands for grid row n+1 here, since grid row 0 holds the titles; adding view row
    // 2 with Select keeps row 0 selected, giving grid rows 1 and 3.
    view.selectionModel()->select(view.model()->index(2, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(selectedGridRows(view), (QList<int>{1, 3}));
    QApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), gridRowsAsTsv(view.grid(), {1, 3}));
    QCOMPARE(view.contextMenuPolicy(), Qt::ActionsContextMenu);
    // The context menu holds two actions, the second being the CSV export.
    QCOMPARE(view.actions().size(), 2);
    QCOMPARE(view.actions().at(1)->text(), QStringLiteral("导出CSV…"));
}

void GridExportTest::exportMenuWritesTheWholeList() {
    QTemporaryDir dir;
    GridView view;
    fillSample(view.grid());
    view.selectRow(1);
    const QString target = dir.filePath(QStringLiteral("gbk.csv"));
    setCsvTargetChooser([&](QWidget*) { return CsvTarget{target, CsvEncoding::Gbk}; });
    // Triggering exports to the chosen target in GBK; the single selected row does not limit what
    // is written.
    view.actions().at(1)->trigger();
    setCsvTargetChooser({});
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Every row of the list, not only the selected one.
    QCOMPARE(file.readAll(), *encodeGbk(gridAsCsv(view.grid())));
}

void GridExportTest::failedExportSaysWhyInChinese_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such folder") << u"/proc/x.csv"_qs << u"文件或文件夹不存在"_qs;
    QTest::newRow("a file in the way of the folder")
        << u"plain/x.csv"_qs << u"路径中的某一部分不是文件夹"_qs;
}

void GridExportTest::failedExportSaysWhyInChinese() {
    QFETCH(QString, target);
    QFETCH(QString, reason);
    // Whatever the locale: the platform's own error text would follow it.
    const QByteArray oldLanguage = qgetenv("LANGUAGE");
    // LANGUAGE is set to English so that an error text taken from the platform would contain Latin
    // letters and fail the last check; the old value is restored after the export.
    qputenv("LANGUAGE", "en_US");
    QTemporaryDir dir;
    QFile plain(dir.filePath(u"plain"_qs));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Relative targets are placed in the temporary folder, where plain is a file, so the folder
    // part of the path is no folder.
    if (target.startsWith(u"plain/"_qs))
        target = dir.filePath(target);
    GridView view;
    fillSample(view.grid());
    setCsvTargetChooser([&](QWidget*) { return CsvTarget{target, CsvEncoding::Utf8WithBom}; });
    QString shown;
    // The failed export shows a modal message box whose event loop blocks trigger; the timer fires
    // inside that loop every 20 ms, records the box's text and closes it so that trigger can
    // return.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(20);
    view.actions().at(1)->trigger();
    setCsvTargetChooser({});
    qputenv("LANGUAGE", oldLanguage);
    QVERIFY(shown.startsWith(u"导出失败"_qs));
    QVERIFY2(shown.contains(reason), qPrintable(shown));
    // Nothing but the file's name is in letters of another language.
    QString rest = shown;
    // The target path may itself hold Latin letters, so it is removed before the rest is searched
    // for them.
    rest.remove(target);
    QVERIFY2(!rest.contains(QRegularExpression(u"[A-Za-z]"_qs)), qPrintable(shown));
}

QTEST_MAIN(GridExportTest)
#include "gridexport_test.moc"
