#pragma once

#include "update/keyrecord.h"
#include "update/updatemanifest.h"
#include "update/updateplan.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

namespace tamso {

class UpdateFetcher;

// Where the manifest's signature is, relative to the update address.
inline constexpr char kManifestSignatureUrl[] = "upd/manifest.sig";

enum class UpdateStatus {
    Updated,   // the changed files are in place
    Current,   // nothing had changed
    Refused,   // the channel offered something that does not verify; nothing changed
    Failed,    // the channel or the local disk failed; nothing changed (when even undoing a
               // failed commit failed, its journal makes the next run undo it)
    Cancelled, // the cancel flag was set; nothing changed
};

enum class UpdateProblem {
    None,
    Busy,                 // another update of the same program directory is running
    Interrupted,          // an earlier interrupted update could not be undone
    ManifestUnavailable,  // the manifest, its signature or the channel's keys could not be fetched
    ManifestSignature,    // the manifest's signature is missing, damaged or not by a release key
    ManifestInvalid,      // the signed manifest breaks the format
    ManifestOutdated,     // older than the manifest applied last
    ManifestReplayed,     // the version applied last, but other bytes than the manifest applied
    ManifestExpired,      // the manifest's expiry time has passed
    VersionRecordDamaged, // Setting/update.version cannot be trusted: refuse until it is removed
    KeysRefused,          // the channel's keys.json is not signed by the root, damaged or older
    KeysRecordDamaged,    // the kept Setting/keys.json cannot be read
    FileUnavailable,      // a file could not be fetched
    ServerTooSlow,        // the manifest, its signature or a file arrived too slowly
    FileMismatch,         // a file's size or SHA-256 differs from the manifest
    LocalFiles,           // staging or moving files in the program directory failed
    SymbolicLink,         // a link where the update keeps its own files: never followed
    Cancelled,
};

struct UpdateOutcome {
    UpdateStatus status = UpdateStatus::Failed;
    UpdateProblem problem = UpdateProblem::None;
    QString detail;              // for the log and --headless: what went wrong, naming the file
    qint64 manifestVersion = -1; // -1 until a manifest was accepted
    QStringList updatedPaths;    // the manifest paths now replaced, for Updated
};

// What the updater's window listens to. Every member may be empty.
struct UpdateObserver {
    // The files that will be fetched, once the manifest is accepted.
    std::function<void(const std::vector<ManifestEntry>& files)> planned;
    // Bytes of files[index] received so far, and its size.
    std::function<void(int index, qint64 received, qint64 size)> progress;
    // files[index] arrived and matches the manifest.
    std::function<void(int index)> verified;
};

// A receiver of every update event, for classes that report all of them.
class UpdateListener {
public:
    virtual ~UpdateListener() = default;
    virtual void onPlanned(const std::vector<ManifestEntry>& files) = 0;
    virtual void onProgress(int index, qint64 received, qint64 size) = 0;
    virtual void onVerified(int index) = 0;
};

// The observer that hands each event to listener, which must outlive the update.
UpdateObserver observerFor(UpdateListener& listener);

// One update of programDir from the channel behind fetcher:
//  1. takes the update lock (Data/.update-lock) and undoes an interrupted earlier update;
//  2. fetches the channel's keys ("upd/roots", "upd/keys.json", "upd/keys.sig") and accepts
//     them only when keys.json is signed by one of trust's roots (the program's root key,
//     followed through the rotations), has not expired, and is not older than the build's
//     minimum or the list kept in Setting; fetches the manifest
//     and "upd/manifest.sig", verifies the signature over "tamsolet manifest v1", a newline and
//     the manifest's exact bytes under a release key of that list valid now, checks the
//     manifest, and refuses an expired one, a version lower than the one recorded in
//     Setting/update.version, the same version with other bytes, and any manifest while that
//     record is damaged;
//  3. fetches only the files whose local copy differs, each checked against its size and
//     SHA-256 into a staging folder;
//  4. moves them all into place at once (UpdateTransaction), records the version and the
//     manifest's SHA-256, and keeps the channel's keys in Setting (a new root in
//     Setting/update.pub).
// Anything short of step 4 completing leaves every file of the program directory as it was.
// With UpdateScope::DataOnly step 3 leaves the program files out.
UpdateOutcome runUpdate(const QString& programDir, const ChannelTrust& trust,
                        UpdateFetcher& fetcher, const std::atomic_bool& cancel,
                        const UpdateObserver& observer = {},
                        UpdateScope scope = UpdateScope::Everything);

} // namespace tamso
