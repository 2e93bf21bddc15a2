// Runs the built tamso-pack's signing and publishing commands, and applies what they publish
// with the client's and the updater's own code.
#include "packprocess.h"
#include "platform/filefixtures.h"
#include "update/programupdate.h"
#include "update/signature.h"
#include "update/trustedkeys.h"
#include "update/updatefetcher.h"
#include "update/updatemanifest.h"
#include "update/updaterun.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamso;
using tamso::test::fileBytes;
using tamso::test::putFile;

namespace {

// Serves a channel folder as published (update/manifest.json, manifest.sig, files/<sha256>).
class PublishedFolderFetcher : public UpdateFetcher {
public:
    explicit PublishedFolderFetcher(const QString& updateDir)
        : m_dir(updateDir) {}

    FetchResult fetch(const QString& relativeUrl, QIODevice& sink, const FetchProgress&,
                      const std::atomic_bool&) override {
        QString fileName;
        if (relativeUrl.isEmpty())
            fileName = m_dir.filePath(QStringLiteral("manifest.json"));
        else if (relativeUrl == QLatin1String(kManifestSignatureUrl))
            fileName = m_dir.filePath(QStringLiteral("manifest.sig"));
        else if (relativeUrl.startsWith(QStringLiteral("upd/")))
            fileName = m_dir.filePath(QStringLiteral("files/") + relativeUrl.mid(4));
        QFile file(fileName);
        if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
            return FetchResult::failed(QStringLiteral("not published: ") + relativeUrl);
        const QByteArray body = file.readAll();
        return sink.write(body) == body.size() ? FetchResult::ok()
                                               : FetchResult::failed(QStringLiteral("refused"));
    }

private:
    QDir m_dir;
};

class UpdatePackCli : public ::testing::Test {
protected:
    void SetUp() override {
        const PackRun keys = pack({QStringLiteral("keygen"), m_secret, m_public});
        ASSERT_EQ(keys.exitCode, 0) << keys.err.toStdString();
    }

    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    QTemporaryDir m_dir;
    const QString m_secret = path(QStringLiteral("publisher.key"));
    const QString m_public = path(QStringLiteral("publisher.pub"));
};

TEST_F(UpdatePackCli, KeygenWritesAMatchingPairAndNeverOverwritesAKey) {
    const auto secret = parseSecretKey(fileBytes(m_secret));
    const auto publicKey = parsePublicKey(fileBytes(m_public));
    ASSERT_TRUE(secret && publicKey);
    EXPECT_EQ(publicKeyOf(*secret), *publicKey);
    EXPECT_EQ(QFileInfo(m_secret).permissions() & 0x7077,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        << "the secret key is for its owner only";

    const QByteArray before = fileBytes(m_secret);
    EXPECT_EQ(
        pack({QStringLiteral("keygen"), m_secret, path(QStringLiteral("other.pub"))}).exitCode, 1);
    EXPECT_EQ(fileBytes(m_secret), before);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("other.pub"))));
    EXPECT_EQ(pack({QStringLiteral("keygen"), path(QStringLiteral("only-one"))}).exitCode, 2);
}

TEST_F(UpdatePackCli, SignAndVerifyAgreeOnExactlyTheSignedBytes) {
    const QString file = path(QStringLiteral("tamso.upd"));
    putFile(file, "program bytes");
    ASSERT_EQ(pack({QStringLiteral("sign"), m_secret, file}).exitCode, 0);
    EXPECT_TRUE(parseSignature(fileBytes(file + QStringLiteral(".sig"))).has_value());
    const QString otherSecret = path(QStringLiteral("other.key"));
    const QString otherPublic = path(QStringLiteral("other.pub"));
    ASSERT_EQ(pack({QStringLiteral("keygen"), otherSecret, otherPublic}).exitCode, 0);

    EXPECT_EQ(pack({QStringLiteral("verify"), m_public, file}).exitCode, 0);
    EXPECT_EQ(pack({QStringLiteral("verify"), otherPublic, file}).exitCode, 1);
    EXPECT_EQ(pack({QStringLiteral("verify"), m_secret, file}).exitCode, 1)
        << "a secret key file is no public key";
    EXPECT_EQ(pack({QStringLiteral("verify"), m_public}).exitCode, 2);
    EXPECT_EQ(pack({QStringLiteral("sign"), m_secret}).exitCode, 2);
    EXPECT_EQ(pack({QStringLiteral("sign"), m_public, file}).exitCode, 1)
        << "a public key cannot sign";
    putFile(file, "program bytes, changed");
    EXPECT_EQ(pack({QStringLiteral("verify"), m_public, file}).exitCode, 1);
    QFile::remove(file + QStringLiteral(".sig"));
    EXPECT_EQ(pack({QStringLiteral("verify"), m_public, file}).exitCode, 1);
}

TEST_F(UpdatePackCli, TheClientInstallsAProgramSignedByTheTool) {
    const QString programDir = path(QStringLiteral("program"));
    const QString target = QDir(programDir).filePath(QStringLiteral("Download"));
    const QString update = QDir(programDir).filePath(QStringLiteral("Setting/Download.upd"));
    putFile(target, "updater 1");
    putFile(update, "updater 2");
    putFile(trustedKeyFile(programDir), fileBytes(m_public));
    ASSERT_EQ(pack({QStringLiteral("sign"), m_secret, update}).exitCode, 0);
    const TrustedKeys keys = TrustedKeys::load(QString(), trustedKeyFile(programDir));
    EXPECT_EQ(installProgramUpdate(target, QString(), keys), ProgramUpdateResult::Installed);
    EXPECT_EQ(fileBytes(target), "updater 2");
}

TEST_F(UpdatePackCli, PublishesAChannelTheUpdaterApplies) {
    const QString channel = path(QStringLiteral("channel"));
    const QString source = QDir(channel).filePath(QStringLiteral("source"));
    putFile(source + QStringLiteral("/Data/smphb.mem"), "ranking table");
    putFile(source + QStringLiteral("/Data/code.dat"), "codes");
    putFile(source + QStringLiteral("/Setting/tamso.upd"), "program 2");
    ASSERT_EQ(
        pack({QStringLiteral("sign"), m_secret, source + QStringLiteral("/Setting/tamso.upd")})
            .exitCode,
        0);
    const PackRun published = pack({QStringLiteral("manifest"), channel, m_secret});
    ASSERT_EQ(published.exitCode, 0) << published.err.toStdString();

    const QString updateDir = QDir(channel).filePath(QStringLiteral("update"));
    const QByteArray manifestBytes = fileBytes(updateDir + QStringLiteral("/manifest.json"));
    const ManifestParseResult parsed = parseManifest(manifestBytes);
    ASSERT_TRUE(parsed.manifest) << parsed.error.toStdString();
    EXPECT_EQ(parsed.manifest->version, 1);
    ASSERT_EQ(parsed.manifest->files.size(), 4u);
    for (const ManifestEntry& entry : parsed.manifest->files)
        EXPECT_EQ(fileBytes(updateDir + QStringLiteral("/files/") + entry.sha256),
                  fileBytes(QDir(source).filePath(entry.path)))
            << entry.path.toStdString();
    TrustedKeys keys;
    keys.add(*parsePublicKey(fileBytes(m_public)));
    EXPECT_TRUE(verifyDetached(
        manifestBytes, *parseSignature(fileBytes(updateDir + QStringLiteral("/manifest.sig"))),
        keys));

    const QString programDir = path(QStringLiteral("program"));
    putFile(programDir + QStringLiteral("/Data/smphb.mem"), "old ranking");
    PublishedFolderFetcher fetcher(updateDir);
    std::atomic_bool cancel{false};
    const UpdateOutcome outcome = runUpdate(programDir, keys, fetcher, cancel);
    ASSERT_EQ(outcome.status, UpdateStatus::Updated) << outcome.detail.toStdString();
    for (const ManifestEntry& entry : parsed.manifest->files)
        EXPECT_EQ(fileBytes(QDir(programDir).filePath(entry.path)),
                  fileBytes(QDir(source).filePath(entry.path)));

    // The next publication counts on; an explicit lower version is refused.
    EXPECT_EQ(pack({QStringLiteral("manifest"), channel, m_secret}).out, "version 2, 4 files\n");
    const PackRun lower = pack({QStringLiteral("manifest"), channel, m_secret,
                                QStringLiteral("--version"), QStringLiteral("1")});
    EXPECT_EQ(lower.exitCode, 1);
    EXPECT_EQ(pack({QStringLiteral("manifest"), channel, m_secret, QStringLiteral("--version=x")})
                  .exitCode,
              2);
    EXPECT_EQ(
        parseManifest(fileBytes(updateDir + QStringLiteral("/manifest.json"))).manifest->version,
        2);
}

TEST_F(UpdatePackCli, TheDemoPublishesItsDataFilesAsASignedChannel) {
    const QString data = path(QStringLiteral("demo"));
    const QString content = path(QStringLiteral("content"));
    const QStringList demo = {QStringLiteral("demo"),         data,
                              QStringLiteral("--funds"),      QStringLiteral("5"),
                              QStringLiteral("--stocks"),     QStringLiteral("40"),
                              QStringLiteral("--service"),    content,
                              QStringLiteral("--update-key"), m_secret};
    const PackRun run = pack(demo);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QString updateDir = QDir(content).filePath(QStringLiteral("update"));
    const QByteArray manifestBytes = fileBytes(updateDir + QStringLiteral("/manifest.json"));
    const ManifestParseResult parsed = parseManifest(manifestBytes);
    ASSERT_TRUE(parsed.manifest) << parsed.error.toStdString();
    QStringList published;
    for (const ManifestEntry& entry : parsed.manifest->files)
        published << entry.path;
    QStringList written;
    for (const QString& name : QDir(data).entryList(QDir::Files))
        written << QStringLiteral("Data/") + name;
    published.sort();
    EXPECT_EQ(published, written) << "every demo data file, and only those";
    EXPECT_EQ(written.size(), 11);

    const QString programDir = path(QStringLiteral("program"));
    putFile(programDir + QStringLiteral("/Setting/update.pub"), fileBytes(m_public));
    PublishedFolderFetcher fetcher(updateDir);
    std::atomic_bool cancel{false};
    const UpdateOutcome outcome = runUpdate(
        programDir, TrustedKeys::load(QString(), trustedKeyFile(programDir)), fetcher, cancel);
    ASSERT_EQ(outcome.status, UpdateStatus::Updated) << outcome.detail.toStdString();
    for (const QString& file : written)
        EXPECT_EQ(fileBytes(QDir(programDir).filePath(file)),
                  fileBytes(QDir(data).filePath(file.mid(5))))
            << file.toStdString();

    // Each run publishes one version more.
    ASSERT_EQ(pack(demo).exitCode, 0);
    EXPECT_EQ(
        parseManifest(fileBytes(updateDir + QStringLiteral("/manifest.json"))).manifest->version,
        parsed.manifest->version + 1);
}

TEST_F(UpdatePackCli, TheDemoChecksItsUpdateKeyBeforeWritingAnything) {
    const QString data = path(QStringLiteral("demo"));
    EXPECT_EQ(
        pack({QStringLiteral("demo"), data, QStringLiteral("--update-key"), m_secret}).exitCode, 2)
        << "--update-key needs --service";
    EXPECT_EQ(pack({QStringLiteral("demo"), data, QStringLiteral("--service"),
                    path(QStringLiteral("content")), QStringLiteral("--update-key"), m_public})
                  .exitCode,
              1)
        << "a public key is no secret key";
    EXPECT_FALSE(QFileInfo::exists(data));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("content"))));
}

TEST_F(UpdatePackCli, RefusesASourceTheChannelCannotCarry) {
    const QString channel = path(QStringLiteral("channel"));
    const QString source = QDir(channel).filePath(QStringLiteral("source"));
    const struct {
        const char* what;
        const char* file;
    } cases[] = {
        {"subfolder of Data", "Data/sub/x.mem"},
        {"other folder", "Other/x.mem"},
        {"file at the top", "tamsolet"},
        {"other Setting file", "Setting/update.pub"},
        {"hidden data file", "Data/.x"},
        {"program file without signature", "Setting/Download.upd"},
        {"signature without program file", "Setting/tamso.upd.sig"},
        // Item 16: names every Windows client would fail on.
        {"name differing only in case", "Data/OK.mem"},
        {"device name", "Data/CON"},
        {"device name with an extension", "Data/nul.dat"},
        {"numbered device name", "Data/com1.mem"},
        {"trailing dot", "Data/code."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(channel).removeRecursively();
        putFile(source + QStringLiteral("/Data/ok.mem"), "fine");
        putFile(QDir(source).filePath(QString::fromUtf8(c.file)), "x");
        const PackRun run = pack({QStringLiteral("manifest"), channel, m_secret});
        EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
        EXPECT_FALSE(run.err.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(QDir(channel).filePath(QStringLiteral("update"))))
            << "nothing is published";
    }
    // A program file signed by another key than the publishing one.
    QDir(channel).removeRecursively();
    const QString program = source + QStringLiteral("/Setting/Download.upd");
    putFile(program, "updater 2");
    ASSERT_EQ(pack({QStringLiteral("keygen"), path(QStringLiteral("x.key")),
                    path(QStringLiteral("x.pub"))})
                  .exitCode,
              0);
    ASSERT_EQ(pack({QStringLiteral("sign"), path(QStringLiteral("x.key")), program}).exitCode, 0);
    EXPECT_EQ(pack({QStringLiteral("manifest"), channel, m_secret}).exitCode, 1);
    EXPECT_EQ(
        pack({QStringLiteral("manifest"), path(QStringLiteral("missing")), m_secret}).exitCode, 1);
}

// Item 16: a version no later publication could follow is refused before anything is written.
TEST_F(UpdatePackCli, RefusesAVersionNoLaterPublicationCouldFollow) {
    const QString channel = path(QStringLiteral("channel"));
    putFile(channel + QStringLiteral("/source/Data/ok.mem"), "fine");
    const QString manifestFile = channel + QStringLiteral("/update/manifest.json");
    const auto publish = [&](const QStringList& extra) {
        return pack(QStringList{QStringLiteral("manifest"), channel, m_secret} + extra);
    };

    for (const char* version : {"9223372036854775807", "9007199254740992"}) {
        const PackRun run = publish({QStringLiteral("--version"), QString::fromLatin1(version)});
        EXPECT_EQ(run.exitCode, 1) << version;
        EXPECT_TRUE(run.err.contains("no room for a later publication")) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(manifestFile)) << version;
    }

    ASSERT_EQ(publish({QStringLiteral("--version"), QStringLiteral("9007199254740990")}).exitCode,
              0);
    EXPECT_EQ(publish({}).out, "version 9007199254740991, 1 files\n");
    const QByteArray highest = fileBytes(manifestFile);
    const PackRun stuck = publish({});
    EXPECT_EQ(stuck.exitCode, 1);
    EXPECT_TRUE(stuck.err.contains("leaves no room")) << stuck.err.toStdString();
    EXPECT_EQ(fileBytes(manifestFile), highest);
}

} // namespace
