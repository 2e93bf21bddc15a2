#include "../logcapture.h"
#include "data/panelsizefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamso;
using tamso::test::LogCapture;

namespace {

const QSize kScreen(1280, 800);
const QSize kDefault(760, 540);
const QString kPanel = QStringLiteral("HoldersPanel");

void writeText(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class PanelSizeFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString fileName() const { return dir.filePath(QStringLiteral("Setting/panels.ini")); }
};

} // namespace

TEST_F(PanelSizeFileTest, StoredSizeComesBackInTheNextRun) {
    // The folder does not exist yet: the first store makes it.
    EXPECT_TRUE(PanelSizeFile(fileName()).store(kPanel, {900, 610}));
    EXPECT_TRUE(PanelSizeFile(fileName()).store(QStringLiteral("OtherPanel"), {300, 200}));
    const PanelSizeFile file(fileName());
    EXPECT_EQ(file.restore(kPanel, kScreen, kDefault), QSize(900, 610));
    EXPECT_EQ(file.restore(QStringLiteral("OtherPanel"), kScreen, kDefault), QSize(300, 200));
    // A later store replaces the size and leaves no temporary file behind.
    EXPECT_TRUE(file.store(kPanel, {1000, 700}));
    EXPECT_EQ(file.restore(kPanel, kScreen, kDefault), QSize(1000, 700));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Setting"))).entryList(QDir::Files),
              QStringList{QStringLiteral("panels.ini")});
}

// No file yet (the first run), or no size of this panel in it: the default, noted without a
// warning.
TEST_F(PanelSizeFileTest, MissingFileOrPanelGivesTheDefault) {
    LogCapture log;
    EXPECT_EQ(PanelSizeFile(fileName()).restore(kPanel, kScreen, kDefault), kDefault);
    ASSERT_TRUE(PanelSizeFile(fileName()).store(QStringLiteral("OtherPanel"), {300, 200}));
    EXPECT_EQ(PanelSizeFile(fileName()).restore(kPanel, kScreen, kDefault), kDefault);
    EXPECT_EQ(log.messages().size(), 2u) << log.dump();
    for (const LogCapture::Message& message : log.messages())
        EXPECT_EQ(message.type, QtInfoMsg) << log.dump();
}

// Sizes no window can have, or that do not fit the screen, give the default, with a warning.
TEST_F(PanelSizeFileTest, AbsurdSizesGiveTheDefault) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fileName()).absolutePath()));
    const QByteArray cases[] = {
        "width=-760\nheight=540\n",
        "width=760\nheight=0\n",
        "width=0\nheight=0\n",
        "width=1281\nheight=540\n",
        "width=760\nheight=801\n",
        "width=99999999999\nheight=540\n",
        "width=760\n",
        "width=wide\nheight=540\n",
        "width=7.5e2\nheight=540\n",
        "width=159\nheight=540\n",
        "width=760\nheight=119\n",
        "width=\nheight=540\n",
        "width=@Size(1 2)\nheight=540\n",
    };
    for (const QByteArray& body : cases) {
        writeText(fileName(), "[HoldersPanel]\n" + body);
        LogCapture log;
        EXPECT_EQ(PanelSizeFile(fileName()).restore(kPanel, kScreen, kDefault), kDefault)
            << body.constData();
        EXPECT_TRUE(log.hasWarning(u"tamso.data", u"no usable size")) << body.constData();
    }
    // The edges themselves are sizes a window can have.
    writeText(fileName(), "[HoldersPanel]\nwidth=1280\nheight=800\n");
    EXPECT_EQ(PanelSizeFile(fileName()).restore(kPanel, kScreen, kDefault), QSize(1280, 800));
    writeText(fileName(), "[HoldersPanel]\nwidth=160\nheight=120\n");
    EXPECT_EQ(PanelSizeFile(fileName()).restore(kPanel, kScreen, kDefault), QSize(160, 120));
    // Without a known screen only the lower bound holds.
    writeText(fileName(), "[HoldersPanel]\nwidth=3000\nheight=2000\n");
    EXPECT_EQ(PanelSizeFile(fileName()).restore(kPanel, QSize(), kDefault), QSize(3000, 2000));
}

// A damaged file gives the default, logged, and the next store writes a good file.
TEST_F(PanelSizeFileTest, DamagedFileGivesTheDefaultAndIsReplacedOnStore) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fileName()).absolutePath()));
    const QByteArray damaged[] = {
        QByteArray("[HoldersPanel\nwidth=900\nheight=610\n"),
        QByteArray("\x00\xff\xfe[HoldersPanel]\x00width\x01=9\n", 24),
        QByteArray("[HoldersPanel]\nwidth=\"900\nheight=610\n"),
    };
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        writeText(fileName(), bytes);
        {
            LogCapture log;
            EXPECT_EQ(PanelSizeFile(fileName()).restore(kPanel, kScreen, kDefault), kDefault);
            EXPECT_FALSE(log.messages().empty());
        }
        LogCapture log;
        EXPECT_TRUE(PanelSizeFile(fileName()).store(kPanel, {900, 610})) << log.dump();
        EXPECT_EQ(PanelSizeFile(fileName()).restore(kPanel, kScreen, kDefault), QSize(900, 610));
    }
}

TEST_F(PanelSizeFileTest, UnwritableFolderIsReportedNotThrown) {
    // A file where the folder should be: nothing can be written there.
    writeText(dir.filePath(QStringLiteral("Setting")), "not a folder");
    LogCapture log;
    EXPECT_FALSE(PanelSizeFile(fileName()).store(kPanel, {900, 610}));
    EXPECT_TRUE(log.hasWarning(u"tamso.data", u"panel size not kept"));
    EXPECT_EQ(PanelSizeFile(fileName()).restore(kPanel, kScreen, kDefault), kDefault);
}
