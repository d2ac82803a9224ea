#pragma once
// The process's peak resident memory, for benchmarks that show a load stays bounded.

#include <sys/resource.h>

inline double PeakRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}
