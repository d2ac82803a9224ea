#pragma once
// The main window's part in the stepping benchmarks: a host that hands the navigation its list and projection and
// ignores the rest, a sound player that plays nothing, and the navigation made over them.

#include "app/uMainNavLogic.h"
#include "display/uSound.h"

#include <memory>
#include <string>

struct SilentPlayer final : tSoundPlayer {
    void Open(const std::string &) override {}
    void Play() override {}
    void Close() override {}
};

class BenchNavHost final : public tNavHost {
public:
    tNavList *list = nullptr;
    tNavProjection *projection = nullptr;
    tNavList &ActiveList() override { return *list; }
    tNavProjection *Projection() override { return projection; }
    void ShowError(const std::string &) override {}
    void QueuePreviewRepaint() override {}
    void StartupEnded() override {}
    void SetFotoFile(const std::string &) override {}
};

// The navigation as the main window makes it, over list and projection, with one fixed display profile.
struct BenchNavigation {
    BenchNavigation(tNavList &list, tNavProjection &projection)
    {
        host.list = &list;
        host.projection = &projection;
        settings.Profile = {0x400000, 0xFFFFFF, 0x00FFFF, 0, "DejaVu Sans", 72, 16, 1, 100, 1, 1, 2};
    }
    BenchNavHost host;
    tDiaSound sound{std::make_unique<SilentPlayer>()};
    tNavSettings settings;
    tMainNavigation nav{host, sound, [this] { return settings; }};
};
