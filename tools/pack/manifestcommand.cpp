/*
 * Signs and publishes the update channel's manifest. The first positional argument goes to
 * publishChannel and the second names the release secret key file. Options are checked before the
 * key is read, so a bad option never prompts for a passphrase. The command then reports the
 * published manifest's version, file count and expiry.
 */
#include "arguments.h"
#include "channelpublisher.h"
#include "command.h"
#include "keyfiles.h"
#include "output.h"
#include "passphrase.h"

#include "update/utctime.h"

namespace tamso {

namespace {

// Long enough to publish monthly; short enough that a frozen channel is noticed.
constexpr int kDefaultManifestDays = 30;

} // namespace

int runManifest(const QStringList& arguments) {
    const Arguments parsed = parseArguments(
        arguments,
        {QStringLiteral("version"), QStringLiteral("expires"), QStringLiteral("passphrase-file")},
        {}, 2, 2);
    // Left empty when --version is not given, and passed to publishChannel that way.
    std::optional<qint64> version;
    if (parsed.has(QStringLiteral("version"))) {
        bool ok = false;
        version = parsed.value(QStringLiteral("version"), QString()).toLongLong(&ok);
        // toLongLong fails on non-numbers and on values outside qint64; zero is accepted.
        if (!ok || *version < 0)
            throw UsageError("--version needs a non-negative integer");
    }
    bool ok = false;
    // A missing --expires takes the default as text, so it passes through the same parsing and
    // range check.
    const int days =
        parsed.value(QStringLiteral("expires"), QString::number(kDefaultManifestDays)).toInt(&ok);
    // "0" or "400" is rejected; 30 gives an expiry 30 days after the current UTC time.
    if (!ok || days < 1 || days > 366)
        throw UsageError("--expires needs a number of days from 1 to 366");
    const SecretKey releaseKey = readSecretKeyFile(parsed.positional[1], PassphraseSource(parsed));
    const UpdateManifest manifest =
        publishChannel(parsed.positional[0], releaseKey.bytes(), version,
                       QDateTime::currentDateTimeUtc().addDays(days));
    // The values reported come from the returned manifest, not from the options.
    writeStdout("version " + QByteArray::number(manifest.version) + ", " +
                QByteArray::number(static_cast<qsizetype>(manifest.files.size())) +
                " files, expires " + formatUtcTime(manifest.expires).toUtf8() + "\n");
    return 0;
}

} // namespace tamso
