#pragma once

#include <cstddef>

namespace tamso {

// Asks the system to back a large buffer that is about to be filled with huge pages where it
// can: filling hundreds of megabytes page by page costs a fault every 4 KB, which on a virtual
// machine is a large part of the engine's time. Only a hint; nothing changes where it is not
// supported.
void adviseHugePages(void* data, std::size_t bytes);

} // namespace tamso
