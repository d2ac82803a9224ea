#pragma once
// More change notices for a folder than the system queues for a watch that is not read meanwhile, so that such a
// watch loses notices: a file of the folder opened and closed again and again, each notice other than the one
// before it, so that none is merged.

#include "tests/support/HeldFile.h"

#include <fcntl.h>
#include <fstream>
#include <string>

inline void FloodWithNotices(const std::string &folder)
{
    std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
    int queued = 16384;
    limit >> queued;
    const std::string noise = folder + "/zaj";
    {
        HeldFile made(noise, O_WRONLY | O_CREAT | O_TRUNC);
    }
    for (int i = 0; i < queued / 2 + 16; ++i) {
        HeldFile reader(noise, O_RDONLY);
    }
}
