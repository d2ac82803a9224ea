#pragma once
// The main window's part in the stepping benchmarks: a host that hands the navigation its list and projection and
// ignores the rest, and a sound player that plays nothing.

#include "app/uMainNavLogic.h"
#include "display/uSound.h"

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
