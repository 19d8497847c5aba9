#pragma once

#include <cstdint>

// The fine clock of the program and the slower reference clock it is measured against. The default counter is the
// profiling clock in nanoseconds (platform::ProfileNanoseconds), whose rate is known; tests install counters of their
// own.
class CCycleCounter
{
public:
    virtual ~CCycleCounter() = default;
    virtual uint64_t ReadCycles() = 0;
    virtual bool HasCycleCounter() { return true; }
    // The reference clock's ticks per second; false when there is none.
    virtual bool QueryReferenceFrequency(int64_t& frequency) = 0;
    virtual int64_t ReadReference() = 0;
    // Cycles per millisecond when the rate is known without measuring, else 0.
    virtual uint32_t KnownRateKHz() { return 0; }
};

// Installs the counter behind ReadTimeStampCounter and MeasureCpuClock; null restores the default.
void SetCycleCounter(CCycleCounter* counter);
CCycleCounter& GetCycleCounter();

// The cycle clock of the program.
uint64_t ReadTimeStampCounter();

// Milliseconds of the installed counter's reference clock (wraps after 49 days); 0 without a reference clock.
uint32_t ReadTickCount();

// Cycles per millisecond; 0 until measured. Users that read 0 call MeasureCpuClock and read it again.
extern uint32_t CpuClockKHz;
void MeasureCpuClock();
