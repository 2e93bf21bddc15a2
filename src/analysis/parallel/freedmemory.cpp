#include "analysis/parallel/freedmemory.h"

#include <climits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tamso {

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Large blocks come from the heap, not from mappings of their own that are unmapped when
    // freed; the heap is never trimmed; one arena for every thread.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_ARENA_MAX, 1);
#endif
}

} // namespace tamso
