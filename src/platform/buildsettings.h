#pragma once

#include <QString>

namespace tamso {

// Values fixed when the program is built (CMake cache variables). Classes never read these
// themselves: they take key and addresses as arguments, so tests can pass their own.
QString compiledDataKey();
QString compiledServiceUrl();
QString compiledVersion();
// The base64 text of the update signing key trusted by every build; empty when none is built in.
QString compiledUpdatePublicKey();
// The oldest keys.json version the updater accepts, even on a fresh install: the channel's key
// list version when the program was built (0: any).
qint64 compiledMinimumKeyListVersion();

} // namespace tamso
