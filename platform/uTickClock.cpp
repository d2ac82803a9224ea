#include "platform/uTickClock.h"

#include <chrono>
#include <ctime>

namespace {

class tSteadyTickClock final : public tTickClock {
public:
    uint64_t NowMs() const override
    {
        using namespace std::chrono;
        return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
};

} // namespace

// The coarse clock, as the system stamps files with it: a file just written is never older by it than it is.
int64_t tTickClock::WallMs() const
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

const tTickClock &SteadyTickClock()
{
    static const tSteadyTickClock clock;
    return clock;
}
