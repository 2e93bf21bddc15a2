/*
 * Drives PoolsView as a shown widget. A Harness writes the pool files and code table into a
 * temporary folder, builds the view on its own MemDatabase, and records every message through the
 * message sink. The first load happens only after prepareFirstShow arms a deferred timer. Pool
 * buttons then choose a pool, while Return, Enter and the find button run a search that refills
 * the ResultGrid behind the GridView. Tests check the chosen pool, header texts, listed names,
 * caption colours, messages and icons, model signals on refill, scroll bars, and painted pixels
 * read back from a viewport grab.
 */
#include "../manualtext.h"
#include "poolfixtures.h"

#include "grid/gridview.h"
#include "grid/resultgrid.h"
#include "platform/memdatabase.h"
#include "views/pools/poolsview.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace tamso;
using namespace tamso::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// One call of the message sink: its text and its icon.
struct Message {
    QString text;
    MessageIcon icon;
};

// The shares descend, so each pool lists the rows in this order. The first row's 4000000 is the
// largest capital and sets the bar scale in every pool.
const std::vector<PoolFixtureRow> kPoolRows = {
    {0, 9000, u"5"_s, 4000000.0}, // 浦发银行
    {1, 8000, u"4"_s, 1000000.0}, // 平安银行
    {2, 7000, u"3"_s, 2000000.0}, // 中国平安
    {3, 6000, u"2"_s, 3000000.0}, // 万科A
};

// A pools view on its own database and data folder, with its messages captured.
class Harness {
public:
    // Writes every pool's file except those listed as absent or damaged.
    explicit Harness(QList<int> absent = {}, QList<int> damaged = {}) {
        // An absent tag gets no file at all, and a damaged tag gets writeDamagedFile in place of
        // its pool file.
        for (const PoolDefinition& pool : poolDefinitions()) {
            if (absent.contains(pool.tag))
                continue;
            if (damaged.contains(pool.tag))
                writeDamagedFile(QDir(m_dir.path()).filePath(pool.fileName));
            else
                writePoolFile(m_dir.path(), pool, kPoolRows);
        }
        // Code records are in codeId order 0..3, so each kPoolRows entry takes the name shown in
        // its comment.
        fillCodes(m_tables, {{u"600000"_s, u"浦发银行"_s},
                             {u"000001"_s, u"平安银行"_s},
                             {u"601318"_s, u"中国平安"_s},
                             {u"000002"_s, u"万科A"_s}});
        // The view gets the harness's database, code tables and data folder. The sink set next
        // replaces any message box, so tests read messages from the vector.
        frame = std::make_unique<PoolsView>(ViewContext{m_db, m_tables, m_dir.path(), nullptr, {}});
        frame->setMessageSink([this](const QString& text, MessageIcon icon) {
            messages.push_back({text, icon});
        });
        // Shown at a fixed size so that layout geometry, scroll bars and painted cells exist to be
        // checked.
        frame->resize(900, 500);
        frame->show();
    }

    ResultGrid& grid() const { return frame->grid()->grid(); }
    // Child widgets are found by object name. A renamed widget makes these helpers return nullptr.
    QLabel* label() const { return frame->findChild<QLabel*>(u"quarterLabel"_s); }
    QLineEdit* edit() const { return frame->findChild<QLineEdit*>(u"searchEdit"_s); }
    QPushButton* findButton() const { return frame->findChild<QPushButton*>(u"searchButton"_s); }
    QStringList names() const {
        QStringList texts;
        for (int r = 1; r < grid().rowCount(); ++r)
            texts << grid().cell(2, r);
        return texts;
    }
    // ensurePolished applies the style before the palette is read. In the tests the chosen pool's
    // caption reads magenta and the others white.
    QColor captionColor(int tag) const {
        QToolButton* button = frame->poolButton(tag);
        button->ensurePolished();
        return button->palette().color(QPalette::ButtonText);
    }
    // Runs the first load as the main window does and waits for its timer.
    void firstLoad() {
        // The deferred timer must be running right after prepareFirstShow. QTRY_VERIFY then waits
        // until it has fired and stopped. A failed QVERIFY here returns only from this helper, not
        // from the calling test.
        frame->prepareFirstShow();
        const auto* timer = frame->findChild<QTimer*>(u"deferredLoadTimer"_s);
        QVERIFY(timer != nullptr && timer->isActive());
        QTRY_VERIFY(!timer->isActive());
    }

    std::vector<Message> messages;
    std::unique_ptr<PoolsView> frame;

private:
    QTemporaryDir m_dir;
    MemDatabase m_db{u"MEMDB"_s};
    ReferenceTables m_tables;
};

// Types text into a widget key by key (keyClicks handles ASCII only).
void typeText(QWidget* widget, const QString& text) {
    // Each character goes out as one key click carrying its text under Qt::Key_unknown, so the
    // edit inserts the text, including non-ASCII characters.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Two colours count as near when the sum of their channel differences is under 40, which allows
// for smoothed text edges.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           40;
}

// True when some pixel of the area has (nearly) the colour.
bool hasColour(const QImage& image, const QRect& area, QColor colour) {
    // Scans the area inclusively in image pixels, so callers pass areas already scaled by the
    // device pixel ratio.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(image.pixelColor(x, y), colour))
                return true;
    return false;
}

} // namespace

class PoolsViewTest : public QObject {
    Q_OBJECT
private slots:
    void firstLoadListsPoolOneAndButtonsSwitch();
    void missingTableFileGivesOneMessage();
    void poolWithoutTableKeepsTheViewAsItWas();
    void damagedTableFileIsMissingData();
    void searchByNameOnEnterAndFind();
    void noMatchIsSaidForTheSearchNotOnASwitch();
    void manualQuotesTheNoMatchMessage();
    void refillChangesOnlyTheRowCount();
    void scrollBarsLikeEveryGrid();
    void paintsColoursWidthsAndBars();
};

// Before prepareFirstShow the view shows only its layout: 20 rows, 6 columns, the layout's label,
// and no pool chosen (0).
void PoolsViewTest::firstLoadListsPoolOneAndButtonsSwitch() {
    Harness h;
    QCOMPARE(h.label()->text(), u"2012年1季度数据统计"_s); // the layout's caption
    QCOMPARE(h.grid().rowCount(), 20);
    QCOMPARE(h.grid().colCount(), 6);
    QCOMPARE(h.frame->currentPool(), 0);
    QCOMPARE(h.frame->poolButton(1)->text(), u"私募持股池"_s);
    QCOMPARE(h.frame->poolButton(4)->text(), u"潜力选股池"_s);
    QCOMPARE(h.frame->poolButton(2)->geometry(), QRect(81, 0, 81, 33));

    // prepareFirstShow clears the label and loads nothing until the timer fires. QTRY_COMPARE
    // waits until pool 1 is chosen.
    h.frame->prepareFirstShow();
    QVERIFY(h.label()->text().isEmpty());
    QCOMPARE(h.frame->currentPool(), 0); // nothing before the timer
    QTRY_COMPARE(h.frame->currentPool(), 1);
    QVERIFY(h.messages.empty());
    // One header row plus the four records.
    QCOMPARE(h.grid().rowCount(), 5);
    QCOMPARE(h.grid().fixedRows(), 1);
    QCOMPARE(h.grid().cell(3, 0), u"总私募个数"_s);
    QCOMPARE(h.names(), (QStringList{u"浦发银行"_s, u"平安银行"_s, u"中国平安"_s, u"万科A"_s}));
    QCOMPARE(h.label()->text(), u"2012年1季度数据统计"_s);
    QCOMPARE(h.captionColor(1), QColor(255, 0, 255));
    for (int tag : {2, 3, 4})
        QCOMPARE(h.captionColor(tag), QColor(255, 255, 255));

    // The label is changed by hand, so a pool switch that leaves it alone shows that only the
    // first load sets it.
    h.label()->setText(u"2011年3季度数据统计"_s); // proves the label is not set again
    QTest::mouseClick(h.frame->poolButton(3), Qt::LeftButton);
    QCOMPARE(h.frame->currentPool(), 3);
    QCOMPARE(h.grid().cell(3, 0), u"新进私募个数"_s);
    QCOMPARE(h.label()->text(), u"2011年3季度数据统计"_s);
    QCOMPARE(h.captionColor(3), QColor(255, 0, 255));
    for (int tag : {1, 2, 4})
        QCOMPARE(h.captionColor(tag), QColor(255, 255, 255));
}

void PoolsViewTest::missingTableFileGivesOneMessage() {
    // Pool 4's file is absent. The first load gives one information message and chooses no pool.
    // The 250 ms wait would catch a second load adding another message.
    Harness h({4});
    h.firstLoad();
    QTest::qWait(250); // the load runs once
    QCOMPARE(h.messages.size(), std::size_t(1));
    QCOMPARE(h.messages[0].text, u"无私募选股池数据，请重新下载盘后数据"_s);
    QCOMPARE(h.messages[0].icon, MessageIcon::Information);
    // Nothing listed: the grid as laid out, no label, no pool chosen, and a search lists nothing.
    QCOMPARE(h.frame->currentPool(), 0);
    QCOMPARE(h.grid().rowCount(), 20);
    QVERIFY(h.label()->text().isEmpty());
    // With no pool chosen, the find button changes nothing and says nothing.
    h.findButton()->click();
    QCOMPARE(h.grid().rowCount(), 20);
    QCOMPARE(h.messages.size(), std::size_t(1));

    // Pools 1 to 3 loaded and can be listed.
    for (int tag : {1, 2, 3}) {
        // The three pools that did load can each still be chosen and list their four records.
        QTest::mouseClick(h.frame->poolButton(tag), Qt::LeftButton);
        QCOMPARE(h.frame->currentPool(), tag);
        QCOMPARE(h.grid().rowCount(), 5);
    }
    QCOMPARE(h.label()->text(), u"2012年1季度数据统计"_s);
    QCOMPARE(h.messages.size(), std::size_t(1));
}

void PoolsViewTest::poolWithoutTableKeepsTheViewAsItWas() {
    // Pool 3 is chosen and narrowed by a search. Choosing pool 4, which has no table, must raise
    // an error naming its caption and file and leave everything about pool 3 in place.
    Harness h({4});
    h.firstLoad();
    h.messages.clear();
    QTest::mouseClick(h.frame->poolButton(3), Qt::LeftButton);
    h.edit()->setText(u"平安"_s);
    h.findButton()->click();
    const QStringList shown = h.names();
    QCOMPARE(shown, (QStringList{u"平安银行"_s, u"中国平安"_s}));

    QTest::mouseClick(h.frame->poolButton(4), Qt::LeftButton);
    QCOMPARE(h.messages.size(), std::size_t(1));
    QCOMPARE(h.messages[0].icon, MessageIcon::Error);
    QVERIFY2(h.messages[0].text.contains(u"潜力选股池") && h.messages[0].text.contains(u"smxg.mem"),
             qPrintable(h.messages[0].text));
    // Still pool 3, all of it: tag, header, rows and button colours agree.
    QCOMPARE(h.frame->currentPool(), 3);
    QCOMPARE(h.grid().cell(3, 0), u"新进私募个数"_s);
    QCOMPARE(h.names(), shown);
    QCOMPARE(h.captionColor(3), QColor(255, 0, 255));
    QCOMPARE(h.captionColor(4), QColor(255, 255, 255));

    // A later search still lists pool 3.
    h.edit()->clear();
    // An empty search afterwards lists all of pool 3, with no further message.
    h.findButton()->click();
    QCOMPARE(h.grid().rowCount(), 5);
    QCOMPARE(h.messages.size(), std::size_t(1));
}

void PoolsViewTest::damagedTableFileIsMissingData() {
    // smcg.mem is damaged. The first load gives the missing-data note and chooses nothing.
    // Clicking pool 1 adds an error naming smcg.mem and still chooses nothing, while pool 2 lists
    // normally.
    Harness h({}, {1});
    h.firstLoad();
    QCOMPARE(h.messages.size(), std::size_t(1));
    QCOMPARE(h.messages[0].text, u"无私募选股池数据，请重新下载盘后数据"_s);
    QCOMPARE(h.frame->currentPool(), 0);
    QTest::mouseClick(h.frame->poolButton(1), Qt::LeftButton);
    QCOMPARE(h.messages.size(), std::size_t(2));
    QVERIFY(h.messages[1].text.contains(u"smcg.mem"));
    QCOMPARE(h.frame->currentPool(), 0);
    QCOMPARE(h.captionColor(1), h.captionColor(2)); // no pool marked as chosen
    QTest::mouseClick(h.frame->poolButton(2), Qt::LeftButton);
    QCOMPARE(h.frame->currentPool(), 2);
    QCOMPARE(h.grid().rowCount(), 5);
}

void PoolsViewTest::searchByNameOnEnterAndFind() {
    Harness h;
    // The window must be active so the edit can take focus and receive the typed keys.
    QVERIFY(QTest::qWaitForWindowActive(h.frame.get()));
    h.firstLoad();
    QCOMPARE(h.frame->currentPool(), 1);

    h.edit()->setFocus();
    typeText(h.edit(), u"平安"_s);
    QCOMPARE(h.grid().rowCount(), 5); // typing alone lists nothing new
    // Return runs the search. Ranks are renumbered 1 and 2, and the bars stay 1000000 and 2000000
    // over 4000000 times 60, giving 15 and 30.
    QTest::keyClick(h.edit(), Qt::Key_Return);
    QCOMPARE(h.names(), (QStringList{u"平安银行"_s, u"中国平安"_s}));
    QCOMPARE(h.grid().cell(0, 1), u"1"_s);
    QCOMPARE(h.grid().cell(0, 2), u"2"_s);
    // Bars stay scaled to 浦发银行's 4000000, which is not listed.
    QCOMPARE(h.grid().object(5, 1), 15);
    QCOMPARE(h.grid().object(5, 2), 30);
    QCOMPARE(h.edit()->text(), u"平安"_s);
    // After a search the text stays selected and the edit keeps focus, which is why the later
    // typing replaces it.
    QCOMPARE(h.edit()->selectedText(), u"平安"_s);
    QVERIFY(h.edit()->hasFocus());

    // The search text applies to a switch of pool as well.
    QTest::mouseClick(h.frame->poolButton(2), Qt::LeftButton);
    QCOMPARE(h.grid().cell(3, 0), u"加仓私募个数"_s);
    QCOMPARE(h.names(), (QStringList{u"平安银行"_s, u"中国平安"_s}));

    // Typing over the selected search text replaces it.
    typeText(h.edit(), u"万科"_s);
    // Key_Enter triggers the search just as Return does.
    QTest::keyClick(h.edit(), Qt::Key_Enter);
    QCOMPARE(h.names(), (QStringList{u"万科A"_s}));
    QCOMPARE(h.grid().cell(0, 1), u"1"_s);

    QVERIFY(h.messages.empty());
    // No match: the header and no body row (nothing selected), and a note saying so.
    h.edit()->setText(u"招商"_s);
    h.findButton()->click();
    // The ResultGrid keeps its header row while the model shows no rows. The visible header and
    // empty selection confirm that no body row exists.
    QCOMPARE(h.grid().rowCount(), 1);
    QCOMPARE(h.frame->grid()->model()->rowCount(), 0);
    QVERIFY(h.frame->grid()->horizontalHeader()->isVisible());
    QVERIFY(h.frame->grid()->selectionModel()->selectedIndexes().isEmpty());
    QCOMPARE(h.messages.size(), std::size_t(1));
    QCOMPARE(h.messages[0].text, u"没有找到名称含“招商”的股票"_s);
    QCOMPARE(h.messages[0].icon, MessageIcon::Information);

    h.edit()->clear();
    // Clearing and finding again lists all four of pool 2, with no added message.
    h.findButton()->click();
    QCOMPARE(h.grid().rowCount(), 5);
    QCOMPARE(h.frame->grid()->model()->rowCount(), 4);
    QCOMPARE(h.frame->currentPool(), 2);
    QCOMPARE(h.messages.size(), std::size_t(1));
}

void PoolsViewTest::noMatchIsSaidForTheSearchNotOnASwitch() {
    // The no-match note comes only when the user runs a search. Switching pools with the same text
    // narrows each pool to nothing without a message.
    Harness h;
    h.firstLoad();
    const QString noMatch = u"没有找到名称含“招商”的股票"_s;
    h.edit()->setText(u"招商"_s);
    h.findButton()->click();
    QCOMPARE(h.grid().rowCount(), 1);
    QCOMPARE(h.messages.size(), std::size_t(1));
    QCOMPARE(h.messages[0].text, noMatch);

    // The text stays in the box and narrows every pool chosen after it, without a word.
    for (int tag : {3, 2, 1}) {
        QTest::mouseClick(h.frame->poolButton(tag), Qt::LeftButton);
        QCOMPARE(h.frame->currentPool(), tag);
        QCOMPARE(h.grid().rowCount(), 1);
    }
    QCOMPARE(h.messages.size(), std::size_t(1));

    // Each search the user runs says it again.
    QTest::keyClick(h.edit(), Qt::Key_Return);
    QCOMPARE(h.messages.size(), std::size_t(2));
    QCOMPARE(h.messages[1].text, noMatch);
    QCOMPARE(h.messages[1].icon, MessageIcon::Information);
}

void PoolsViewTest::manualQuotesTheNoMatchMessage() {
    Harness h;
    h.firstLoad();
    // The search text … has no match, so the message must appear word for word as a message
    // paragraph of the manual.
    h.edit()->setText(u"…"_s);
    h.findButton()->click();
    QCOMPARE(h.messages.size(), std::size_t(1));
    QVERIFY2(manualText().contains(QStringLiteral("<p class=\"message\">") + h.messages[0].text +
                                   QStringLiteral("</p>")),
             qPrintable(h.messages[0].text));
}

void PoolsViewTest::refillChangesOnlyTheRowCount() {
    Harness h;
    h.firstLoad();
    QAbstractItemModel* model = h.frame->grid()->model();
    // The spies count resets, insertions and removals on the view's model during each refill.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);

    // Pool 2 lists the same four rows, so the refill changes data only and emits none of the three
    // signals.
    h.frame->choosePool(2); // as many rows as pool 1: the model keeps its rows
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(resets.count() + inserted.count() + removed.count(), 0);

    h.edit()->setText(u"平安"_s);
    // Going from 4 rows to 2 emits a single rowsRemoved and no reset. Going back to 4 below emits
    // a single rowsInserted.
    h.frame->search(); // 2 of 4: one removal
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(removed.count(), 1);
    h.edit()->clear();
    h.frame->search(); // all 4 again: one insertion
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(h.names(), (QStringList{u"浦发银行"_s, u"平安银行"_s, u"中国平安"_s, u"万科A"_s}));
}

void PoolsViewTest::scrollBarsLikeEveryGrid() {
    Harness h;
    h.firstLoad();
    GridView plain;
    // The pools grid's vertical scroll bar must be as wide as that of a plain GridView.
    QCOMPARE(h.frame->grid()->verticalScrollBar()->sizeHint().width(),
             plain.verticalScrollBar()->sizeHint().width());
    // Columns wider than the view: the horizontal scroll bar shows.
    QVERIFY(!h.frame->grid()->horizontalScrollBar()->isVisible());
    // At 200 wide the columns overflow, and QTRY_VERIFY waits for the relayout to show the
    // horizontal bar.
    h.frame->resize(200, 500);
    QTRY_VERIFY(h.frame->grid()->horizontalScrollBar()->isVisible());
}

void PoolsViewTest::paintsColoursWidthsAndBars() {
    Harness h;
    QVERIFY(QTest::qWaitForWindowExposed(h.frame.get()));
    h.firstLoad();
    GridView* view = h.frame->grid();
    // Clearing the selection and making grid row 4 current means only the last record is drawn
    // selected.
    view->selectionModel()->clear();
    h.grid().setCurrentRow(4);
    QTest::qWait(100); // paints, widths settle, paints again
    // After painting settles, the rank column is 40, the bar column 170, and the name column at
    // least 64 wide.
    QCOMPARE(h.grid().colWidth(0), 40);
    QCOMPARE(h.grid().colWidth(5), 170);
    QVERIFY(h.grid().colWidth(2) >= 64);

    // The grab is in device pixels, so area() scales each cellRect by the image's pixel ratio.
    const QImage image = view->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const auto area = [&](int col, int row) {
        const QRect rect = view->cellRect(col, row);
        return QRect(rect.topLeft() * ratio, rect.size() * ratio);
    };
    const QColor background(25, 25, 25);
    const QRect code = area(1, 1);
    // Near the code cell's bottom-right, away from its text, only the plain background shows.
    QCOMPARE(image.pixelColor(code.right() - 2, code.bottom() - 1), background);
    QVERIFY(hasColour(image, code, QColor(0, 221, 221)));       // cyan code
    QVERIFY(hasColour(image, area(2, 1), QColor(221, 221, 0))); // yellow name
    // Row 1's share is positive, so it is red and has no cyan.
    QVERIFY(hasColour(image, area(4, 1), QColor(221, 0, 0)));   // red share
    QVERIFY(!hasColour(image, area(4, 1), QColor(0, 221, 221)));
    // Row 1 holds the largest capital: a 60-pixel yellow bar, then "400.00万".
    const QRect bar = area(5, 1);
    // Row 1's bar spans 60 pixels, so x = 30 falls inside it and x = 70 past its end. The capital
    // text drawn after the bar is light grey.
    QCOMPARE(image.pixelColor(bar.left() + int(30 * ratio), bar.top() + int(8 * ratio)),
             QColor(255, 255, 0));
    QVERIFY(image.pixelColor(bar.left() + int(70 * ratio), bar.top() + int(8 * ratio)) !=
            QColor(255, 255, 0));
    QVERIFY(hasColour(
        image, QRect(bar.left() + int(62 * ratio), bar.top(), int(100 * ratio), bar.height()),
        QColor(221, 221, 221)));
    // The selected row (grid row 4) is drawn on $660000.
    const QRect selected = area(1, 4);
    QCOMPARE(image.pixelColor(selected.right() - 2, selected.bottom() - 1), QColor(0, 0, 102));
}

QTEST_MAIN(PoolsViewTest)
#include "poolsview_test.moc"
