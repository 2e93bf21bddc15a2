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

} // namespace tamso
