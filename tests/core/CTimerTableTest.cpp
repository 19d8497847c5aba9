/*
 * Checks cycle timing against a counter that the tests steer, so that the expected sums can be
 * exact. InstalledCounter puts a FakeCounter behind the global clock for one scope; timer scopes,
 * laps and stream calls then add the difference between two readings to a timer variable.
 * CTimerTable keeps such variables under names and prints their shares, and MeasureCpuClock sets
 * CpuClockKHz, the global rate that turns cycles into milliseconds. The clock, the rate, g_lines
 * and the stream timers are shared by the tests, which therefore set, clear or compare differences
 * of them.
 */
#include "core/CTimerTable.h"

#include "core/CCycleCounter.h"
#include "core/CStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A counter under the test's control: cycles move only when told, the reference clock by 1000 ticks per read.
class FakeCounter final : public CCycleCounter
{
public:
    uint64_t cycles = 0;
    bool hasCounter = true;
    // Per measuring round, the cycles between its two readings (the reference clock runs at 1000 ticks a second,
    // so these are the round's Hz).
    std::vector<int64_t> roundHz;

    uint64_t ReadCycles() override
    {
        if (roundHz.empty())
            return cycles;
        // Readings alternate: the round's first, then its second.
        uint64_t value = cycles;
        // Reads 0 and 1 belong to round 0, reads 2 and 3 to round 1, and the list starts again
        // after its last entry. With {10} the readings run 0, 10, 10, 20, 20, 30.
        if (m_reads % 2 == 0)
            m_roundStart = cycles;
        else
            value = m_roundStart + static_cast<uint64_t>(roundHz[(m_reads / 2) % roundHz.size()]);
        cycles = value;
        ++m_reads;
        return value;
    }
    bool HasCycleCounter() override { return hasCounter; }
    bool QueryReferenceFrequency(int64_t& frequency) override
    {
        frequency = 1000;
        return true;
    }
    int64_t ReadReference() override { return m_reference += 1000; }

private:
    int64_t m_reference = 0;
    uint64_t m_roundStart = 0;
    size_t m_reads = 0;
};

struct InstalledCounter
{
    FakeCounter counter;
    uint32_t savedRate = CpuClockKHz;
    InstalledCounter() { SetCycleCounter(&counter); }
    ~InstalledCounter()
    {
        // Must happen before the member counter is destroyed, since the global clock was given its
        // address.
        SetCycleCounter(nullptr);
        CpuClockKHz = savedRate;
    }
};

std::vector<std::string> g_lines;
void Collect(const char* text)
{
    g_lines.emplace_back(text);
}

} // namespace

TEST(CTimerTable, RegistersAtMostTheTableSize)
{
    InstalledCounter fake;
    CTimerTable table;
    table.Init();
    static uint64_t timers[1030];
    static std::string names[1030];
    for (int i = 0; i < 1030; ++i)
    {
        names[i] = "T" + std::to_string(i);
        timers[i] = 5;
        // Registering past the limit returns 0 as well, so the result does not tell whether the
        // timer was taken; Find does.
        EXPECT_EQ(table.Register(names[i].c_str(), &timers[i]), 0u);
    }
    EXPECT_EQ(table.GetCount(), CTimerTable::MaxTimers);
    // Init has already put two entries in front, so T0 sits at index 2 and T1021 at 1023, the last
    // of 1024.
    EXPECT_EQ(table.Find("T1021"), 1023);
    EXPECT_EQ(table.Find("T1022"), -1);
    EXPECT_EQ(table.Find("system"), 0);
    EXPECT_EQ(table.Find("TIMERS"), 1);
    EXPECT_EQ(table.Find("nothing"), -1);
}

TEST(CTimerTable, ResetTickAndScopes)
{
    InstalledCounter fake;
    CTimerTable table;
    fake.counter.cycles = 1000;
    table.Init();
    static uint64_t a = 0;
    static uint64_t b = 0;
    static uint64_t c = 0;
    static uint64_t d = 0;
    table.Register("A", &a);
    table.Register("B", &b);
    table.RegisterWithParent("C", &c, &a);
    table.Register("D", &d);
    {
        CTimerScope outer(a);
        fake.counter.cycles += 30;
        {
            CTimerScope inner(c);
            fake.counter.cycles += 20;
        }
    }
    EXPECT_EQ(a, 50u) << "nested time counts in both timers";
    EXPECT_EQ(c, 20u);
    uint64_t cycles = 0;
    uint64_t parent = 0;
    table.GetTimes(table.Find("C"), cycles, parent);
    EXPECT_EQ(cycles, 20u);
    EXPECT_EQ(parent, 50u);

    fake.counter.cycles += 100;
    EXPECT_EQ(table.Tick(), 1);
    table.GetTimes(0, cycles, parent);
    EXPECT_EQ(cycles, 150u) << "System gets the time since Init";

    b = 7;
    d = 9;
    // Index 5 is D: two entries from Init, then A, B, C and D at 2 to 5.
    table.Reset(5);
    EXPECT_EQ(d, 0u);
    EXPECT_EQ(b, 7u);
    table.Reset(0);
    table.GetTimes(0, cycles, parent);
    EXPECT_EQ(cycles, 0u);
    EXPECT_EQ(a, 50u);
    table.Reset(-1);
    EXPECT_EQ(a + b + c, 0u);
}

TEST(CTimerTable, DumpLinesWithAFakeClock)
{
    InstalledCounter fake;
    CTimerTable table;
    table.Init();
    static uint64_t work = 0;
    static uint64_t orphan = 0;
    static uint64_t none = 0;
    table.Register("CGame", &work);
    table.RegisterWithParent("Orphan", &orphan, &none);
    work = 1234567;
    orphan = 99;
    fake.counter.cycles += 10000000;
    CpuClockKHz = 1000;
    g_lines.clear();
    // No Tick comes before this, yet System shows all 10000000 cycles: Dump brings it up to date
    // itself.
    table.Dump(&Collect, &Collect);
    ASSERT_EQ(g_lines.size(), 6u);
    EXPECT_EQ(g_lines[0], "Timers dump: \n");
    EXPECT_EQ(g_lines[1], std::string("System") + std::string(44, ' ') + ":100.00%  10000[ms]\n");
    // 1234567 of 10000000 cycles is 12.34567%, cut to 12.34 rather than rounded. At 1000 cycles
    // per millisecond the time is likewise cut, from 1234.567 to 1234. Names are padded to 50
    // characters.
    EXPECT_EQ(g_lines[3], std::string("CGame") + std::string(45, ' ') + ": 12.34%   1234[ms]\n");
    // A parent total of 0 gives a share of 0 instead of a division fault.
    EXPECT_EQ(g_lines[4], std::string("Orphan") + std::string(44, ' ') + ":  0.00%      0[ms]\n");
    EXPECT_EQ(g_lines[5], "...OK\n");

    // Without a clock rate (and no counter to measure it with) the milliseconds show 0.
    CpuClockKHz = 0;
    fake.counter.hasCounter = false;
    g_lines.clear();
    table.Dump(&Collect, &Collect);
    EXPECT_EQ(g_lines[3], std::string("CGame") + std::string(45, ' ') + ": 12.34%      0[ms]\n");
    EXPECT_EQ(CpuClockKHz, 0u);
}

TEST(MeasureCpuClock, AveragesTheFiveLowestRounds)
{
    InstalledCounter fake;
    std::vector<int64_t> rounds(101, 3000000000);
    rounds[3] = 2000010000;
    rounds[20] = 2000002000;
    rounds[50] = 2000006000;
    rounds[77] = 2000000000;
    rounds[100] = 2000002000;
    rounds[60] = 2000900000; // the sixth lowest is dropped
    fake.counter.roundHz = rounds;
    CpuClockKHz = 0;
    MeasureCpuClock();
    // Above 2000000000 Hz the five lowest lie 0, 2000, 2000, 6000 and 10000, on average 4000,
    // which gives 2000004 kHz. Equal rounds both count, and so does the last of the 101.
    EXPECT_EQ(CpuClockKHz, 2000004u);
}

TEST(MeasureCpuClock, RoundsHalfUp)
{
    struct Case
    {
        int64_t hz;
        uint32_t khz;
    };
    for (const Case& c : {Case{1000000550, 1000001}, Case{1000000499, 1000000}, Case{1000000500, 1000001}})
    {
        InstalledCounter fake;
        // The single entry serves for each round, so the average is the entry itself and only the
        // rounding to kHz remains: 1000000499 goes down, 1000000500 up.
        fake.counter.roundHz = {c.hz};
        MeasureCpuClock();
        EXPECT_EQ(CpuClockKHz, c.khz) << c.hz;
    }
}

TEST(MeasureCpuClock, DefaultClockIsNanoseconds)
{
    // No fake is installed at this point, so the default clock is measured: 1000000 kHz is one
    // cycle per nanosecond.
    CpuClockKHz = 0;
    MeasureCpuClock();
    EXPECT_EQ(CpuClockKHz, 1000000u);
    uint64_t first = ReadTimeStampCounter();
    EXPECT_GE(ReadTimeStampCounter(), first);
    {
        InstalledCounter fake;
        fake.counter.hasCounter = false;
        CpuClockKHz = 0;
        MeasureCpuClock();
        EXPECT_EQ(CpuClockKHz, 0u);
    }
}

TEST(CTimerTable, StreamReadsAndWritesAddToTheirOwnTimers)
{
    // Every reading moves the clock by 10 cycles, so each measured section adds exactly 10.
    FakeCounter counter;
    counter.roundHz = {10};
    SetCycleCounter(&counter);
    struct Restore
    {
        // Declared after counter, restore is destroyed before it, so the global clock lets go of
        // the counter while it still exists.
        ~Restore() { SetCycleCounter(nullptr); }
    } restore;

    uint8_t* block = nullptr;
    int32_t size = 0;
    const uint64_t readBefore = Timer_CSWDFile_read;
    const uint64_t writeBefore = Timer_CSWDFile_write;
    {
        CMemoryStream out(&block, &size, CStream::ModeWrite);
        out.write("abcdefgh", 8);
    }
    EXPECT_EQ(Timer_CSWDFile_write - writeBefore, 10u);
    EXPECT_EQ(Timer_CSWDFile_read, readBefore);

    char text[16] = {};
    int32_t count = 0;
    CMemoryStream in(&block, &size, CStream::ModeRead);
    // The stream holds 8 bytes: read takes 4, ReadSome asks for 8 with only 4 left, and the single
    // byte wanted next is no longer there. Three calls at 10 cycles each make 30.
    in.read(text, 4).ReadSome(text + 4, 8, count);
    // A refused read is measured too.
    in.read(text, 1);
    EXPECT_EQ(Timer_CSWDFile_read - readBefore, 30u);
    EXPECT_EQ(Timer_CSWDFile_write - writeBefore, 10u);
    in.Close();
    delete[] block;
}

TEST(CTimerTable, LapsShareTheirReadingsAndAddUpToTheWhole)
{
    InstalledCounter fake;
    fake.counter.cycles = 500;
    uint64_t whole = 0;
    uint64_t first = 0;
    uint64_t second = 0;
    {
        CTimerLaps laps(whole);
        fake.counter.cycles += 5;
        // Next ends the part that is open, if there is one, and opens the given one, so the first
        // 5 cycles reach no part.
        laps.Next(first);
        fake.counter.cycles += 20;
        laps.Next(second);
        fake.counter.cycles += 30;
    }
    EXPECT_EQ(first, 20u);
    EXPECT_EQ(second, 30u) << "the last part ends with the whole";
    EXPECT_EQ(whole, 55u) << "time before the first part belongs to the whole alone";

    // A whole left before any part, and one left with its part open (an early return).
    uint64_t early = 0;
    {
        CTimerLaps laps(early);
        fake.counter.cycles += 7;
    }
    EXPECT_EQ(early, 7u);
    EXPECT_EQ(first, 20u);
    {
        CTimerLaps laps(early);
        laps.Next(first);
        fake.counter.cycles += 4;
    }
    // 7 from the block before plus 4, while first grows from 20 to 24: leaving the scope closes
    // the open part along with the whole.
    EXPECT_EQ(early, 11u);
    EXPECT_EQ(first, 24u);
}
