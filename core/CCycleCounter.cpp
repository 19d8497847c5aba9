/*
 * Supplies cycle readings, a millisecond count and the clock rate from one replaceable source. An
 * installed counter takes precedence; otherwise the platform's nanosecond clocks serve.
 * CpuClockKHz is 0 until MeasureCpuClock has run, and keeps its value when the source cannot be
 * measured.
 */
#include "core/CCycleCounter.h"

#include "platform/Clock.h"

#include <atomic>
#include <new>

uint32_t CpuClockKHz = 0;

namespace
{

class MonotonicCounter final : public CCycleCounter
{
public:
    uint64_t ReadCycles() override { return platform::ProfileNanoseconds(); }
    bool QueryReferenceFrequency(int64_t& frequency) override
    {
        frequency = 1000000000;
        return true;
    }
    int64_t ReadReference() override { return static_cast<int64_t>(platform::MonotonicNanoseconds()); }
    // One cycle per nanosecond is 1000000 kHz. Being nonzero, it lets MeasureCpuClock skip the
    // timing loops.
    uint32_t KnownRateKHz() override { return 1000000; }
};

// Never destroyed: timers are read until the last static destructor has run.
MonotonicCounter& Monotonic()
{
    alignas(MonotonicCounter) static unsigned char storage[sizeof(MonotonicCounter)];
    static MonotonicCounter* counter = new (storage) MonotonicCounter();
    return *counter;
}
std::atomic<CCycleCounter*> g_installed{nullptr};

constexpr int32_t Rounds = 101;
constexpr int32_t Kept = 5;
constexpr int64_t SettleTicks = 50;
constexpr int64_t MeasureTicks = 1000;

} // namespace

// The counter is not owned and must outlive its use; null returns to the built-in clock. The
// release store pairs with the acquire load in GetCycleCounter, so a reader there sees a fully
// built object.
void SetCycleCounter(CCycleCounter* counter)
{
    g_installed.store(counter, std::memory_order_release);
}

CCycleCounter& GetCycleCounter()
{
    CCycleCounter* counter = g_installed.load(std::memory_order_acquire);
    return counter != nullptr ? *counter : Monotonic();
}

uint64_t ReadTimeStampCounter()
{
    CCycleCounter* counter = g_installed.load(std::memory_order_relaxed);
    return counter != nullptr ? counter->ReadCycles() : platform::ProfileNanoseconds();
}

uint32_t ReadTickCount()
{
    CCycleCounter& counter = GetCycleCounter();
    int64_t frequency = 0;
    if (!counter.QueryReferenceFrequency(frequency) || frequency <= 0)
        return 0;
    const int64_t ticks = counter.ReadReference();
    // Whole seconds and the rest apart, so that a fast reference clock cannot overflow the product.
    const int64_t ms = ticks / frequency * 1000 + ticks % frequency * 1000 / frequency;
    // Wraps after about 49.7 days, so take differences in unsigned arithmetic.
    return static_cast<uint32_t>(ms);
}

void MeasureCpuClock()
{
    CCycleCounter& counter = GetCycleCounter();
    if (uint32_t known = counter.KnownRateKHz())
    {
        CpuClockKHz = known;
        return;
    }
    int64_t frequency = 0;
    if (!counter.HasCycleCounter() || !counter.QueryReferenceFrequency(frequency) || frequency <= 0)
        return;

    // The five lowest results of all rounds, ascending; disturbances only ever make a round slower.
    uint32_t lowest[Kept];
    for (auto& slot : lowest)
        slot = 0xFFFFFFFFu;
    for (int32_t round = 0; round < Rounds; ++round)
    {
        int64_t q0 = counter.ReadReference();
        int64_t q;
        uint64_t t1;
        // Lets the reference advance 50 ticks and leaves q and t1 read back to back, so the timed
        // span starts on a matching pair.
        do
        {
            q = counter.ReadReference();
            t1 = counter.ReadCycles();
        } while (q - q0 < SettleTicks);
        q0 = q;
        uint64_t t2;
        do
        {
            q = counter.ReadReference();
            t2 = counter.ReadCycles();
        } while (q - q0 < MeasureTicks);

        // 3000000 cycles over 1000 ticks of a 1 MHz reference give 3000000000 Hz.
        int64_t hz = static_cast<int64_t>(t2 - t1) * frequency / (q - q0);
        int64_t r = hz / 100;
        // Rounds to the nearest kHz by the hundreds digit: 1234567 Hz gives r = 12345 and so 1235.
        auto khz = static_cast<uint32_t>(r / 10 + (r % 10 >= 5 ? 1 : 0));
        for (int32_t slot = 0; slot < Kept; ++slot)
        {
            if (lowest[slot] > khz)
            {
                // Shifts from the end so that nothing is overwritten early; the highest kept value
                // drops out.
                for (int32_t move = Kept - 1; move > slot; --move)
                    lowest[move] = lowest[move - 1];
                lowest[slot] = khz;
                break;
            }
        }
    }
    // Five 32-bit values can exceed 32 bits, hence the wider sum.
    uint64_t sum = 0;
    for (uint32_t value : lowest)
        sum += value;
    CpuClockKHz = static_cast<uint32_t>(sum / Kept);
}
