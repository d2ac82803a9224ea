#pragma once
// The millisecond clock that deadlines and waits are measured with; tests step their own.

#include <cstdint>

// Milliseconds on a monotonic 64-bit clock, so a deadline never wraps.
class tTickClock {
public:
    virtual ~tTickClock() = default;
    virtual uint64_t NowMs() const = 0;
    // Milliseconds since 1970 on the system's clock, which stamps a file's times: how long ago a file changed.
    virtual int64_t WallMs() const;
};

// The program's clock (steady_clock).
const tTickClock &SteadyTickClock();
