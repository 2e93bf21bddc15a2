/*
 * Checks the stock lookup used by the holders views: the pinyin initials of names and how typed
 * initials match them, the search index built over the code table, the parsing of typed codes, the
 * completing search field, and one state text of the holders panel. Most cases share the seven
 * stocks loaded by fillStocks. A stock's position in that table (0..6) is the ID the searches
 * return. The field must see rows added to the tables after it was built.
 */
#include "historyfixtures.h"

#include "data/referencetables.h"
#include "grid/dataview.h"
#include "grid/gridview.h"
#include "grid/resultgrid.h"
#include "platform/memdatabase.h"
#include "views/holders/holderspanel.h"
#include "views/holders/pinyininitials.h"
#include "views/holders/stockholders.h"
#include "views/holders/stocksearch.h"
#include "views/holders/stocksearchfield.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>

using namespace tamso;
using namespace tamso::test;

class StockSearchTest : public QObject {
    Q_OBJECT
private slots:
    void initialsOfNames();
    void findsByWhatUsersType();
    void findsByWhatUsersType_data();
    void typedCodes();
    void fieldCompletesAndOpens();
    void fieldSaysWhenNothingIsFound();
    void stockWithoutHoldersNamesTheLatestPeriod();
};

namespace {

// CodeIDs 0..6.
void fillStocks(ReferenceTables& tables) {
    // Position in this array is the ID a search returns, for example 600519 is 3 and 600518 is 6.
    const std::pair<const char16_t*, const char16_t*> stocks[] = {
        {u"000001", u"平安银行"}, {u"000002", u"万科A"},    {u"600000", u"浦发银行"},
        {u"600519", u"贵州茅台"}, {u"600132", u"重庆啤酒"}, {u"000625", u"长安汽车"},
        {u"600518", u"*ST康美"},
    };
    // The records are appended into one buffer and set at once, so their order here is their order
    // in the table.
    QByteArray codes;
    for (const auto& [code, name] : stocks)
        codes += makeCodeRecord(QString::fromUtf16(code), QString::fromUtf16(name));
    tables.codes.setData(codes);
}

// Copies the initials into a QStringList for QCOMPARE: one string per kept character, holding the
// initials of its readings.
QStringList joined(const InitialsOfName& initials) {
    return QStringList(initials.begin(), initials.end());
}

} // namespace

void StockSearchTest::initialsOfNames() {
    QCOMPARE(joined(pinyinInitials(u"贵州茅台")),
             (QStringList{u"g"_qs, u"z"_qs, u"m"_qs, u"t"_qs}));
    // Letters and digits stand for themselves; other signs are left out.
    QCOMPARE(joined(pinyinInitials(u"*ST康美")), (QStringList{u"s"_qs, u"t"_qs, u"k"_qs, u"m"_qs}));
    QCOMPARE(joined(pinyinInitials(u"万科A")), (QStringList{u"w"_qs, u"k"_qs, u"a"_qs}));
    // 行 of 银行 reads hang as well.
    const InitialsOfName bank = pinyinInitials(u"工商银行");
    // An entry holds the initials of every reading of its character, so the fourth entry holds h
    // besides its other initial.
    QVERIFY(bank[3].contains(u'h'));
    QVERIFY(initialsMatch(bank, u"gsyh"));
    // YH matches only the last two characters, so a match need not start at the first character
    // and ignores case.
    QVERIFY(initialsMatch(bank, u"YH"));
    QVERIFY(initialsMatch(pinyinInitials(u"长安汽车"), u"caqc"));
    // One letter too many fails, letters out of order fail, and an empty query matches nothing.
    QVERIFY(!initialsMatch(pinyinInitials(u"贵州茅台"), u"gzmtx"));
    QVERIFY(!initialsMatch(pinyinInitials(u"贵州茅台"), u"zg"));
    QVERIFY(!initialsMatch(pinyinInitials(u"贵州茅台"), u""));
}

// Each row gives the typed text and the IDs find must return, in order; resolve must give the
// first of them, or -1 when there are none.
void StockSearchTest::findsByWhatUsersType_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("found");
    QTest::newRow("code") << u"600519"_qs << QList<int>{3};
    QTest::newRow("code with market suffix") << u"600519.SH"_qs << QList<int>{3};
    QTest::newRow("code with market prefix") << u"sz000002"_qs << QList<int>{1};
    // An exact code first, then the codes starting with the digits.
    QTest::newRow("start of a code") << u"60051"_qs << QList<int>{6, 3};
    QTest::newRow("name") << u"贵州茅台"_qs << QList<int>{3};
    QTest::newRow("part of a name") << u"银行"_qs << QList<int>{0, 2};
    QTest::newRow("start of a name before a part") << u"万科"_qs << QList<int>{1};
    QTest::newRow("initials") << u"gzmt"_qs << QList<int>{3};
    QTest::newRow("initials in capitals") << u"GZMT"_qs << QList<int>{3};
    QTest::newRow("initials of a part") << u"yh"_qs << QList<int>{0, 2};
    // 重庆啤酒 matches only if 重 contributes c, so a character with two readings matches by either
    // initial.
    QTest::newRow("initials with the other reading") << u"cqpj"_qs << QList<int>{4};
    // Letters kept in a name act as its initials, so ST finds *ST康美 through s and t.
    QTest::newRow("letters of a name") << u"ST"_qs << QList<int>{6};
    QTest::newRow("nothing found") << u"不存在"_qs << QList<int>{};
    QTest::newRow("no initials match") << u"xxxx"_qs << QList<int>{};
    QTest::newRow("unknown code") << u"123456"_qs << QList<int>{};
    // Whitespace alone counts as empty: find returns no IDs and resolve gives -1.
    QTest::newRow("empty") << u"  "_qs << QList<int>{};
}

void StockSearchTest::findsByWhatUsersType() {
    QFETCH(QString, typed);
    QFETCH(QList<int>, found);
    ReferenceTables tables;
    fillStocks(tables);
    const StockSearchIndex index(tables);
    QCOMPARE(index.stockCount(), 7);
    const std::vector<qint32> result = index.find(typed);
    QCOMPARE(QList<int>(result.begin(), result.end()), found);
    // resolve agrees with find: its first hit, or -1.
    QCOMPARE(index.resolve(typed), found.isEmpty() ? -1 : found.front());
}

void StockSearchTest::typedCodes() {
    // Surrounding spaces and a market suffix or prefix are dropped to leave the digits, in either
    // case and with or without a dot.
    QCOMPARE(typedStockCode(u" 600519.sh "), u"600519"_qs);
    QCOMPARE(typedStockCode(u"SH600519"), u"600519"_qs);
    QCOMPARE(typedStockCode(u"SZ.000001"), u"000001"_qs);
    // A shorter run of digits is kept as a partial code. Seven digits, an unknown suffix or
    // letters give an empty string.
    QCOMPARE(typedStockCode(u"6005"), u"6005"_qs);
    QCOMPARE(typedStockCode(u"6005190"), QString());
    QCOMPARE(typedStockCode(u"600519.XX"), QString());
    QCOMPARE(typedStockCode(u"gzmt"), QString());
    ReferenceTables tables;
    fillStocks(tables);
    const StockSearchIndex index(tables);
    // A completion line resolves by its code.
    QCOMPARE(index.completionText(3), u"600519 贵州茅台"_qs);
    QCOMPARE(index.resolve(u"600519 贵州茅台"), 3);
    QCOMPARE(index.completionText(99), QString());
}

void StockSearchTest::fieldCompletesAndOpens() {
    ReferenceTables tables;
    StockSearchField field(tables);
    QStringList messages;
    field.setMessageSink([&](const QString& text, MessageIcon) { messages.append(text); });
    QSignalSpy chosen(&field, &StockSearchField::stockChosen);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    // Tables loaded after the field was made (the window loads them at its first show).
    fillStocks(tables);
    QTest::keyClicks(&field, u"yh"_qs);
    // The completer's model holds one completion line per hit, in the order find returns them.
    auto* completions = qobject_cast<QStringListModel*>(field.stockCompleter()->model());
    QVERIFY(completions);
    QCOMPARE(completions->stringList(),
             (QStringList{u"000001 平安银行"_qs, u"600000 浦发银行"_qs}));
    QTRY_VERIFY(field.stockCompleter()->popup()->isVisible());

    // Choosing the second line emits stockChosen with its ID (2 for 600000) and puts that line
    // into the field.
    field.stockCompleter()->popup()->setCurrentIndex(completions->index(1));
    QTest::keyClick(field.stockCompleter()->popup(), Qt::Key_Return);
    QTRY_COMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 2);
    QCOMPARE(field.text(), u"600000 浦发银行"_qs);

    field.clear();
    // Return on a code with a suffix resolves it directly to ID 3 without going through a
    // completion.
    QTest::keyClicks(&field, u"600519.SH"_qs);
    QTest::keyClick(&field, Qt::Key_Return);
    QTRY_COMPARE(chosen.count(), 2);
    QCOMPARE(chosen.at(1).at(0).toInt(), 3);
    // Neither successful choice posted a message to the sink.
    QVERIFY(messages.isEmpty());
}

void StockSearchTest::fieldSaysWhenNothingIsFound() {
    ReferenceTables tables;
    fillStocks(tables);
    StockSearchField field(tables);
    QStringList messages;
    field.setMessageSink([&](const QString& text, MessageIcon) { messages.append(text); });
    QSignalSpy chosen(&field, &StockSearchField::stockChosen);
    field.setText(u"不存在"_qs);
    // choose on text that finds nothing posts one message quoting that text and emits no signal.
    field.choose();
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(messages, QStringList{u"没有找到股票“不存在”：请输入代码、名称或拼音首字母"_qs});
    // An empty field does nothing.
    field.clear();
    field.choose();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(chosen.count(), 0);
}

void StockSearchTest::stockWithoutHoldersNamesTheLatestPeriod() {
    QTemporaryDir dir;
    // A history file with two records in two periods; the later of the two is the latest period
    // the panel can name.
    writeHistFile(dir.path(), {{0, 1, 20120331, 1000, 8000, 1}, {0, 1, 20120630, 1500, 9000, 2}});
    MemDatabase db(u"stocksearchtest"_qs);
    ReferenceTables tables;
    fillHistoryNames(tables, 2, 3);
    ViewContext context{db, tables, dir.path(), nullptr, {}};
    HoldersPanel panel(context, nullptr, dir.filePath(u"size.json"_qs));
    // Stock 2 has no holder, so the state text names the latest period instead of a count. The
    // grid still has one row.
    panel.showStock(2);
    QCOMPARE(panel.stateText(), u"截至2012年2季度，没有私募基金持有该股票"_qs);
    QCOMPARE(panel.holderList().grid().rowCount(), 1);
    // Stock 1 has one holder, so the text gives a count instead of a period.
    panel.showStock(1);
    QCOMPARE(panel.stateText(), u"持有该股票的私募：1家"_qs);
}

QTEST_MAIN(StockSearchTest)
#include "stocksearch_test.moc"
