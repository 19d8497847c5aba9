#pragma once

#include "core/CCycleCounter.h"

#include <cstdint>

namespace testsupport
{

// A cycle clock that moves one cycle per reading, so that every measured section measures at least one; installed
// as the process's cycle counter while it lives.
class CountingCycleClock : public CCycleCounter
{
public:
    CountingCycleClock() { SetCycleCounter(this); }
    ~CountingCycleClock() override { SetCycleCounter(nullptr); }
    CountingCycleClock(const CountingCycleClock&) = delete;
    CountingCycleClock& operator=(const CountingCycleClock&) = delete;
    uint64_t ReadCycles() override { return ++m_now; }
    bool QueryReferenceFrequency(int64_t& frequency) override
    {
        frequency = 0;
        return false;
    }
    int64_t ReadReference() override { return 0; }

private:
    uint64_t m_now = 0;
};

} // namespace testsupport
