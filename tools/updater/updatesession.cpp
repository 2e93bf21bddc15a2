/*
 * Builds the trusted root keys and an HTTP fetcher for one update, then hands both to runUpdate,
 * which does the work on the calling thread and returns its outcome.
 */
#include "updater/updatesession.h"

#include "platform/buildsettings.h"
#include "platform/httpclient.h"
#include "update/channelkeys.h"
#include "update/trustedkeys.h"
#include "updater/httpupdatefetcher.h"

namespace tamso {

UpdateOutcome runHttpUpdate(const QString& programDir, const QUrl& updateAddress,
                            const TransferPace& pace, const std::atomic_bool& cancel,
                            const UpdateObserver& observer, UpdateScope scope) {
    // When loadRootKey yields no key, nothing is added to roots and runUpdate still runs with it.
    TrustedKeys roots;
    if (const std::optional<QByteArray> root =
            loadRootKey(compiledUpdatePublicKey(), trustedKeyFile(programDir)))
        roots.add(*root);
    HttpClient client;
    HttpUpdateFetcher fetcher(client, updateAddress, kDefaultRetryWaits, pace);
    return runUpdate(programDir, ChannelTrust(roots, compiledMinimumKeyListVersion()), fetcher,
                     cancel, observer, scope);
}

} // namespace tamso
