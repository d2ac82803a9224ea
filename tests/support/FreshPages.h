#pragma once
// Counts the pages a call touches for the first time: a new frame-sized buffer costs a page fault for each of
// its pages, and on some machines those faults alone take longer than a frame.

#include <functional>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

// Hands memory that was freed back to the system, so that a buffer made later from it is fresh pages again.
inline void ReturnFreedMemory()
{
    malloc_trim(0);
}

// Minor page faults of this thread while call ran.
inline long FreshPagesTouched(const std::function<void()> &call)
{
    rusage before{};
    rusage after{};
    getrusage(RUSAGE_THREAD, &before);
    call();
    getrusage(RUSAGE_THREAD, &after);
    return after.ru_minflt - before.ru_minflt;
}

inline long PagesOf(long bytes)
{
    return bytes / sysconf(_SC_PAGESIZE);
}
