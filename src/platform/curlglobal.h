#pragma once

namespace tamso {

// Initialises libcurl once per process, safely from any thread. False when libcurl could not be
// initialised (logged once); no request can run then.
bool ensureCurlGlobalInit();

} // namespace tamso
