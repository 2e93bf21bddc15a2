#include "contentstore.h"
#include "httpdate.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tamso::service::ContentStore;

namespace {

void write(const QString& root, const QString& file, const QByteArray& bytes) {
    const QString path = QDir(root).filePath(file);
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

} // namespace

TEST(ContentStore, ReadsTheListedFilesOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    const QString hash = QString(64, QLatin1Char('b'));
    write(root, QStringLiteral("login.html"), "<html>login</html>");
    write(root, QStringLiteral("moneyflow/gg10.xml"), "<x/>");
    write(root, QStringLiteral("help/main.png"), "png");
    write(root, QStringLiteral("help/Main.png"), "upper case");
    write(root, QStringLiteral("help/notes.txt"), "text");
    write(root, QStringLiteral("update/files/") + hash, "file");
    write(root, QStringLiteral("update/files/") + hash.toUpper(), "upper case");
    write(root, QStringLiteral("update/files/short"), "short");
    write(root, QStringLiteral("other.html"), "other");
    QDir(root).mkpath(QStringLiteral("moneyflow/gg0.xml")); // a folder where a file belongs

    const ContentStore store = ContentStore::load(root);
    EXPECT_EQ(store.size(), 4u);
    ASSERT_NE(store.find("login.html"), nullptr);
    EXPECT_EQ(store.find("login.html")->bytes, "<html>login</html>");
    EXPECT_EQ(store.find("login.html")->contentType, "text/html; charset=utf-8");
    ASSERT_NE(store.find("moneyflow/gg10.xml"), nullptr);
    EXPECT_EQ(store.find("moneyflow/gg10.xml")->contentType, "text/xml; charset=GBK");
    ASSERT_NE(store.find("help/main.png"), nullptr);
    EXPECT_EQ(store.find("help/main.png")->contentType, "image/png");
    ASSERT_NE(store.find("update/files/" + hash.toStdString()), nullptr);
    EXPECT_EQ(store.find("update/files/" + hash.toStdString())->contentType,
              "application/octet-stream");
    for (const char* absent : {"moneyflow/gg0.xml", "help/Main.png", "help/notes.txt", "other.html",
                               "update/files/short", "help/index.html"})
        EXPECT_EQ(store.find(absent), nullptr) << absent;
}

TEST(ContentStore, TagsEachFileWithItsHashAndTime) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    write(dir.path(), QStringLiteral("login.html"), "abc");
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    QFile file(QDir(dir.path()).filePath(QStringLiteral("login.html")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    file.close();

    const ContentStore store = ContentStore::load(dir.path());
    const auto* entry = store.find("login.html");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->etag, "\"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"");
    EXPECT_EQ(entry->modified, 1700000000);
    EXPECT_EQ(entry->lastModified, tamso::service::formatHttpDate(1700000000));
}

TEST(ContentStore, RefusesAMissingFolder) {
    QTemporaryDir dir;
    EXPECT_THROW(ContentStore::load(QDir(dir.path()).filePath(QStringLiteral("absent"))),
                 std::runtime_error);
    write(dir.path(), QStringLiteral("plain"), "a file");
    EXPECT_THROW(ContentStore::load(QDir(dir.path()).filePath(QStringLiteral("plain"))),
                 std::runtime_error);
}
