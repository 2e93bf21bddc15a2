/*
 * Runs the demo command: it parses and range-checks the options, writes a demo data set into the
 * given folder, adds service content with --service, and with --update-key also publishes a signed
 * update channel built from that data set. Keys are read, and a missing release key is created,
 * before the data set is written. The release key lives beside the root key file and signs the
 * channel manifest, while the root key signs the key list that names it.
 */
#include "arguments.h"
#include "channelpublisher.h"
#include "command.h"
#include "demogenerator.h"
#include "keyfiles.h"
#include "keylistpublisher.h"
#include "output.h"
#include "passphrase.h"
#include "servicecontent.h"

#include "update/signature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>
#include <optional>
#include <stdexcept>

namespace tamso {

namespace {

// Returns fallback when the option is absent; a non-number or a value outside low to high is a
// UsageError, e.g. --funds 0 gives "--funds needs a whole number from 1 to 100000".
qint64 numberOption(const Arguments& arguments, const char* name, qint64 fallback, qint64 low,
                    qint64 high) {
    const QString option = QString::fromLatin1(name);
    if (!arguments.has(option))
        return fallback;
    bool ok = false;
    const qint64 value = arguments.value(option, QString()).toLongLong(&ok);
    if (!ok || value < low || value > high)
        throw UsageError("--" + std::string(name) + " needs a whole number from " +
                         std::to_string(low) + " to " + std::to_string(high));
    return value;
}

// How long the demo's release key and manifest stay valid.
constexpr int kDemoReleaseKeyDays = 365;
constexpr int kDemoManifestDays = 30;

// The demo's release key: "release.key" beside the root key file, sealed with the same
// passphrase, made on the first run.
SecretKey demoReleaseKey(const QString& rootKeyFile, const PassphraseSource& passphrases) {
    // Only the first run writes release.key, and later runs read it with the same passphrases, so
    // the channel keeps being signed by one release key.
    const QString fileName = QFileInfo(rootKeyFile).dir().filePath(QStringLiteral("release.key"));
    if (QFileInfo::exists(fileName))
        return readSecretKeyFile(fileName, passphrases);
    SigningKeyPair pair = generateSigningKeyPair();
    SecretKey key = SecretKey::adopt(pair.secretKey);
    writeSecretKeyFile(fileName, key.bytes(), passphrases.passphraseFor(fileName, true));
    return key;
}

// Publishes the demo data files of dataDir as the signed update channel CONTENT/update, so the
// updater has something to fetch from tamso-service: a fresh keys.json naming the release key,
// signed by the root key, and a manifest signed by the release key. The channel's source is a
// copy laid out as in a program directory (Data/<name>).
void publishDemoChannel(const QString& dataDir, const QString& content, const QByteArray& rootKey,
                        const QByteArray& releaseKey) {
    // The staging folder and its copied files are removed when staging goes out of scope, after
    // publishing has read them.
    QTemporaryDir staging;
    const QString dataSource = QDir(staging.path()).filePath(QStringLiteral("source/Data"));
    if (!staging.isValid() || !QDir().mkpath(dataSource))
        throw std::runtime_error("cannot create a temporary folder for the update channel");
    // Every file writeDemoDataSet produced must exist in dataDir; a missing one stops publishing
    // before anything is written under the update folder.
    for (const QString& name : demoDataFileNames()) {
        const QString from = QDir(dataDir).filePath(name);
        if (!QFile::copy(from, QDir(dataSource).filePath(name)))
            throw std::runtime_error("cannot copy " + from.toStdString() +
                                     " for the update channel");
    }
    const QString updateDir = QDir(content).filePath(QStringLiteral("update"));
    // The key list and the manifest both count their time limits from this single UTC moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    publishKeyList(updateDir, rootKey, {publicKeyOf(releaseKey)}, now.addDays(kDemoReleaseKeyDays),
                   now.addDays(kDefaultKeyListDays), std::nullopt);
    const UpdateManifest manifest =
        publishChannelFrom(QDir(staging.path()).filePath(QStringLiteral("source")), updateDir,
                           releaseKey, std::nullopt, now.addDays(kDemoManifestDays));
    writeStdout("update channel version " + QByteArray::number(manifest.version) + ", " +
                QByteArray::number(qsizetype(manifest.files.size())) + " files\n");
}

} // namespace

int runDemo(const QStringList& arguments) {
    const Arguments parsed =
        parseArguments(arguments,
                       {QStringLiteral("funds"), QStringLiteral("stocks"), QStringLiteral("seed"),
                        QStringLiteral("years"), QStringLiteral("raw"), QStringLiteral("key"),
                        QStringLiteral("service"), QStringLiteral("flow-items"),
                        QStringLiteral("update-key"), QStringLiteral("passphrase-file")},
                       {}, 1, 1);
    DemoOptions options;
    options.funds =
        static_cast<int>(numberOption(parsed, "funds", options.funds, 1, kDemoMaxFunds));
    options.stocks = static_cast<int>(
        numberOption(parsed, "stocks", options.stocks, kDemoMinStocks, kDemoMaxStocks));
    options.years =
        static_cast<int>(numberOption(parsed, "years", options.years, 1, kDemoMaxYears));
    options.rawFolder = parsed.value(QStringLiteral("raw"), QString());
    if (parsed.has(QStringLiteral("raw")) && options.rawFolder.isEmpty())
        throw UsageError("--raw needs a folder");
    // The seed defaults to 1 and is read as a non-negative qint64, so only seeds up to the qint64
    // maximum can be chosen.
    options.seed = static_cast<quint64>(
        numberOption(parsed, "seed", 1, 0, std::numeric_limits<qint64>::max()));
    options.key = keyOption(parsed);
    const int flowItems = static_cast<int>(
        numberOption(parsed, "flow-items", kDefaultMoneyFlowItems, 2, kDemoMaxStocks));
    // Both options only affect service output, so using either one without --service is refused
    // before any work is done.
    if (parsed.has(QStringLiteral("flow-items")) && !parsed.has(QStringLiteral("service")))
        throw UsageError("--flow-items needs --service");
    if (parsed.has(QStringLiteral("update-key")) && !parsed.has(QStringLiteral("service")))
        throw UsageError("--update-key needs --service");
    // Read before anything is written, so a wrong key file leaves no half-made demo behind.
    const PassphraseSource passphrases(parsed);
    const QString rootKeyFile = parsed.value(QStringLiteral("update-key"), QString());
    std::optional<SecretKey> updateKey;
    std::optional<SecretKey> releaseKey;
    // If reading the root key throws, demoReleaseKey is never reached, so no release.key is
    // created.
    if (parsed.has(QStringLiteral("update-key"))) {
        updateKey = readSecretKeyFile(rootKeyFile, passphrases);
        releaseKey = demoReleaseKey(rootKeyFile, passphrases);
    }
    writeDemoDataSet(parsed.positional[0], options);
    // demoStocks draws the same stocks from the same seed as the data set just written, so the
    // service content matches it.
    if (parsed.has(QStringLiteral("service")))
        writeServiceContent(parsed.value(QStringLiteral("service"), QString()), demoStocks(options),
                            options.seed, flowItems);
    // updateKey is set only with --update-key, which requires --service, so the service folder
    // read here is always given; the channel goes into its update subfolder.
    if (updateKey)
        publishDemoChannel(parsed.positional[0], parsed.value(QStringLiteral("service"), QString()),
                           updateKey->bytes(), releaseKey->bytes());
    return 0;
}

} // namespace tamso
