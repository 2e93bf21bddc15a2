/*
 * Runs one whole update of a program directory. runUpdate refuses symbolic links at Data and
 * Setting, creates Data, takes a lock file there and rolls back any interrupted commit before
 * handing over to update. update reads the applied version record, fetches and checks the
 * channel's keys, then fetches, verifies, parses and vets the manifest against the expiry time and
 * that record. It stages each changed file through fetchFile into one UpdateTransaction, stages
 * the key and version records beside them, and commits them together. Each stopping path returns
 * an UpdateOutcome built by stopped, which also logs its detail, or by cancelledOutcome; the
 * caller sees progress only through the optional UpdateObserver callbacks.
 */
#include "update/updaterun.h"

#include "update/appliedversion.h"
#include "update/channelkeys.h"
#include "update/checkedsink.h"
#include "update/keyrecord.h"
#include "update/localfiles.h"
#include "update/rootrotation.h"
#include "update/sha256.h"
#include "update/signature.h"
#include "update/signingdomain.h"
#include "update/trustedkeys.h"
#include "update/updatefetcher.h"
#include "update/updateplan.h"
#include "update/updaterlog.h"
#include "update/updatetransaction.h"
#include "update/utctime.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLockFile>

#include <optional>

namespace tamso {

namespace {

// The manifest is held whole in memory, so it is capped at 4 MiB (4,194,304 bytes); anything
// larger is refused as ManifestInvalid.
constexpr qint64 kMaxManifestSize = 4 * 1024 * 1024;

// Logs the detail as a warning; manifestVersion keeps its default of -1 and updatedPaths stays
// empty, because only the success path at the end of update fills them.
UpdateOutcome stopped(UpdateStatus status, UpdateProblem problem, const QString& detail) {
    qCWarning(lcUpdater).noquote() << detail;
    UpdateOutcome outcome;
    outcome.status = status;
    outcome.problem = problem;
    outcome.detail = detail;
    return outcome;
}

// Unlike stopped, this logs nothing.
UpdateOutcome cancelledOutcome() {
    UpdateOutcome outcome;
    outcome.status = UpdateStatus::Cancelled;
    outcome.problem = UpdateProblem::Cancelled;
    outcome.detail = QStringLiteral("cancelled");
    return outcome;
}

// A small resource of the channel held in memory; std::nullopt with *outcome set otherwise.
// One larger than maxSize is refused as tooLarge.
std::optional<QByteArray> fetchSmall(UpdateFetcher& fetcher, const QString& url, qint64 maxSize,
                                     UpdateProblem tooLarge, const std::atomic_bool& cancel,
                                     UpdateOutcome* outcome) {
    // The body goes into an in-memory buffer through a CheckedSink limited to maxSize, whose
    // overflowed() is checked below.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CheckedSink sink(buffer, maxSize);
    const FetchResult result = fetcher.fetch(url, sink, {}, cancel);
    // update asks for the manifest with an empty URL, so messages name it "the manifest" instead
    // of showing an empty string.
    const QString name = url.isEmpty() ? QStringLiteral("the manifest") : url;
    if (result.status == FetchResult::Status::Cancelled) {
        *outcome = cancelledOutcome();
        return std::nullopt;
    }
    // Cancellation and slowness are reported first; after them an overflow wins over any other
    // status, so a body of more than maxSize bytes is always Refused with tooLarge, not Failed.
    if (result.status == FetchResult::Status::TooSlow) {
        *outcome =
            stopped(UpdateStatus::Failed, UpdateProblem::ServerTooSlow,
                    QStringLiteral("cannot fetch ") + name + QStringLiteral(": ") + result.error);
        return std::nullopt;
    }
    if (sink.overflowed()) {
        *outcome = stopped(UpdateStatus::Refused, tooLarge,
                           name + QStringLiteral(" is larger than %1 bytes").arg(maxSize));
        return std::nullopt;
    }
    // Every other failure is ManifestUnavailable, for the key documents and signatures too, as the
    // enum's comment lists them.
    if (result.status != FetchResult::Status::Ok) {
        *outcome =
            stopped(UpdateStatus::Failed, UpdateProblem::ManifestUnavailable,
                    QStringLiteral("cannot fetch ") + name + QStringLiteral(": ") + result.error);
        return std::nullopt;
    }
    return buffer.data();
}

// Fetches one file into stagedFile and checks it; std::nullopt when it arrived as the manifest
// says, the reason otherwise.
std::optional<UpdateOutcome> fetchFile(UpdateFetcher& fetcher, const ManifestEntry& entry,
                                       const QString& stagedFile, int index,
                                       const std::atomic_bool& cancel,
                                       const UpdateObserver& observer) {
    // NewOnly makes the open fail when the staged name already exists, so an earlier file there is
    // never overwritten or appended to.
    QFile file(stagedFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return stopped(UpdateStatus::Failed, UpdateProblem::LocalFiles,
                       QStringLiteral("cannot create %1: %2").arg(stagedFile, file.errorString()));
    // The limit is the manifest's size, so a longer body shows up as an overflow; the sink also
    // counts the bytes and computes the digest compared further down.
    CheckedSink sink(file, entry.size);
    // Progress is reported against the manifest's size, and the total the fetcher passes as the
    // second argument is ignored.
    const FetchProgress progress = [&](qint64 received, qint64) {
        if (observer.progress)
            observer.progress(index, received, entry.size);
    };
    const FetchResult result = fetcher.fetch(entry.url, sink, progress, cancel);
    if (result.status == FetchResult::Status::Cancelled)
        return cancelledOutcome();
    if (result.status == FetchResult::Status::TooSlow)
        return stopped(
            UpdateStatus::Failed, UpdateProblem::ServerTooSlow,
            QStringLiteral("cannot fetch %1 (%2): %3").arg(entry.path, entry.url, result.error));
    if (sink.overflowed())
        return stopped(UpdateStatus::Refused, UpdateProblem::FileMismatch,
                       QStringLiteral("%1 is larger than the manifest says").arg(entry.path));
    if (result.status != FetchResult::Status::Ok)
        return stopped(
            UpdateStatus::Failed, UpdateProblem::FileUnavailable,
            QStringLiteral("cannot fetch %1 (%2): %3").arg(entry.path, entry.url, result.error));
    // On the disk before the commit counts on it: a power cut must not leave an empty file in
    // place of a data file while the version says done.
    const bool flushed = file.flush() && syncFile(stagedFile);
    file.close();
    // A failed flush or sync, or any error the file recorded while being written, is a local disk
    // failure rather than a mismatch.
    if (!flushed || file.error() != QFileDevice::NoError)
        return stopped(UpdateStatus::Failed, UpdateProblem::LocalFiles,
                       QStringLiteral("cannot write %1: %2").arg(stagedFile, file.errorString()));
    // The count is checked again because a short body never overflows the sink: an entry of 1000
    // bytes that arrives as 900 passes the overflow test but is refused here.
    if (sink.written() != entry.size || digestHex(sink.digest()) != entry.sha256)
        return stopped(UpdateStatus::Refused, UpdateProblem::FileMismatch,
                       QStringLiteral("%1 does not match its size and SHA-256 in the manifest")
                           .arg(entry.path));
    // verified fires only once the bytes are flushed and match both size and digest.
    if (observer.verified)
        observer.verified(index);
    return std::nullopt;
}

// The channel's key documents, checked against the trusted roots and the kept list;
// std::nullopt with *outcome set when they are refused or cannot be fetched.
std::optional<KeyListCheck> fetchKeys(const QString& programDir, const ChannelTrust& trust,
                                      UpdateFetcher& fetcher, const std::atomic_bool& cancel,
                                      ServedKeys* served, UpdateOutcome* outcome) {
    // The three key documents are fetched in this order and the first failure stops the rest; any
    // of them over its limit is refused as KeysRefused.
    const std::optional<QByteArray> rotations =
        fetchSmall(fetcher, QLatin1String(kRootRotationsUrl), kMaxRootRotationsSize,
                   UpdateProblem::KeysRefused, cancel, outcome);
    if (!rotations)
        return std::nullopt;
    const std::optional<QByteArray> keyList =
        fetchSmall(fetcher, QLatin1String(kReleaseKeysUrl), kMaxReleaseKeyListSize,
                   UpdateProblem::KeysRefused, cancel, outcome);
    if (!keyList)
        return std::nullopt;
    const std::optional<QByteArray> signature =
        fetchSmall(fetcher, QLatin1String(kReleaseKeysSignatureUrl), kMaxKeyTextSize,
                   UpdateProblem::KeysRefused, cancel, outcome);
    if (!signature)
        return std::nullopt;
    *served = {*rotations, *keyList, *signature};
    // The served bytes are kept in *served for update, which stages them as the kept keys; the
    // check judges their expiry against the current UTC time.
    KeyListCheck check =
        checkServedKeys(programDir, trust, *served, QDateTime::currentDateTimeUtc());
    // A damaged kept record has its own problem, so the outcome keeps a local record fault apart
    // from keys the channel got wrong.
    if (check.verdict == KeyListCheck::Verdict::RecordDamaged) {
        *outcome = stopped(UpdateStatus::Refused, UpdateProblem::KeysRecordDamaged, check.error);
        return std::nullopt;
    }
    if (check.verdict != KeyListCheck::Verdict::Accepted) {
        *outcome = stopped(UpdateStatus::Refused, UpdateProblem::KeysRefused,
                           QStringLiteral("the channel's keys are refused: ") + check.error);
        return std::nullopt;
    }
    return check;
}

// Why the manifest offered must not be applied after the one recorded; std::nullopt when it may:
// a newer version, or the same manifest again (to repair a damaged data file).
std::optional<UpdateOutcome> refusalByRecord(const AppliedVersionRecord& record,
                                             const AppliedVersion& offered) {
    // Any state other than Recorded lets the manifest through; a Damaged record never gets here,
    // since update returns before fetching.
    if (record.state != AppliedVersionRecord::State::Recorded)
        return std::nullopt;
    const AppliedVersion& applied = record.applied;
    // With version 12 applied, 11 is refused as outdated, 13 passes, and 12 passes only with the
    // recorded digest, or when the record holds no digest.
    if (offered.version < applied.version)
        return stopped(UpdateStatus::Refused, UpdateProblem::ManifestOutdated,
                       QStringLiteral("the manifest's version %1 is older than version %2 "
                                      "applied before")
                           .arg(offered.version)
                           .arg(applied.version));
    // A record of an earlier updater knows no digest: the first manifest of its version is taken.
    if (offered.version == applied.version && !applied.manifestSha256.isEmpty() &&
        offered.manifestSha256 != applied.manifestSha256)
        return stopped(UpdateStatus::Refused, UpdateProblem::ManifestReplayed,
                       QStringLiteral("the manifest of version %1 differs from the one applied "
                                      "before (SHA-256 %2, applied %3)")
                           .arg(offered.version)
                           .arg(offered.manifestSha256, applied.manifestSha256));
    return std::nullopt;
}

// Steps 2 to 4, with the lock held and the directory recovered.
UpdateOutcome update(const QString& programDir, const ChannelTrust& trust, UpdateFetcher& fetcher,
                     const std::atomic_bool& cancel, const UpdateObserver& observer,
                     UpdateScope scope) {
    // A record nobody can read could be hiding any version: fail closed before fetching.
    const AppliedVersionRecord record = readAppliedVersion(programDir);
    if (record.state == AppliedVersionRecord::State::Damaged)
        return stopped(UpdateStatus::Refused, UpdateProblem::VersionRecordDamaged,
                       record.problem +
                           QStringLiteral("; no manifest is applied while the version record "
                                          "cannot be trusted. Once the program directory is "
                                          "known to be untampered, delete %1 to accept the "
                                          "channel's current version")
                               .arg(appliedVersionFile(programDir)));
    // Filled by whichever fetch helper fails; otherwise it becomes the success result at the end.
    UpdateOutcome outcome;
    ServedKeys served;
    // The keys come first because the manifest's signature is checked under the release keys of
    // the list they yield.
    const std::optional<KeyListCheck> keys =
        fetchKeys(programDir, trust, fetcher, cancel, &served, &outcome);
    if (!keys)
        return outcome;
    // An oversized manifest is ManifestInvalid, and an oversized signature below is
    // ManifestSignature.
    const std::optional<QByteArray> manifestBytes = fetchSmall(
        fetcher, QString(), kMaxManifestSize, UpdateProblem::ManifestInvalid, cancel, &outcome);
    if (!manifestBytes)
        return outcome;
    const std::optional<QByteArray> signatureText =
        fetchSmall(fetcher, QLatin1String(kManifestSignatureUrl), kMaxKeyTextSize,
                   UpdateProblem::ManifestSignature, cancel, &outcome);
    if (!signatureText)
        return outcome;
    // Taken once, so the release keys' validity and the manifest's expiry are judged against the
    // same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::optional<QByteArray> signature = parseSignature(*signatureText);
    // The signature covers kManifestDomain joined to the manifest's exact bytes and is checked
    // before parsing, so the parser only sees bytes that verified; only release keys valid at now
    // count.
    if (!signature || !verifyDetached(signedBytes(kManifestDomain, *manifestBytes), *signature,
                                      activeReleaseKeys(keys->list, now)))
        return stopped(UpdateStatus::Refused, UpdateProblem::ManifestSignature,
                       QStringLiteral("the manifest's signature does not verify under a release "
                                      "key of keys.json that is valid now"));
    const ManifestParseResult parsed = parseManifest(*manifestBytes);
    if (!parsed.manifest)
        return stopped(UpdateStatus::Refused, UpdateProblem::ManifestInvalid,
                       QStringLiteral("the manifest is not valid: ") + parsed.error);
    const UpdateManifest& manifest = *parsed.manifest;
    // An expiry equal to now already counts as expired.
    if (manifest.expires <= now)
        return stopped(UpdateStatus::Refused, UpdateProblem::ManifestExpired,
                       QStringLiteral("the manifest expired at %1; the publisher has not signed a "
                                      "new one since")
                           .arg(formatUtcTime(manifest.expires)));
    // The offered identity pairs the version with the hex SHA-256 of the raw manifest bytes, the
    // same pair the record stores and refusalByRecord compares.
    const AppliedVersion offered{manifest.version, digestHex(sha256(*manifestBytes))};
    if (std::optional<UpdateOutcome> refusal = refusalByRecord(record, offered))
        return *refusal;

    // This reads and may hash every local file the manifest names; the order of the list it
    // returns fixes the index passed to progress and verified.
    const std::vector<ManifestEntry> changed = changedFiles(manifest, programDir, scope);
    if (observer.planned)
        observer.planned(changed);
    // Every early return below destroys the transaction, whose destructor deletes its staging
    // folders and rmdirs any top folder it created.
    UpdateTransaction transaction(programDir);
    for (int index = 0; index < static_cast<int>(changed.size()); ++index) {
        // Checked before each file as well as inside the fetcher, so a cancel between two files
        // starts no further download.
        if (cancel)
            return cancelledOutcome();
        const ManifestEntry& entry = changed[static_cast<std::size_t>(index)];
        const QString stagedFile = transaction.stage(entry.path);
        // An empty name means no staging folder could be made, for instance for a path whose top
        // folder the transaction has no folder for.
        if (stagedFile.isEmpty())
            return stopped(UpdateStatus::Failed, UpdateProblem::LocalFiles,
                           QStringLiteral("cannot create a staging folder for ") + entry.path);
        if (std::optional<UpdateOutcome> failure =
                fetchFile(fetcher, entry, stagedFile, index, cancel, observer))
            return *failure;
    }
    // The version record and the kept keys go in with the files, in the same commit: written
    // apart, a failure or a power cut after it would leave the new files under the old record,
    // and an older manifest could then be replayed over them.
    std::vector<RecordFile> records = keyFilesToKeep(programDir, served, keys->root);
    // The version record is staged only when none is recorded or it names another version or
    // digest, so fetching the same manifest again leaves the version record as it is.
    if (record.state != AppliedVersionRecord::State::Recorded || record.applied != offered)
        records.push_back({appliedVersionPath(), appliedVersionText(offered)});
    QString error;
    for (const RecordFile& file : records)
        if (!transaction.stageRecord(file, &error))
            return stopped(UpdateStatus::Failed, UpdateProblem::LocalFiles, error);
    // The last check of the cancel flag; once commit starts it runs to its end.
    if (cancel)
        return cancelledOutcome();
    // RolledBack and RollbackFailed both become Failed; after a failed rollback the journal stays
    // on disk and the next run's recovery undoes the commit.
    if (transaction.commit(&error) != UpdateTransaction::CommitResult::Committed)
        return stopped(UpdateStatus::Failed, UpdateProblem::LocalFiles, error);

    // A run with no changed files still commits the staged records, such as newly served keys, and
    // reports Current.
    outcome.status = changed.empty() ? UpdateStatus::Current : UpdateStatus::Updated;
    outcome.problem = UpdateProblem::None;
    outcome.manifestVersion = manifest.version;
    for (const ManifestEntry& entry : changed)
        outcome.updatedPaths.append(entry.path);
    return outcome;
}

} // namespace

// The order is fixed: refuse links, create Data, check and take the lock, recover, update; the
// lock file lives in Data, which must therefore exist first.
UpdateOutcome runUpdate(const QString& programDir, const ChannelTrust& trust,
                        UpdateFetcher& fetcher, const std::atomic_bool& cancel,
                        const UpdateObserver& observer, UpdateScope scope) {
    // The journal, the staging folders and the records live in these folders: through a link
    // they would be written, flushed and deleted somewhere else.
    for (const QString& folder : {QStringLiteral("Data"), QStringLiteral("Setting")}) {
        const QString link = QDir(programDir).filePath(folder);
        if (isSymbolicLink(link))
            return stopped(UpdateStatus::Failed, UpdateProblem::SymbolicLink,
                           QStringLiteral("%1 is a symbolic link; the update never writes through "
                                          "one. Make it a folder of the program directory and try "
                                          "again")
                               .arg(link));
    }
    const QString dataDir = QDir(programDir).filePath(QStringLiteral("Data"));
    if (!QDir().mkpath(dataDir))
        return stopped(UpdateStatus::Failed, UpdateProblem::LocalFiles,
                       QStringLiteral("cannot create ") + dataDir);
    // QLockFile would open whatever is at the name and wait on a FIFO for good.
    const QString lockFile = updateLockFile(UpdateFolders::ofProgramDir(programDir));
    if (isOtherThanRegularFile(lockFile))
        return stopped(
            UpdateStatus::Failed, UpdateProblem::LocalFiles,
            QStringLiteral("%1 is not a regular file; remove it and try again").arg(lockFile));
    // A second updater started while the first works would delete its staging folder.
    QLockFile lock(lockFile);
    // tryLock(0) does not wait, so a second run fails at once as Busy; the lock is released when
    // lock goes out of scope after update returns.
    if (!lock.tryLock(0))
        return stopped(UpdateStatus::Failed, UpdateProblem::Busy,
                       QStringLiteral("another update of %1 is running").arg(programDir));
    QString error;
    // Recovery runs under the lock, so it never rolls back a commit another run is making; a
    // rolled-back earlier update is not an error and this run goes on.
    switch (recoverInterruptedUpdate(programDir, &error)) {
    case RecoveryResult::Unrecoverable:
        return stopped(UpdateStatus::Failed, UpdateProblem::Interrupted, error);
    case RecoveryResult::LinkRefused:
        return stopped(UpdateStatus::Failed, UpdateProblem::SymbolicLink, error);
    case RecoveryResult::Clean:
    case RecoveryResult::RolledBack:
        break;
    }
    return update(programDir, trust, fetcher, cancel, observer, scope);
}

// The lambdas capture listener by reference, so it must outlive every call made through the
// returned observer.
UpdateObserver observerFor(UpdateListener& listener) {
    UpdateObserver observer;
    observer.planned = [&listener](const std::vector<ManifestEntry>& files) {
        listener.onPlanned(files);
    };
    observer.progress = [&listener](int index, qint64 received, qint64 size) {
        listener.onProgress(index, received, size);
    };
    observer.verified = [&listener](int index) { listener.onVerified(index); };
    return observer;
}

} // namespace tamso
