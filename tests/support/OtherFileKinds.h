#pragma once
// What may stand in a folder where a program expects one of its own regular files (a FIFO, a device, a link, a
// folder), each made at a path; and a guard for a call that such an entry could hold for good or feed without end.

#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

// An entry that is not a regular file, made at a path; make gives false when it could not be made.
struct tOtherKind {
    const char *name;
    std::function<bool(const TempDir &, const std::string &)> make;
};

inline const tOtherKind kOtherKinds[] = {
    {"FIFO", [](const TempDir &, const std::string &p) { return mkfifo(p.c_str(), 0600) == 0; }},
    // /dev/zero's own device numbers; where nodes cannot be made, a link to a device stands in.
    {"character device",
     [](const TempDir &, const std::string &p) {
         return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0 || symlink("/dev/null", p.c_str()) == 0;
     }},
    {"link to /dev/zero", [](const TempDir &, const std::string &p) { return symlink("/dev/zero", p.c_str()) == 0; }},
    {"folder", [](const TempDir &, const std::string &p) { return mkdir(p.c_str(), 0700) == 0; }},
    // The program writes regular files only: a link, even to a readable file, is never followed.
    {"link to a regular file",
     [](const TempDir &d, const std::string &p) { return symlink(d.write("titok.txt", "titok").c_str(), p.c_str()) == 0; }},
};

// Holds the process's address space to its present size and some more while it lives: a read without end fails
// at once (bad_alloc) instead of filling the machine's memory.
class tAddressSpaceCap {
public:
    explicit tAddressSpaceCap(long long extraBytes = 1LL << 30)
    {
        getrlimit(RLIMIT_AS, &m_old);
        long long pages = 0;
        if (std::FILE *statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%lld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        rlimit capped = m_old;
        const auto want = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + extraBytes);
        if (pages > 0 && (m_old.rlim_max == RLIM_INFINITY || want < m_old.rlim_max))
            capped.rlim_cur = want;
        setrlimit(RLIMIT_AS, &capped);
    }
    ~tAddressSpaceCap() { setrlimit(RLIMIT_AS, &m_old); }
    tAddressSpaceCap(const tAddressSpaceCap &) = delete;
    tAddressSpaceCap &operator=(const tAddressSpaceCap &) = delete;

private:
    rlimit m_old{};
};

// Runs call on a thread of its own, under tAddressSpaceCap. A call still running after the time given is stuck in
// the system (opening a FIFO) and would take the test with it: the program ends with the failure.
inline void RunWithin(const std::function<void()> &call, const std::string &what,
                      std::chrono::seconds limit = std::chrono::seconds(5))
{
    const tAddressSpaceCap cap;
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread(std::move(task)).detach();
    if (done.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "FAILED: %s: the call did not come back within %lld s\n", what.c_str(),
                     static_cast<long long>(limit.count()));
        std::_Exit(1);
    }
    done.get();
}
