#pragma once

namespace tamso {

// Makes the allocator keep the memory the program frees and hand it out again, instead of
// returning it to the system: an analysis frees hundreds of megabytes between its phases and
// then asks for as much again, and fresh memory costs a fault and a cleared page every 4 KB,
// which on a virtual machine takes longer than reading the input. All threads share one pool so
// what one phase frees serves the next, whichever thread runs it. For batch commands: the
// process's memory then stays at its peak until it exits. Call it first thing in main, before any
// thread starts.
void keepFreedMemoryForReuse();

} // namespace tamso
