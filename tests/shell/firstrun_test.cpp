// A first run without data: the views' message offers the ways to data, the demo choice fills
// the ranking and marks the data as demo data, and 数据更新 without the channel's root key names
// the missing key.
#include "grid/resultgrid.h"
#include "platform/buildsettings.h"
#include "platform/servicesetting.h"
#include "shell/application.h"
#include "shell/datasourcedialog.h"
#include "shell/mainwindow.h"
#include "views/ranking/rankingview.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tamso;

namespace {

// Closes message boxes as they appear and keeps their texts.
class BoxCloser : public QObject {
public:
    // Every 20 ms, if the active modal widget is a message box, its text is appended to texts and
    // done(Ok) ends it. An exec() started by the window therefore returns and the test goes on,
    // and texts lists the boxes in the order they appeared.
    BoxCloser() {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.append(box->text());
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start(20);
    }
    QStringList texts;

private:
    QTimer m_timer;
};

struct FirstRun {
    // Declared before window, so the window is destroyed before the temporary directory is
    // removed.
    QTemporaryDir dir;
    QString work;
    std::unique_ptr<MainWindow> window;
    QStringList offered; // the texts the ways to data were offered with

    // One first run: a window over empty Data and Setting folders, whose data-source offer is
    // always answered with the choice given.
    explicit FirstRun(DataSource choice) {
        work = dir.path();
        QDir(work).mkpath(QStringLiteral("Data"));
        QDir(work).mkpath(QStringLiteral("Setting"));
        MainWindowSettings settings;
        settings.dataDir = QDir(work).filePath(QStringLiteral("Data"));
        settings.dataKey = compiledDataKey();
        settings.serviceUrl = QStringLiteral("http://127.0.0.1:1/KS/SDA/Go.asp?sn=sm");
        settings.programFile = QDir(work).filePath(QStringLiteral("tamsolet"));
        // The program the window runs to make the demo data set when the demo choice is taken.
        settings.demoDataMaker = QStringLiteral(TAMSO_PACK_PATH);
        window = std::make_unique<MainWindow>(settings);
        // Each offer text is kept in offered and answered with choice as an int. Capturing this
        // holds because the window is a member and goes with its FirstRun.
        window->setDataSourceChooser([this, choice](const QString& text) {
            offered << text;
            return int(choice);
        });
        window->show();
    }
    // The tests call this right after construction and use the result without a null check, so the
    // label exists from the window's start.
    QLabel* demoMark() const {
        return window->statusBar()->findChild<QLabel*>(QStringLiteral("demoDataLabel"));
    }
};

} // namespace

class FirstRunTest : public QObject {
    Q_OBJECT
private slots:
    void theDemoChoiceFillsTheRankingAndMarksIt();
    void closingTheOfferChangesNothing();
    void anUpdateWithoutTheRootKeyNamesTheKey();
    void theKeptServiceAddressIsReadBack();
};

// Opening the ranking over an empty Data folder makes one offer with the view's own text. The demo
// set is then written, smphb.mem among it, and listed, and the mark reads 演示数据 until code.dat is
// replaced.
void FirstRunTest::theDemoChoiceFillsTheRankingAndMarksIt() {
    BoxCloser boxes;
    FirstRun run(DataSource::Demo);
    QVERIFY(QTest::qWaitForWindowExposed(run.window.get()));
    QVERIFY(!run.demoMark()->isVisible());
    run.window->openRanking();
    auto* ranking = qobject_cast<RankingView*>(run.window->dataView(DataViewKind::Ranking));
    QVERIFY(ranking);
    // The view's own message, with the ways to data.
    QTRY_COMPARE_WITH_TIMEOUT(run.offered.size(), 1, 10000);
    QCOMPARE(run.offered.first(), QStringLiteral("没有私募排行榜数据，请进行盘后数据下载！"));
    // The demo data set, made into the data folder, listed.
    QTRY_VERIFY_WITH_TIMEOUT(ranking->rankGrid().rowCount() > 1 && !ranking->isFilling(), 120000);
    QVERIFY(QFile::exists(QDir(run.work).filePath(QStringLiteral("Data/smphb.mem"))));
    QVERIFY(run.demoMark()->isVisible());
    QCOMPARE(run.demoMark()->text(), QStringLiteral("演示数据"));
    // Other data in place of the demo's: the mark goes.
    QFile code(QDir(run.work).filePath(QStringLiteral("Data/code.dat")));
    // Copy, remove and rename keep the bytes of code.dat unchanged and only put a new file in its
    // place; the mark still has to go within ten seconds.
    const QString renamed = code.fileName() + QStringLiteral(".new");
    QVERIFY(QFile::copy(code.fileName(), renamed));
    QVERIFY(QFile::remove(code.fileName()));
    QVERIFY(QFile::rename(renamed, code.fileName()));
    QTRY_VERIFY_WITH_TIMEOUT(!run.demoMark()->isVisible(), 10000);
}

// With DataSource::None the offer is shown once, nothing is written to Data and no mark appears.
void FirstRunTest::closingTheOfferChangesNothing() {
    BoxCloser boxes;
    FirstRun run(DataSource::None);
    run.window->openPools();
    QTRY_COMPARE_WITH_TIMEOUT(run.offered.size(), 1, 10000);
    QVERIFY(QDir(QDir(run.work).filePath(QStringLiteral("Data"))).isEmpty());
    QVERIFY(!run.demoMark()->isVisible());
}

// With DataSource::Update and no Setting/update.pub, exactly one box follows the offer, naming 根公钥
// and the path of the missing key file.
void FirstRunTest::anUpdateWithoutTheRootKeyNamesTheKey() {
    BoxCloser boxes;
    FirstRun run(DataSource::Update);
    run.window->openRanking();
    QTRY_COMPARE_WITH_TIMEOUT(run.offered.size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, 10000);
    QVERIFY2(boxes.texts.first().contains(QStringLiteral("根公钥")),
             qPrintable(boxes.texts.first()));
    QVERIFY(boxes.texts.first().contains(QStringLiteral("Setting/update.pub")));
}

// A written setting reads back unchanged. For raw bytes, blanks around the address and everything
// after the first line are dropped; another URL form, an empty file and 5000 bytes of 'x' all give
// nullopt.
void FirstRunTest::theKeptServiceAddressIsReadBack() {
    QTemporaryDir dir;
    const QString address = QStringLiteral("http://10.0.0.5:8080/KS/SDA/Go.asp?sn=sm");
    writeServiceSetting(dir.path(), address);
    QCOMPARE(readServiceSetting(dir.path()), std::optional<QString>(address));
    const struct {
        QByteArray bytes;
        std::optional<QString> address;
    } cases[] = {
        {"  http://h:1/KS/SDA/Go.asp?sn=sm \r\nmore\n",
         QStringLiteral("http://h:1/KS/SDA/Go.asp?sn=sm")},
        {"http://h:1/other\n", std::nullopt},
        {"", std::nullopt},
        {QByteArray(5000, 'x'), std::nullopt},
    };
    for (const auto& c : cases)
        QCOMPARE(parseServiceSetting(c.bytes), c.address);
}

// AA_ShareOpenGLContexts has to be set before the application object is built.
int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Application app(argc, argv);
    FirstRunTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "firstrun_test.moc"
