#pragma once

#include <atomic>
#include <cstdint>

// The profiler table: named 64-bit cycle accumulators, each registered once by its own static initialiser:
//     uint64_t Timer_CThing_Step = CTimerTable::Instance().Register("CThing_Step", &Timer_CThing_Step);
// and measured with a CTimerScope around the step.
class CTimerTable
{
public:
    static constexpr int32_t MaxTimers = 1024;
    static constexpr int32_t OverheadRounds = 1000;

    // The program's table, built and initialised on first use (so registrations may run in any order).
    static CTimerTable& Instance();

    CTimerTable() = default;
    CTimerTable(const CTimerTable&) = delete;
    CTimerTable& operator=(const CTimerTable&) = delete;

    // Builds the entries "System" and "Timers" and measures what one measured section costs.
    void Init();
    uint64_t Register(const char* name, uint64_t* cycles);
    uint64_t RegisterWithParent(const char* name, uint64_t* cycles, uint64_t* parent);
    // Closes a reporting period: "System" gets the time since the last one, "Timers" the profiler's own cost.
    int32_t Tick();
    // Index of the first entry named so, ignoring case; -1 when none.
    int32_t Find(const char* name) const;
    void GetTimes(int32_t index, uint64_t& cycles, uint64_t& parentTotal) const;
    // -1 zeroes every timer and restarts the period; 0 restarts the period and zeroes "System"; others zero one.
    void Reset(int32_t index);
    // Writes the table to the debug output.
    void Dump();
    // The same through the given writers: header and footer lines through `print`, timer lines through `raw`.
    void Dump(void (*print)(const char* text), void (*raw)(const char* text));

    int32_t GetCount() const { return m_count; }
    const char* GetName(int32_t index) const { return m_entries[index].name; }

    // Counts one measured section; the cost of each is charged to "Timers" at the next Tick.
    static void CountMeasurement() { Add(s_measurements, 1); }

    // Adds to an accumulator that several threads may touch. Like the plain counters they stand for, concurrent
    // additions may be lost, which no decision of the program depends on.
    static void Add(uint64_t& target, uint64_t value)
    {
        std::atomic_ref<uint64_t> ref(target);
        ref.store(ref.load(std::memory_order_relaxed) + value, std::memory_order_relaxed);
    }
    static uint64_t Load(const uint64_t& target)
    {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(target)).load(std::memory_order_relaxed);
    }
    static void Store(uint64_t& target, uint64_t value)
    {
        std::atomic_ref<uint64_t>(target).store(value, std::memory_order_relaxed);
    }

private:
    struct Entry
    {
        uint64_t* cycles;
        uint64_t* parent;
        const char* name;
    };

    Entry m_entries[MaxTimers] = {};
    int32_t m_count = 0;
    uint64_t m_start = 0;
    uint64_t m_systemTotal = 0;
    uint64_t m_overhead = 0;
    uint64_t m_timersTotal = 0;

    alignas(8) static inline uint64_t s_measurements = 0;
};

// A measured section: adds the cycles between its construction and its end to one timer.
class CTimerScope
{
public:
    explicit CTimerScope(uint64_t& cycles);
    ~CTimerScope();
    CTimerScope(const CTimerScope&) = delete;
    CTimerScope& operator=(const CTimerScope&) = delete;

private:
    uint64_t& m_cycles;
    uint64_t m_begin;
};

// Measured sections that follow one another inside a measured whole and share their clock readings: one reading ends
// a section and starts the next, so a whole of n sections costs n + 1 readings instead of 2n + 2. Time before the
// first section belongs to the whole alone; the last section ends with the whole.
class CTimerLaps
{
public:
    explicit CTimerLaps(uint64_t& whole);
    ~CTimerLaps();
    CTimerLaps(const CTimerLaps&) = delete;
    CTimerLaps& operator=(const CTimerLaps&) = delete;

    // Ends the open section, if any, and opens the next one, measured into `cycles`.
    void Next(uint64_t& cycles);

private:
    uint64_t& m_whole;
    uint64_t* m_open = nullptr;
    uint64_t m_begin;
    uint64_t m_last;
};
