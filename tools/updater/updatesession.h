#pragma once

#include "platform/transferpace.h"
#include "update/updaterun.h"

#include <QUrl>

#include <atomic>

namespace tamso {

// One update of programDir from the channel at updateAddress over HTTP, with the program's
// trusted keys (the built-in one and Setting/update.pub). Runs on the calling thread, whose event
// loop keeps running while it waits. Every transfer keeps pace.
UpdateOutcome runHttpUpdate(const QString& programDir, const QUrl& updateAddress,
                            const TransferPace& pace, const std::atomic_bool& cancel,
                            const UpdateObserver& observer, UpdateScope scope);

} // namespace tamso
