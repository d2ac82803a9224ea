#pragma once
// A tick clock that a test moves by hand. Its wall clock stands still at the real time of its making: a file
// written during the test is never older by it than nothing, while one dated back (tests/support/AgedFile.h) is as
// old as it was made.

#include "platform/uTickClock.h"

class SteppedTickClock final : public tTickClock {
public:
    uint64_t now = 1000;
    uint64_t NowMs() const override { return now; }
    int64_t WallMs() const override { return m_wall; }

private:
    const int64_t m_wall = SteadyTickClock().WallMs();
};
