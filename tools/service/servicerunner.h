#pragma once

#include "serviceoptions.h"

namespace tamso::service {

// Reads the content folder, listens, prints the address as the first line of standard output and
// serves until SIGINT or SIGTERM. SIGHUP reads the content folder again and switches to it in one
// step, or keeps the previous content when the folder cannot be read whole. Returns the process
// exit code: 0 after a stop by signal, 1 when the content cannot be read or the address cannot be
// bound.
int runService(const ServiceOptions& options);

} // namespace tamso::service
