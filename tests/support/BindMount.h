#pragma once
// A folder seen through a FUSE mount (bindfs), as a projector PC sees a share mounted from another PC or a file
// server: what is written to the folder itself, behind the mount, comes as no change notice through the mount.
// Every user may use the mount. It is unmounted and its bindfs stopped by its own process id.

#include "tests/links/ChildProcess.h"
#include "tests/support/LoadedMachine.h"

#include <chrono>
#include <string>
#include <vector>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>

class BindMount {
public:
    // Mounts source at mountPoint (an empty folder); Mounted() tells whether it came up. options go to bindfs
    // ("--rename-deny": a share that lets its user read and write files but not move them).
    BindMount(const std::string &source, const std::string &mountPoint, const std::vector<std::string> &options = {})
        : m_mountPoint(mountPoint), m_bindfs(kBindfs, Arguments(source, mountPoint, options))
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLoadedWaitMs);
        while (m_bindfs.Started() && !IsMount() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_mounted = IsMount();
    }
    ~BindMount()
    {
        if (m_mounted)
            ::umount2(m_mountPoint.c_str(), MNT_DETACH); // bindfs ends with its mount
        m_bindfs.WaitForExit(kLoadedWaitMs);
    }
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;

    // Why this machine cannot have such a mount, or empty when it can.
    static std::string Unavailable()
    {
        if (::geteuid() != 0)
            return "only root mounts a folder for every user";
        if (::access(kBindfs, X_OK) != 0)
            return "bindfs is not installed";
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            return "this machine has no /dev/fuse";
        return {};
    }
    bool Mounted() const { return m_mounted; }
    const std::string &Output() const { return m_bindfs.Output(); }

private:
    static constexpr const char *kBindfs = "/usr/bin/bindfs";

    static std::vector<std::string> Arguments(const std::string &source, const std::string &mountPoint,
                                              const std::vector<std::string> &options)
    {
        std::vector<std::string> args = {"-f", "-o", "allow_other"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {source, mountPoint});
        return args;
    }
    static constexpr long kFuseMagic = 0x65735546;

    bool IsMount() const
    {
        struct statfs fs {};
        return ::statfs(m_mountPoint.c_str(), &fs) == 0 && fs.f_type == kFuseMagic;
    }

    std::string m_mountPoint;
    ChildProcess m_bindfs;
    bool m_mounted = false;
};
