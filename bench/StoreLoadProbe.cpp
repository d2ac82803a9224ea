// A fresh process that loads the song stores as start-up does and prints what it took: the load benchmark starts
// it once per run, so that nothing is warm but the files. Usage: lumora_store_probe <program folder> <store folder>
// Prints "load_ms=<ms> verses=<count> vmhwm_kb=<peak resident KiB>".
#include "store/uTxTarLib.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <cstdio>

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

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <program folder> <store folder>\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const auto start = std::chrono::steady_clock::now();
    SetCorrectionsDir(argv[2]);
    const tLoadedStores loaded = LoadAllStores({argv[1], argv[2]});
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    long verses = 0;
    for (const auto &store : loaded.List)
        for (int s = 0; s < store->VersCount(); ++s)
            verses += store->GetVers(s)->VersszakCount();
    std::printf("load_ms=%.3f verses=%ld vmhwm_kb=%ld\n", took.count(), verses, PeakResidentKiB());
    return loaded.Failures.empty() ? 0 : 1;
}
