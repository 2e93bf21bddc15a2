#include "rankingfixtures.h"

#include "data/followfile.h"
#include "grid/gridexport.h"
#include "grid/gridview.h"
#include "grid/resultgrid.h"
#include "platform/memdatabase.h"
#include "views/follow/followmovesdialog.h"
#include "views/ranking/rankingfollow.h"
#include "views/ranking/rankingview.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tamso;
using namespace tamso::test;

namespace {

// A filled ranking view on the small data set, with its messages captured.
struct Harness {
    QTemporaryDir dir;
    MemDatabase db{QStringLiteral("MEMDB")};
    ReferenceTables tables;
    std::unique_ptr<RankingView> frame;
    QStringList messages;

    Harness() {
        SmallDataSet().write(dir.path());
        SmallDataSet::fillTables(tables);
        frame = std::make_unique<RankingView>(ViewContext{db, tables, dir.path(), nullptr, {}});
        frame->setMessageSink([this](const QString& text, MessageIcon) { messages << text; });
        frame->resize(1200, 700);
        frame->show();
        frame->prepareFirstShow();
        waitForFill();
    }
    void waitForFill() const {
        QTRY_VERIFY(!frame->findChild<QTimer*>(QStringLiteral("deferredLoadTimer"))->isActive() &&
                    !frame->isFilling());
    }
    GridView* list() const { return frame->findChild<GridView*>(QStringLiteral("rankList")); }
    int rowOf(const QString& name) const {
        for (int r = 1; r < frame->rankGrid().rowCount(); ++r)
            if (frame->rankGrid().cell(1, r) == name)
                return r;
        return 0;
    }
    QStringList names() const {
        QStringList list;
        for (int r = 1; r < frame->rankGrid().rowCount(); ++r)
            list << frame->rankGrid().cell(1, r);
        return list;
    }
    // Makes the fund's row current and follows or unfollows it, as Ctrl+D does.
    void toggle(const QString& name) const {
        frame->rankGrid().setCurrentRow(rowOf(name));
        frame->follow().toggleAction()->trigger();
    }
    // The start of the name cell, where the mark goes (the column may widen behind it).
    QImage cellPicture(const QString& name) const {
        QCoreApplication::processEvents();
        QRect start = list()->cellRect(1, rowOf(name));
        start.setWidth(40);
        return list()->viewport()->grab(start).toImage();
    }
};

} // namespace

class RankingFollowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void followMarkIsPaintedNeverCopied();
    void fundAskedForIsShownUnderOnlyFollowed();

private:
    QTemporaryDir m_home; // the follow list of this run lives in Setting/ of the current folder
};

void RankingFollowTest::initTestCase() {
    QVERIFY(m_home.isValid());
    QVERIFY(QDir::setCurrent(m_home.path()));
    QVERIFY(sharedFollowStore().state().funds.isEmpty());
}

void RankingFollowTest::cleanup() {
    FollowStore& store = sharedFollowStore();
    for (const QString& name : store.state().funds)
        store.toggle(name);
}

// The ★ of a followed fund is drawn before its name, but copy and export write the name alone.
void RankingFollowTest::followMarkIsPaintedNeverCopied() {
    Harness h;
    const QString name = QStringLiteral("阳光价值");
    h.frame->rankGrid().setCurrentRow(h.rowOf(name)); // painted as the toggle leaves it
    const QImage plain = h.cellPicture(name);
    h.toggle(name);
    QVERIFY(sharedFollowStore().follows(name));
    const int row = h.rowOf(name);
    QVERIFY2(row > 0, qPrintable(h.names().join(u',')));
    QCOMPARE(h.frame->rankGrid().cell(1, row), name);
    const QString copied = gridRowsAsTsv(h.frame->rankGrid(), {row});
    QVERIFY2(copied.contains(u'\t' + name + u'\t') && !copied.contains(kFollowMark),
             qPrintable(copied));
    QVERIFY(!gridAsCsv(h.frame->rankGrid()).contains(kFollowMark));
    QCOMPARE(exportCellText(h.frame->rankGrid(), 1, row), name);
    // The mark shows on screen all the same, and goes with the follow.
    const QImage marked = h.cellPicture(name);
    QVERIFY(marked != plain);
    h.toggle(name);
    QCOMPARE(h.cellPicture(name), plain);
    // Filled anew, the list still holds plain names.
    h.toggle(name);
    h.frame->search();
    h.waitForFill();
    QVERIFY(h.names().contains(name));
    QVERIFY(!h.names().join(QString()).contains(kFollowMark));
}

// Asked to show a fund that 只看关注 hides (from the holders panel), the view clears the box where
// the user sees it, lists all funds and selects the fund with its profile.
void RankingFollowTest::fundAskedForIsShownUnderOnlyFollowed() {
    Harness h;
    h.toggle(QStringLiteral("阳光价值"));
    QCheckBox* onlyFollowed = h.frame->follow().onlyFollowedBox();
    onlyFollowed->setChecked(true);
    h.waitForFill();
    QCOMPARE(h.names(), QStringList{QStringLiteral("阳光价值")});

    h.frame->showFundByName(QStringLiteral("稳健成长"));
    h.waitForFill();
    QVERIFY(!onlyFollowed->isChecked());
    QCOMPARE(h.names().size(), 3);
    const int row = h.frame->rankGrid().currentRow();
    QCOMPARE(h.frame->rankGrid().cell(1, row), QStringLiteral("稳健成长"));
    QVERIFY(h.frame->findChild<QLabel*>(QStringLiteral("profileTitle"))
                ->text()
                .contains(QStringLiteral("稳健成长")));
    QVERIFY(h.messages.isEmpty());

    // A followed fund keeps the filter on.
    onlyFollowed->setChecked(true);
    h.waitForFill();
    h.frame->showFundByName(QStringLiteral("阳光价值"));
    h.waitForFill();
    QVERIFY(onlyFollowed->isChecked());
    QCOMPARE(h.frame->rankGrid().cell(1, h.frame->rankGrid().currentRow()),
             QStringLiteral("阳光价值"));

    // A fund the ranking does not list is said, not silently skipped.
    h.frame->showFundByName(QStringLiteral("无此私募"));
    h.waitForFill();
    QCOMPARE(h.messages, QStringList{QStringLiteral("排行榜中没有私募“无此私募”")});
}

QTEST_MAIN(RankingFollowTest)
#include "rankingfollow_test.moc"
