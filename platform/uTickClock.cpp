#include "platform/uTickClock.h"

#include <chrono>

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

const tTickClock &SteadyTickClock()
{
    static const tSteadyTickClock clock;
    return clock;
}
