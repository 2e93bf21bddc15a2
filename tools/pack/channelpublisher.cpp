/*
 * Publishes a source folder as a signed update channel. publishChannelFrom first lists and vets
 * the source files. It then checks the expiry, the publishing key, the key list and each program
 * signature, picks the version, and hashes every file into a manifest entry. Only after all of
 * that does it copy each file to files/<sha256>, then write manifest.json and, last, manifest.sig.
 * The helpers share no state: each either returns or throws through fail, so a refusal in any of
 * those steps stops the run before files/ is created.
 */
#include "channelpublisher.h"

#include "command.h"
#include "keylistpublisher.h"

#include "data/atomicfile.h"

#include "data/datafile.h"
#include "data/wholefile.h"
#include "update/programfiles.h"
#include "update/programsignature.h"
#include "update/releasekeys.h"
#include "update/sha256.h"
#include "update/signature.h"
#include "update/signingdomain.h"
#include "update/trustedkeys.h"
#include "update/updatepaths.h"
#include "update/utctime.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <algorithm>
#include <stdexcept>

namespace tamso {

namespace {

// Every file under source as a path relative to it, refusing what the channel cannot carry.
QStringList sourcePaths(const QString& source) {
    if (!QFileInfo(source).isDir())
        fail(QStringLiteral("\"%1\" is not a folder").arg(source));
    // An absolute root makes relativeFilePath give paths such as "Data/x.dat", whatever form
    // source was given in.
    const QDir root(QFileInfo(source).absoluteFilePath());
    QStringList paths;
    // Hidden and system entries are listed too, so no file under source escapes the check below.
    QDirIterator it(root.path(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString path = root.relativeFilePath(info.absoluteFilePath());
        // Only the Data and Setting folders themselves are passed over. Any other folder is not a
        // file and fails below, as does each file that classifyUpdatePath refuses.
        if (info.isDir() && (path == u"Data" || path == u"Setting"))
            continue;
        if (!info.isFile() || classifyUpdatePath(path) == UpdatePathKind::Refused)
            fail(QStringLiteral("\"%1\" in \"%2\" is not a data file (Data/ and a plain name of "
                                "letters, digits, '.', '_', '-') or a program update file")
                     .arg(path, source));
        paths.append(path);
    }
    // The list is sorted so the manifest names the files in one order, whatever order the
    // directory walk yields.
    std::sort(paths.begin(), paths.end());
    // One file on a case-insensitive file system, and a manifest every client refuses.
    QHash<QString, QString> folded;
    // Maps each case-folded path to the first path seen with it. "Data/a.dat" and "Data/A.dat"
    // both fold to "data/a.dat", so the second one fails.
    for (const QString& path : paths) {
        const QString key = path.toCaseFolded();
        if (folded.contains(key))
            fail(QStringLiteral("\"%1\" and \"%2\" in \"%3\" differ only in letter case; on "
                                "Windows they are one file")
                     .arg(folded.value(key), path, source));
        folded.insert(key, path);
    }
    return paths;
}

// A program file goes out only with a signature the clients will accept: by a release key of
// the published list, as its own name.
void checkProgramSignatures(const QString& source, const QStringList& paths,
                            const TrustedKeys& releaseKeys) {
    // A path reaching here may be a program file or its ".sig". Either one demands that the pair
    // be complete, and only the program entry goes on to verification.
    for (const QString& path : paths) {
        if (classifyUpdatePath(path) != UpdatePathKind::ProgramFile)
            continue;
        const bool isSignature = path.endsWith(QStringLiteral(".sig"));
        const QString program = isSignature ? path.chopped(4) : path;
        if (!paths.contains(program) || !paths.contains(signatureFileFor(program)))
            fail(QStringLiteral("\"%1\" needs both \"%2\" and its signature \"%3\" (tamso-pack "
                                "sign)")
                     .arg(path, program, signatureFileFor(program)));
        if (isSignature)
            continue;
        const QString fileName = QDir(source).filePath(program);
        // The signature is read under a size cap and parsed; a malformed one yields no value and
        // fails below.
        const std::optional<ProgramSignature> signature = parseProgramSignature(
            readWholeFile(signatureFileFor(fileName), kMaxProgramSignatureSize));
        // Verification uses the bare file name, e.g. "tamso.upd" for "Setting/tamso.upd", and the
        // platform that the signature itself names.
        const QString name = QFileInfo(program).fileName();
        if (!signature || !verifyProgram(readWholeFile(fileName), *signature, name,
                                         signature->platform, releaseKeys))
            fail(QStringLiteral("the signature of \"%1\" does not verify as \"%2\" under a "
                                "release key of the published keys.json")
                     .arg(program, name));
    }
}

// The publishing key must be a release key the published list vouches for until the manifest
// expires: clients take a manifest only from such a key.
void checkReleaseKey(const ReleaseKeyList& list, const QByteArray& releaseSecret,
                     const QDateTime& expires) {
    // The secret's public key is matched against each listed key. The first match decides, and an
    // expiry equal to the manifest's passes.
    const QByteArray key = publicKeyOf(releaseSecret);
    for (const ReleaseKey& releaseKey : list.keys) {
        if (releaseKey.publicKey != key)
            continue;
        if (releaseKey.expires < expires)
            fail(QStringLiteral("the release key expires at %1, before the manifest would (%2); "
                                "publish new release keys (tamso-pack rotate) or give a shorter "
                                "--expires")
                     .arg(formatUtcTime(releaseKey.expires), formatUtcTime(expires)));
        return;
    }
    fail(QStringLiteral("the publishing key is not a release key of the published keys.json "
                        "(tamso-pack rotate)"));
}

// Clients refuse keys.json from its own expiry on, and with it every manifest: one that outlives
// the list would stop working early.
void checkKeyListExpiry(const ReleaseKeyList& list, const QDateTime& expires) {
    if (!list.expires.isValid())
        fail(QStringLiteral("the published keys.json has no expiry of its own, and clients "
                            "refuse it; publish it again with tamso-pack rotate"));
    // Only an earlier list expiry fails; one equal to the manifest's passes.
    if (list.expires < expires)
        fail(QStringLiteral("the published keys.json expires at %1, before the manifest would "
                            "(%2); publish it again (tamso-pack rotate) or give a shorter "
                            "--expires")
                 .arg(formatUtcTime(list.expires), formatUtcTime(expires)));
}

// With no manifest yet there is no version, so the new one becomes 1. An invalid manifest fails
// instead of restarting the count.
std::optional<qint64> publishedVersion(const QString& manifestFile) {
    if (!QFileInfo::exists(manifestFile))
        return std::nullopt;
    const ManifestParseResult published = parseManifest(readWholeFile(manifestFile));
    if (!published.manifest)
        fail(QStringLiteral("the published \"%1\" is not valid (%2); give --version")
                 .arg(manifestFile, published.error));
    return published.manifest->version;
}

ManifestEntry describe(const QString& source, const QString& path) {
    const QString fileName = QDir(source).filePath(path);
    // The digest's hex form is both the stored file name under files/ and the input to contentUrl.
    const std::optional<QByteArray> digest = fileSha256(fileName);
    if (!digest)
        fail(QStringLiteral("cannot read \"%1\"").arg(fileName));
    const QString hex = digestHex(*digest);
    return {path, QFileInfo(fileName).size(), hex, contentUrl(hex)};
}

// Copies a source file to its content address unless an intact copy is already there.
void storeContent(const QString& fileName, const ManifestEntry& entry, const QString& filesDir) {
    // An existing copy is hashed again, so one whose content no longer matches its name is
    // replaced rather than kept.
    const QString stored = QDir(filesDir).filePath(entry.sha256);
    const std::optional<QByteArray> existing =
        QFileInfo(stored).isFile() ? fileSha256(stored) : std::nullopt;
    if (existing && digestHex(*existing) == entry.sha256)
        return;
    QFile in(fileName);
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed copy
    // leaves nothing under the hash name.
    QSaveFile out(stored);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read \"%1\": %2").arg(fileName, in.errorString()));
    if (!out.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write \"%1\": %2").arg(stored, out.errorString()));
    QByteArray buffer(1 << 16, '\0');
    // read returns 0 at the end and -1 on an error. Both end the loop, and the error is told apart
    // by the check after it.
    for (qint64 count; (count = in.read(buffer.data(), buffer.size())) > 0;)
        if (out.write(buffer.constData(), count) != count)
            fail(QStringLiteral("cannot write \"%1\": %2").arg(stored, out.errorString()));
    if (in.error() != QFileDevice::NoError || !out.commit())
        fail(QStringLiteral("cannot copy \"%1\" to \"%2\"").arg(fileName, stored));
}

} // namespace

UpdateManifest publishChannel(const QString& dir, const QByteArray& releaseSecret,
                              std::optional<qint64> version, const QDateTime& expires) {
    return publishChannelFrom(QDir(dir).filePath(QStringLiteral("source")),
                              QDir(dir).filePath(QStringLiteral("update")), releaseSecret, version,
                              expires);
}

UpdateManifest publishChannelFrom(const QString& source, const QString& updateDir,
                                  const QByteArray& releaseSecret, std::optional<qint64> version,
                                  const QDateTime& expires) {
    const QString filesDir = QDir(updateDir).filePath(QStringLiteral("files"));
    const QString manifestFile = QDir(updateDir).filePath(QStringLiteral("manifest.json"));

    const QStringList paths = sourcePaths(source);
    // An expiry equal to the current time also fails.
    if (expires <= QDateTime::currentDateTimeUtc())
        fail(QStringLiteral("the manifest would expire at once"));
    const ReleaseKeyList keyList = publishedKeyList(updateDir);
    checkReleaseKey(keyList, releaseSecret, expires);
    checkKeyListExpiry(keyList, expires);
    // Program signatures are checked against the keys active now, while the publishing key must
    // last until the manifest expires.
    checkProgramSignatures(source, paths,
                           activeReleaseKeys(keyList, QDateTime::currentDateTimeUtc()));
    const std::optional<qint64> previous = publishedVersion(manifestFile);
    // Only a lower version is refused; giving the published version again passes.
    if (version && previous && *version < *previous)
        fail(QStringLiteral("version %1 is lower than the published version %2; clients refuse "
                            "it")
                 .arg(*version)
                 .arg(*previous));
    if (version && *version > kHighestPublishableVersion)
        fail(QStringLiteral("version %1 is above %2 and would leave no room for a later "
                            "publication")
                 .arg(*version)
                 .arg(kHighestPublishableVersion));
    // With no version given, the next one is previous + 1, so a previous version already at the
    // limit leaves no room.
    if (!version && previous && *previous >= kHighestPublishableVersion)
        fail(QStringLiteral("the published version %1 leaves no room for a later one (the "
                            "highest is %2)")
                 .arg(*previous)
                 .arg(kHighestPublishableVersion));

    UpdateManifest manifest;
    // E.g. a published version 41 gives 42, and no published manifest gives 1.
    manifest.version = version ? *version : (previous ? *previous + 1 : 1);
    // Drops any fraction of a second and fixes the time zone to UTC, so the manifest carries whole
    // seconds.
    manifest.expires = QDateTime::fromSecsSinceEpoch(expires.toSecsSinceEpoch(), Qt::UTC);
    for (const QString& path : paths)
        manifest.files.push_back(describe(source, path));

    if (!QDir().mkpath(filesDir))
        fail(QStringLiteral("cannot create \"%1\"").arg(filesDir));
    // All content is in place before manifest.json is written, so a copy that fails throws before
    // the manifest changes.
    for (const ManifestEntry& entry : manifest.files)
        storeContent(QDir(source).filePath(entry.path), entry, filesDir);
    const QByteArray manifestBytes = manifestJson(manifest);
    writeFileAtomically(manifestFile, manifestBytes);
    // The signature covers the exact bytes just written to manifest.json, combined with the
    // manifest domain by signedBytes.
    writeFileAtomically(
        QDir(updateDir).filePath(QStringLiteral("manifest.sig")),
        encodeKeyText(signDetached(signedBytes(kManifestDomain, manifestBytes), releaseSecret)));
    return manifest;
}

} // namespace tamso
