#pragma once
// How the program's heap hands memory back to the system.
//
// Opening, redisplaying and editing a record builds thousands of small
// objects and frees them again a moment later.  With the C library's
// defaults the freed top of the heap goes back to the system at once and
// the next build takes it again page by page: on a 2,000-field record that
// round trip cost more than the build itself (8 ms against 0.5 ms).  The
// program keeps up to 64 MB of freed memory for reuse instead, and takes
// blocks up to 32 MB from the heap rather than mapping each afresh.

// Sets that policy; called once at the start of the program and of the
// benchmarks that measure its paths.  Does nothing where the C library has
// no such settings.
void KeepFreedMemoryForReuse();
