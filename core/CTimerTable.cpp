/*
 * Keeps a table of pointers to cycle counters that live elsewhere, and reports each as a share of
 * its parent's total. Scopes and laps add time stamp differences straight to the counters without
 * looking anything up in the table, and count themselves so that Tick can charge the profiler's
 * own cost. Registration only makes a counter visible to lookup, reset and the report, which is
 * written when the process ends.
 */
#include "core/CTimerTable.h"

#include "core/CCycleCounter.h"
#include "core/DebugPrint.h"

#include <cstdio>
#include <new>

namespace
{

bool EqualIgnoringCase(const char* a, const char* b)
{
    // Folds ASCII letters only; other bytes must match exactly.
    for (;; ++a, ++b)
    {
        auto ca = static_cast<unsigned char>(*a);
        auto cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca + 32);
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb + 32);
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

// The table is never destroyed: timers measure until the very end of the process.
alignas(CTimerTable) unsigned char g_tableStorage[sizeof(CTimerTable)];

// Writes the table to the debug output when the process ends.
struct DumpAtExit
{
    // Building the table here makes the report appear even if nothing registers a timer.
    DumpAtExit() { CTimerTable::Instance(); }
    ~DumpAtExit() { CTimerTable::Instance().Dump(); }
} g_dumpAtExit;

} // namespace

CTimerTable& CTimerTable::Instance()
{
    static CTimerTable* table = []
    {
        // Init runs before the pointer is handed out, so no caller sees a table without its first
        // two entries. Init must not call Instance itself, as that would re-enter this
        // initialiser.
        auto* created = new (g_tableStorage) CTimerTable();
        created->Init();
        return created;
    }();
    return *table;
}

void CTimerTable::Init()
{
    m_start = ReadTimeStampCounter();
    // "System" must stay at index 0, which Reset treats specially. It is its own parent, so it
    // reports 100% once it holds time.
    m_entries[0] = {&m_systemTotal, &m_systemTotal, "System"};
    m_entries[1] = {&m_timersTotal, &m_systemTotal, "Timers"};
    m_count = 2;
    Store(m_timersTotal, 0);

    // Each round imitates a measured section: two readings, one count and one addition. The
    // average becomes the cost per section, and the count is cleared afterwards so that these
    // rounds are not charged at the first Tick.
    uint64_t stamp = ReadTimeStampCounter();
    for (int32_t i = 0; i < OverheadRounds; ++i)
    {
        uint64_t begin = ReadTimeStampCounter();
        CountMeasurement();
        Add(m_timersTotal, ReadTimeStampCounter() - begin);
    }
    m_overhead = (ReadTimeStampCounter() - stamp) / OverheadRounds;
    Store(s_measurements, 0);
}

uint64_t CTimerTable::Register(const char* name, uint64_t* cycles)
{
    return RegisterWithParent(name, cycles, &m_systemTotal);
}

uint64_t CTimerTable::RegisterWithParent(const char* name, uint64_t* cycles, uint64_t* parent)
{
    // A full table drops the timer silently; its counter still accumulates but is not reported.
    // The name is kept as a pointer and must outlive the table.
    if (m_count < MaxTimers)
        m_entries[m_count++] = {cycles, parent, name};
    // The result initialises the counter being registered, so it starts at 0.
    return 0;
}

int32_t CTimerTable::Tick()
{
    uint64_t now = ReadTimeStampCounter();
    Add(m_systemTotal, now - m_start);
    m_start = now;
    // With an overhead of 40 cycles, 1000 sections add 40000.
    Add(m_timersTotal, m_overhead * Load(s_measurements));
    Store(s_measurements, 0);
    return 1;
}

int32_t CTimerTable::Find(const char* name) const
{
    if (name == nullptr)
        return -1;
    for (int32_t i = 0; i < m_count; ++i)
    {
        if (EqualIgnoringCase(m_entries[i].name, name))
            return i;
    }
    return -1;
}

void CTimerTable::GetTimes(int32_t index, uint64_t& cycles, uint64_t& parentTotal) const
{
    // The index is not checked; it must come from Find or lie below GetCount.
    const Entry& entry = m_entries[index];
    cycles = Load(*entry.cycles);
    parentTotal = entry.parent != nullptr ? Load(*entry.parent) : 0;
}

void CTimerTable::Reset(int32_t index)
{
    // Entry 0 is zeroed by the loop as well, so its period start has to move along. An index
    // outside the table changes nothing.
    if (index == -1)
    {
        for (int32_t i = 0; i < m_count; ++i)
            Store(*m_entries[i].cycles, 0);
        m_start = ReadTimeStampCounter();
    }
    else if (index == 0)
    {
        m_start = ReadTimeStampCounter();
        Store(m_systemTotal, 0);
    }
    else if (index > 0 && index < m_count)
    {
        Store(*m_entries[index].cycles, 0);
    }
}

void CTimerTable::Dump()
{
    Dump([](const char* text) { DebugPrint("%s", text); }, &OutputDebugText);
}

void CTimerTable::Dump(void (*print)(const char* text), void (*raw)(const char* text))
{
    Store(m_systemTotal, ReadTimeStampCounter() - m_start);
    print("Timers dump: \n");
    for (int32_t i = 0; i < m_count; ++i)
    {
        if (CpuClockKHz == 0)
            MeasureCpuClock();
        uint64_t cycles = 0;
        uint64_t parentTotal = 0;
        // The share is in hundredths of a percent: 1 cycle of 8 gives 1250, printed as 12.50%. The
        // 128-bit product keeps large cycle counts from overflowing when multiplied by 10000.
        GetTimes(i, cycles, parentTotal);
        // Without a parent total or a clock rate there is nothing to divide by: those columns show 0.
        uint64_t share =
            parentTotal != 0 ? static_cast<uint64_t>(static_cast<unsigned __int128>(cycles) * 10000u / parentTotal) : 0;
        uint64_t ms = CpuClockKHz != 0 ? cycles / CpuClockKHz : 0;
        char line[160];
        std::snprintf(line, sizeof(line), "%-50s:%3d.%02d%% %6d[ms]\n", m_entries[i].name,
                      static_cast<int32_t>(share / 100), static_cast<int32_t>(share % 100), static_cast<int32_t>(ms));
        raw(line);
    }
    print("...OK\n");
}

CTimerScope::CTimerScope(uint64_t& cycles) : m_cycles(cycles), m_begin(ReadTimeStampCounter())
{
    CTimerTable::CountMeasurement();
}

CTimerScope::~CTimerScope()
{
    CTimerTable::Add(m_cycles, ReadTimeStampCounter() - m_begin);
}

// m_last copies m_begin, which relies on m_begin being declared first in the class.
CTimerLaps::CTimerLaps(uint64_t& whole) : m_whole(whole), m_begin(ReadTimeStampCounter()), m_last(m_begin)
{
    CTimerTable::CountMeasurement();
}

CTimerLaps::~CTimerLaps()
{
    // One reading closes both the last section and the whole, so they end at the same instant.
    const uint64_t now = ReadTimeStampCounter();
    if (m_open != nullptr)
        CTimerTable::Add(*m_open, now - m_last);
    CTimerTable::Add(m_whole, now - m_begin);
}

void CTimerLaps::Next(uint64_t& cycles)
{
    // With readings 100 at construction, 130 and 180 at two calls and 200 at the end, the sections
    // get 50 and 20 and the whole gets 100.
    const uint64_t now = ReadTimeStampCounter();
    if (m_open != nullptr)
        CTimerTable::Add(*m_open, now - m_last);
    CTimerTable::CountMeasurement();
    m_open = &cycles;
    m_last = now;
}
