#include "manualtext.h"

#include "data/referencetables.h"
#include "grid/cellpaint.h"
#include "platform/analysistables.h"
#include "platform/memdatabase.h"
#include "views/follow/followedmoves.h"
#include "views/holders/stockholders.h"
#include "views/moneyflow/moneyflowview.h"
#include "views/ranking/rankingcolors.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tamso;
using namespace tamso::test;

// The manual holds to the program: its structure, the colours the painters use, the files the
// program reads and the controls the views show.
class ManualTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void contentsMatchTheNumberedBody();
    void coloursAreThePaintersOwn_data();
    void coloursAreThePaintersOwn();
    void everyDataFileIsListed();
    void moneyFlowControlsAreDescribed();

private:
    // The text of section id (from its heading to the next one).
    QString section(const QString& id) const;
    QString m_manual;
};

void ManualTest::initTestCase() {
    m_manual = manualText();
    QVERIFY(!m_manual.isEmpty());
}

QString ManualTest::section(const QString& id) const {
    const qsizetype start = m_manual.indexOf(QStringLiteral("<h2 id=\"%1\">").arg(id));
    if (start < 0)
        return {};
    const qsizetype end = m_manual.indexOf(QStringLiteral("<h2 "), start + 1);
    return m_manual.mid(start, end < 0 ? -1 : end - start);
}

// The contents list every section of the body in its order, and the body numbers them 1..n.
void ManualTest::contentsMatchTheNumberedBody() {
    const qsizetype navEnd = m_manual.indexOf(QStringLiteral("</nav>"));
    QVERIFY(navEnd > 0);
    QStringList contents;
    static const QRegularExpression entry(QStringLiteral("<li><a href=\"#([a-z]+)\">([^<]+)</a>"));
    for (const QRegularExpressionMatch& m : entry.globalMatch(m_manual.left(navEnd)))
        contents << m.captured(1) + u' ' + m.captured(2);
    QStringList body;
    static const QRegularExpression heading(
        QStringLiteral("<h2 id=\"([a-z]+)\">([0-9]+)\\. ([^<]+)</h2>"));
    int number = 0;
    for (const QRegularExpressionMatch& m : heading.globalMatch(m_manual.mid(navEnd))) {
        QCOMPARE(m.captured(2).toInt(), ++number);
        body << m.captured(1) + u' ' + m.captured(3);
    }
    // Every heading of the body is numbered (none left out of the count above).
    QCOMPARE(m_manual.mid(navEnd).count(QStringLiteral("<h2 ")), body.size());
    QVERIFY(!body.isEmpty());
    QCOMPARE(contents, body);
}

void ManualTest::coloursAreThePaintersOwn_data() {
    QTest::addColumn<QString>("painter");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("word");
    for (const char16_t* word : {u"增仓", u"减仓", u"不变"})
        QTest::newRow(QString::fromUtf16(word).toUtf8())
            << QStringLiteral("ranking") << QStringLiteral("私募动向") << QString::fromUtf16(word);
    QTest::newRow("holders 加仓") << QStringLiteral("holders") << QStringLiteral("变动")
                                  << QStringLiteral("加仓");
    QTest::newRow("holders 减仓") << QStringLiteral("holders") << QStringLiteral("变动")
                                  << QStringLiteral("减仓");
    QTest::newRow("moves 新进") << QStringLiteral("moves") << QStringLiteral("动向")
                                << QStringLiteral("新进");
    QTest::newRow("moves 退出前十大")
        << QStringLiteral("moves") << QStringLiteral("动向") << QStringLiteral("退出前十大");
}

// The colour table of the manual puts each word of a direction column in the row of the colour
// the view paints it in.
void ManualTest::coloursAreThePaintersOwn() {
    QFETCH(QString, painter);
    QFETCH(QString, header);
    QFETCH(QString, word);
    const CellPaintInput input{header, word, false, false};
    QColor color;
    if (painter == u"ranking")
        color = colorFromTColor(rankingTextColor(header, word));
    else if (painter == u"holders")
        color = stockHolderCellStyle(input).textColor;
    else
        color = followedMoveCellStyle(input).textColor;
    const struct {
        TColor color;
        const char* cssClass;
    } rows[] = {{theme::kRise, "up"},
                {theme::kFall, "down"},
                {theme::kTitle, "name"},
                {theme::kText, "plain"}};
    const QString colours = section(QStringLiteral("colours"));
    QVERIFY(!colours.isEmpty());
    const QString context = painter == u"ranking"   ? QStringLiteral("私募动向")
                            : painter == u"holders" ? QStringLiteral("持股私募面板")
                                                    : QStringLiteral("关注私募动向");
    bool found = false;
    for (const auto& row : rows) {
        const qsizetype at =
            colours.indexOf(QStringLiteral("<td class=\"%1\">").arg(QLatin1String(row.cssClass)));
        QVERIFY2(at >= 0, row.cssClass);
        const QString text = colours.mid(at, colours.indexOf(u"</tr>", at) - at);
        const bool says = text.contains(context) && text.contains(u'“' + word + u'”');
        if (colorFromTColor(row.color) == color)
            found = says;
        else if (word == u"增仓")
            // Only the ranking says 增仓: no other row may name it (the table once called it red
            // while the grid drew it plain).
            QVERIFY2(!text.contains(word), row.cssClass);
    }
    QVERIFY2(found, qPrintable(word));
}

// Every table file the program reads is in the data-file section.
void ManualTest::everyDataFileIsListed() {
    const QString data = section(QStringLiteral("data"));
    QVERIFY(!data.isEmpty());
    for (const AnalysisTable& table : kAnalysisTables)
        QVERIFY2(data.contains(QStringLiteral("<span class=\"file\">%1</span>")
                                   .arg(QLatin1String(table.fileName))),
                 table.fileName);
    for (const AnalysisTable& table : kHistoryTables)
        QVERIFY2(data.contains(QStringLiteral("<span class=\"file\">%1</span>")
                                   .arg(QLatin1String(table.fileName))),
                 table.fileName);
    for (const QString& file :
         {codeFileName(), sectorFileName(), holderFileName(), QStringLiteral("gg0.txt")})
        QVERIFY2(data.contains(QStringLiteral("<span class=\"file\">%1</span>").arg(file)),
                 qPrintable(file));
}

// Each button and box of the money-flow view is in the manual's table of its controls, and so is
// the text box.
void ManualTest::moneyFlowControlsAreDescribed() {
    QTemporaryDir dir;
    MemDatabase db(QStringLiteral("manualtest"));
    ReferenceTables tables;
    MoneyFlowView view(ViewContext{db, tables, dir.path(), nullptr, {}});
    const QString section = this->section(QStringLiteral("moneyflow"));
    QVERIFY(!section.isEmpty());
    int controls = 0;
    QList<QAbstractButton*> buttons;
    for (const char* bar : {"moneyFlowToolBar", "moneyFlowOptions"}) {
        QWidget* parent = view.findChild<QWidget*>(QString::fromLatin1(bar));
        QVERIFY2(parent, bar);
        buttons += parent->findChildren<QAbstractButton*>();
    }
    for (QAbstractButton* button : buttons) {
        if (button->text().isEmpty() || button->text().endsWith(u'日') ||
            button->text().contains(u'A') || button->text().contains(u"查看") ||
            button->text().contains(u"统计"))
            continue; // the options, described in their rows together
        ++controls;
        QVERIFY2(section.contains(QStringLiteral("<tr><td>%1</td>").arg(button->text())),
                 qPrintable(button->text()));
    }
    QVERIFY(controls >= 4); // 个股, 行业, 测试, 刷新
    QVERIFY(view.findChild<QPlainTextEdit*>(QStringLiteral("testText")));
    QVERIFY(section.contains(QStringLiteral("<tr><td>文本框</td>")));
}

QTEST_MAIN(ManualTest)
#include "manual_test.moc"
