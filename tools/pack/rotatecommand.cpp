/*
 * Builds and publishes the signed list of release keys. runRotate reads the release public keys,
 * the root secret key and, when given, a new root secret key. It computes both expiry times from
 * the current UTC time. publishKeyList then writes the list into the "update" folder under the
 * first positional argument, and a one-line summary goes to standard output.
 */
#include "arguments.h"
#include "command.h"
#include "keyfiles.h"
#include "keylistpublisher.h"
#include "output.h"
#include "passphrase.h"

#include "update/utctime.h"

#include <QDir>

#include <optional>

namespace tamso {

namespace {

constexpr int kDefaultReleaseKeyDays = 365;

} // namespace

// Publishes the channel's release keys, signed by the root key, and optionally moves the channel
// to a new root key.
int runRotate(const QStringList& arguments) {
    const Arguments parsed = parseArguments(
        arguments,
        {QStringLiteral("release"), QStringLiteral("expires"), QStringLiteral("keys-expires"),
         QStringLiteral("new-root"), QStringLiteral("passphrase-file")},
        {}, 2, 2);
    // --release is required.
    if (!parsed.has(QStringLiteral("release")))
        throw UsageError("--release needs the public key file(s) of the release key(s)");
    bool ok = true;
    // Defaults to 365 days; a non-number or a value outside 1 to 3660 is a usage error.
    const int days =
        parsed.value(QStringLiteral("expires"), QString::number(kDefaultReleaseKeyDays)).toInt(&ok);
    if (!ok || days < 1 || days > 3660)
        throw UsageError("--expires needs a number of days from 1 to 3660");
    // ok is reused here, which is sound because the previous check already threw when it was
    // false.
    const int listDays =
        parsed.value(QStringLiteral("keys-expires"), QString::number(kDefaultKeyListDays))
            .toInt(&ok);
    if (!ok || listDays < 1 || listDays > 3660)
        throw UsageError("--keys-expires needs a number of days from 1 to 3660");
    std::vector<QByteArray> releaseKeys;
    // --release is split at commas with empty entries skipped, so "a.pub,,b.pub" reads two files.
    for (const QString& file :
         parsed.value(QStringLiteral("release"), QString()).split(u',', Qt::SkipEmptyParts))
        releaseKeys.push_back(readPublicKeyFile(file));

    const PassphraseSource passphrases(parsed);
    // positional[1] names the root secret key. With --passphrase-file, the same passphrase unlocks
    // both this key and the new root.
    const SecretKey rootSecret = readSecretKeyFile(parsed.positional[1], passphrases);
    SecretKey newRootSecret;
    std::optional<QByteArray> newRoot;
    if (parsed.has(QStringLiteral("new-root"))) {
        newRootSecret =
            readSecretKeyFile(parsed.value(QStringLiteral("new-root"), QString()), passphrases);
        newRoot = newRootSecret.bytes();
    }
    // Both expiry times count from the same instant.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime expires = now.addDays(days);
    const QDateTime listExpires = now.addDays(listDays);
    const ReleaseKeyList list =
        publishKeyList(QDir(parsed.positional[0]).filePath(QStringLiteral("update")),
                       rootSecret.bytes(), releaseKeys, expires, listExpires, newRoot);
    writeStdout("keys version " + QByteArray::number(list.version) + ", " +
                QByteArray::number(qsizetype(list.keys.size())) + " release key(s) until " +
                formatUtcTime(expires).toUtf8() + ", the list until " +
                formatUtcTime(listExpires).toUtf8() + (newRoot ? ", new root\n" : "\n"));
    return 0;
}

} // namespace tamso
