// A fresh process that loads the song stores as start-up does and prints what it took: the load benchmark starts
// it once per run, so that nothing is warm but the files. Usage: lumora_store_probe <program folder> <store folder>
// Prints "load_ms=<ms> verses=<count> vmhwm_kb=<peak resident KiB> cpu_ms=<processor time of the load, all
// threads> faults=<fresh pages the load touched>".
#include "store/uTxTarLib.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

// The process's peak resident size in KiB, as the kernel counts it (VmHWM); 0 when it cannot be read.
long PeakResidentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

// The processor time of all the process's threads and its page faults so far.
struct tUsage {
    double CpuMs = 0;
    long Faults = 0;
};

tUsage Usage()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return {ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_minflt + usage.ru_majflt};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <program folder> <store folder>\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const tUsage before = Usage();
    const auto start = std::chrono::steady_clock::now();
    SetCorrectionsDir(argv[2]);
    const tLoadedStores loaded = LoadAllStores({argv[1], argv[2]});
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    const tUsage after = Usage();
    long verses = 0;
    for (const auto &store : loaded.List)
        for (int s = 0; s < store->VersCount(); ++s)
            verses += store->GetVers(s)->VersszakCount();
    std::printf("load_ms=%.3f verses=%ld vmhwm_kb=%ld cpu_ms=%.1f faults=%ld\n", took.count(), verses,
                PeakResidentKiB(), after.CpuMs - before.CpuMs, after.Faults - before.Faults);
    return loaded.Failures.empty() ? 0 : 1;
}
