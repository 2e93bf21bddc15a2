#include "updater/updatesession.h"

#include "platform/buildsettings.h"
#include "platform/httpclient.h"
#include "update/trustedkeys.h"
#include "updater/httpupdatefetcher.h"

namespace tamso {

UpdateOutcome runHttpUpdate(const QString& programDir, const QUrl& updateAddress,
                            const TransferPace& pace, const std::atomic_bool& cancel,
                            const UpdateObserver& observer) {
    const TrustedKeys keys =
        TrustedKeys::load(compiledUpdatePublicKey(), trustedKeyFile(programDir));
    HttpClient client;
    HttpUpdateFetcher fetcher(client, updateAddress, kDefaultRetryWaits, pace);
    return runUpdate(programDir, keys, fetcher, cancel, observer);
}

} // namespace tamso
