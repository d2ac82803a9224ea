#pragma once
// The process's peak resident memory, for benchmarks that show a load stays bounded.

#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>

inline double PeakRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A memory figure of this process as the kernel shows it ("VmRSS:", "VmHWM:"), in KiB; 0 when it cannot be read.
inline long StatusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return 0;
}

// From here on the kernel's peak resident size (VmHWM) counts from what is resident now: an earlier peak, higher
// than what comes, would hide it (ru_maxrss cannot be reset).
inline void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// How far the peak resident memory has grown above what was resident when this was made, in MB.
class tPeakGrowth {
public:
    tPeakGrowth() : m_startKiB((ResetPeakResident(), StatusKiB("VmRSS:"))) {}
    double MB() const { return static_cast<double>(StatusKiB("VmHWM:") - m_startKiB) / 1024.0; }

private:
    long m_startKiB;
};
