#include "platform/heap_tuning.h"

#include <cstdlib>  // brings the C library's identification (__GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    // Setting the trim threshold fixes the mapping threshold at its 128 KB
    // start; a large record's text would then be mapped and unmapped on
    // every build.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}
