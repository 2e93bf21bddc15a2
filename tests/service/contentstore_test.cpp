/*
 * Tests ContentStore::load, which reads a content folder into entries looked up by relative path
 * through find; each entry holds an open file, a content type, a cache-control value, an ETag and
 * the modification time. The helpers write files either directly or by renaming a new file over
 * the old one, as a publisher does. bytesOf reads an entry's descriptor to see what an answer
 * would send. Several tests give load a callback that it calls with the relative name of each file
 * it reads, and use it to change the folder in the middle of a load.
 */
#include "contentstore.h"
#include "httpdate.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using tamso::service::ContentEntry;
using tamso::service::ContentStore;

namespace {

// Creates any missing parent folders first. ASSERT_ in a void helper returns only from the helper,
// so the caller goes on after a failed write.
void write(const QString& root, const QString& file, const QByteArray& bytes) {
    const QString path = QDir(root).filePath(file);
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

// What the open file of an entry holds, read from it as an answer sends it.
std::string bytesOf(const ContentEntry* entry) {
    // A missing entry or an entry without a file gives "(none)", so a comparison fails with a
    // readable value instead of dereferencing null.
    if (!entry || !entry->file)
        return "(none)";
    // The buffer is sized from the file. pread reads from offset 0 without using or moving the
    // descriptor's position, and a short read gives "(unreadable)".
    std::string bytes(entry->file->size(), '\0');
    const ssize_t count = ::pread(entry->file->descriptor(), bytes.data(), bytes.size(), 0);
    return count == static_cast<ssize_t>(bytes.size()) ? bytes : "(unreadable)";
}

// Gives 64 lower-case hex characters, which is how content-addressed update files are named; the
// upper-case form is used below as a name the store must skip.
QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Replaces a file the way a publisher does: written beside it, then renamed over it.
void replace(const QString& root, const QString& file, const QByteArray& bytes) {
    // POSIX rename replaces the name in one step, so a reader never sees a half-written file, and
    // a descriptor already open on the old file keeps its old bytes.
    const QString path = QDir(root).filePath(file);
    write(root, file + QStringLiteral(".new"), bytes);
    ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                       QFile::encodeName(path).constData()),
              0);
}

} // namespace

TEST(ContentStore, ReadsTheListedFilesOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    // The SHA-256 of "file" names the only update file whose name matches its bytes.
    const QString hash = sha256Hex("file");
    write(root, QStringLiteral("login.html"), "<html>login</html>");
    write(root, QStringLiteral("moneyflow/gg10.xml"), "<x/>");
    write(root, QStringLiteral("help/main.png"), "png");
    write(root, QStringLiteral("help/Main.png"), "upper case");
    write(root, QStringLiteral("help/notes.txt"), "text");
    write(root, QStringLiteral("update/files/") + hash, "file");
    write(root, QStringLiteral("update/files/") + hash.toUpper(), "upper case");
    write(root, QStringLiteral("update/files/short"), "short");
    // Named as content-addressed, but not after its bytes: a copy cut short, for instance.
    write(root, QStringLiteral("update/files/") + sha256Hex("whole file"), "whole");
    write(root, QStringLiteral("other.html"), "other");
    // A folder under a listed name must be skipped rather than opened as a document.
    QDir(root).mkpath(QStringLiteral("moneyflow/gg0.xml")); // a folder where a file belongs
    // A pipe where a file belongs: opening it would wait for a writer.
    ASSERT_EQ(
        ::mkfifo(
            QFile::encodeName(QDir(root).filePath(QStringLiteral("moneyflow/gg1.xml"))).constData(),
            0600),
        0);

    const ContentStore store = ContentStore::load(root);
    // Only four of the written paths qualify: login.html, moneyflow/gg10.xml, help/main.png and
    // the update file named by its own hash.
    EXPECT_EQ(store.size(), 4u);
    ASSERT_NE(store.find("login.html"), nullptr);
    EXPECT_EQ(bytesOf(store.find("login.html")), "<html>login</html>");
    EXPECT_EQ(store.find("login.html")->contentType, "text/html; charset=utf-8");
    ASSERT_NE(store.find("moneyflow/gg10.xml"), nullptr);
    EXPECT_EQ(store.find("moneyflow/gg10.xml")->contentType, "text/xml; charset=GBK");
    ASSERT_NE(store.find("help/main.png"), nullptr);
    EXPECT_EQ(store.find("help/main.png")->contentType, "image/png");
    ASSERT_NE(store.find("update/files/" + hash.toStdString()), nullptr);
    EXPECT_EQ(store.find("update/files/" + hash.toStdString())->contentType,
              "application/octet-stream");
    // Only the content-addressed file gets a long-lived, immutable cache rule; the ordinary page
    // below gets an empty one.
    EXPECT_EQ(store.find("update/files/" + hash.toStdString())->cacheControl,
              "public, max-age=31536000, immutable");
    EXPECT_EQ(store.find("login.html")->cacheControl, "");
    const std::string cutShort = "update/files/" + sha256Hex("whole file").toStdString();
    // These cover the folder and the pipe at listed names, the upper-case name, an unlisted
    // extension, an unlisted page, a short update name, a page that was never written, and the
    // file whose bytes do not match its hash.
    for (const std::string& absent :
         {std::string("moneyflow/gg0.xml"), std::string("moneyflow/gg1.xml"),
          std::string("help/Main.png"), std::string("help/notes.txt"), std::string("other.html"),
          std::string("update/files/short"), std::string("help/index.html"), cutShort})
        EXPECT_EQ(store.find(absent), nullptr) << absent;
}

TEST(ContentStore, TagsEachFileWithItsVersionAndTime) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    write(dir.path(), QStringLiteral("login.html"), "abc");
    const QByteArray updateFile("an update file\n");
    const std::string hash = sha256Hex(updateFile).toStdString();
    write(dir.path(), QStringLiteral("update/files/") + QString::fromStdString(hash), updateFile);
    // A fixed modification time is set on login.html so the entry's time fields can be compared
    // exactly.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    QFile file(QDir(dir.path()).filePath(QStringLiteral("login.html")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    file.close();

    const ContentStore store = ContentStore::load(dir.path());
    const auto* entry = store.find("login.html");
    ASSERT_NE(entry, nullptr);
    // modified holds seconds since the epoch, and lastModified holds the same instant as
    // formatHttpDate renders it for the Last-Modified header.
    EXPECT_EQ(entry->modified, 1700000000);
    EXPECT_EQ(entry->lastModified, tamso::service::formatHttpDate(1700000000));
    ASSERT_NE(store.find("update/files/" + hash), nullptr);
    // A content-addressed file is tagged with its hash.
    EXPECT_EQ(store.find("update/files/" + hash)->etag, '"' + hash + '"');

    // Another file under the same name, even of the same size and time, gets another tag; the
    // same file keeps its tag.
    const std::string before = entry->etag;
    // An ordinary file's tag must be a non-empty quoted string, at least one character between the
    // quotes.
    EXPECT_TRUE(before.size() > 2 && before.front() == '"' && before.back() == '"') << before;
    // Loading the unchanged folder again must give the same tag.
    EXPECT_EQ(ContentStore::load(dir.path()).find("login.html")->etag, before);
    // The new contents have the same length of three bytes, and the time is set back below, so the
    // tag must rest on more than size and modification time.
    replace(dir.path(), QStringLiteral("login.html"), "xyz");
    QFile replaced(QDir(dir.path()).filePath(QStringLiteral("login.html")));
    ASSERT_TRUE(replaced.open(QIODevice::ReadWrite));
    ASSERT_TRUE(replaced.setFileTime(time, QFileDevice::FileModificationTime));
    replaced.close();
    const ContentStore again = ContentStore::load(dir.path());
    ASSERT_NE(again.find("login.html"), nullptr);
    EXPECT_NE(again.find("login.html")->etag, before);
}

// load throws both for a path that does not exist and for a path that is a regular file.
TEST(ContentStore, RefusesAMissingFolder) {
    QTemporaryDir dir;
    EXPECT_THROW(ContentStore::load(QDir(dir.path()).filePath(QStringLiteral("absent"))),
                 std::runtime_error);
    write(dir.path(), QStringLiteral("plain"), "a file");
    EXPECT_THROW(ContentStore::load(QDir(dir.path()).filePath(QStringLiteral("plain"))),
                 std::runtime_error);
}

TEST(ContentStore, TakesTheManifestAndItsSignatureFromOnePublication) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    write(dir.path(), QStringLiteral("update/manifest.json"), "manifest 1");
    write(dir.path(), QStringLiteral("update/manifest.sig"), "signature 1");
    // The next publication lands after the manifest was read and before its signature is.
    bool published = false;
    // On the first read of the manifest, both files of the pair are replaced before the signature
    // is read.
    const ContentStore store = ContentStore::load(dir.path(), [&](std::string_view file) {
        if (file == "update/manifest.json" && !published) {
            published = true;
            replace(dir.path(), QStringLiteral("update/manifest.json"), "manifest 2");
            replace(dir.path(), QStringLiteral("update/manifest.sig"), "signature 2");
        }
    });
    ASSERT_TRUE(published);
    ASSERT_NE(store.find("update/manifest.json"), nullptr);
    ASSERT_NE(store.find("update/manifest.sig"), nullptr);
    // Both entries hold the second publication, so load never pairs the first manifest with the
    // second signature.
    EXPECT_EQ(bytesOf(store.find("update/manifest.json")), "manifest 2");
    EXPECT_EQ(bytesOf(store.find("update/manifest.sig")), "signature 2");
    // Both halves of the pair must be asked for again by caches on every use.
    EXPECT_EQ(store.find("update/manifest.json")->cacheControl, "no-cache");
    EXPECT_EQ(store.find("update/manifest.sig")->cacheControl, "no-cache");
}

TEST(ContentStore, ReadsAgainWhenFilesAppearWhileItReads) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string first = "update/files/" + sha256Hex("first file").toStdString();
    const QString second = QStringLiteral("update/files/") + sha256Hex("second file");
    write(dir.path(), QString::fromStdString(first), "first file");
    // The second file arrives after the folder was listed.
    int reads = 0;
    const ContentStore store = ContentStore::load(dir.path(), [&](std::string_view file) {
        if (file == first && ++reads == 1)
            write(dir.path(), second, "second file");
    });
    // Two reads show that load saw the new file and read the folder again, and both files end up
    // in the store.
    EXPECT_EQ(reads, 2);
    EXPECT_NE(store.find(first), nullptr);
    EXPECT_NE(store.find(second.toStdString()), nullptr);
}

TEST(ContentStore, RefusesAFolderThatNeverSettlesOrHoldsHalfAPair) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    write(dir.path(), QStringLiteral("login.html"), "login");
    // Every read of login.html replaces it with new contents, so the folder never holds still
    // while load reads it.
    int change = 0;
    EXPECT_THROW(ContentStore::load(dir.path(),
                                    [&](std::string_view file) {
                                        if (file == "login.html")
                                            replace(dir.path(), QStringLiteral("login.html"),
                                                    QByteArray::number(++change));
                                    }),
                 std::runtime_error);
    // More than one change shows that load tried again at least once before it gave up with
    // runtime_error.
    EXPECT_GT(change, 1);

    // A folder holding only one half of the manifest and signature pair must be refused.
    for (const QString& half :
         {QStringLiteral("update/manifest.json"), QStringLiteral("update/manifest.sig")}) {
        QTemporaryDir other;
        ASSERT_TRUE(other.isValid());
        write(other.path(), half, "half of a pair");
        EXPECT_THROW(ContentStore::load(other.path()), std::runtime_error) << half.toStdString();
    }
}
