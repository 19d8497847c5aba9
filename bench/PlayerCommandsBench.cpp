// A side's command queue: ExecuteCommands draining 50 queued unit commands, each for a selection of 100 units, next
// to the same 5,000 calls of the units' command entry made directly (acknowledgement, list handling, the class's own
// handling). The drain's time (QueueAndDrain less QueueOnly) against the direct calls is the queue's share:
// numbering, handing the entries over with their references, the all-accept test and routing. The units keep the
// command they were given (one reference), as a unit's current command does.
#include "bench/BenchSupport.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

constexpr int32_t CommandsPerTick = 50;
constexpr int32_t SelectionSize = 100;

class BenchUnit : public CActive
{
public:
    BenchUnit(CPlayer* owner)
    {
        m_flags |= FlagLinked | FlagActive;
        SetPlayer(owner);
    }
    ~BenchUnit() override { Keep(nullptr); }
    // The class's own handling: the unit keeps the command it was given.
    using CActive::SetCommand;
    int32_t SetCommand(CCommand* command) override
    {
        Keep(command);
        return 1;
    }
    void Keep(CCommand* command)
    {
        if (command != nullptr)
            command->AddRef();
        if (m_pCurrent != nullptr)
            m_pCurrent->Release();
        m_pCurrent = command;
    }

private:
    CCommand* m_pCurrent = nullptr;
};

// A side in a world with its selection of units and the commands it gives them.
struct Side
{
    Side()
    {
        gamePlayer.m_iff = 1 << 2;
        player = new CPlayer();
        player->SetGamePlayer(&gamePlayer);
        player->SetWorld(&world);
        for (int32_t i = 0; i < SelectionSize; ++i)
        {
            units.push_back(new BenchUnit(player));
            units.back()->AddRef();
            selection.Add(units.back());
        }
        for (int32_t i = 0; i < CommandsPerTick; ++i)
            commands.push_back(new CCommand(static_cast<uint16_t>(12 + i % 2)));
    }
    ~Side()
    {
        selection.RemoveAll();
        for (CCommand* command : commands)
            command->Release();
        for (BenchUnit* unit : units)
            unit->Release();
        player->Release();
    }

    CW world;
    CGamePlayer gamePlayer;
    CPlayer* player = nullptr;
    std::vector<BenchUnit*> units;
    CRefArray selection;
    std::vector<CCommand*> commands;
};

// Queuing alone, the queue then dropped unexecuted (its references released as the drain releases them): the drain's
// own time is QueueAndDrain less this.
void QueueOnly(benchmark::State& state)
{
    Side side;
    CRefArray* holder = &side.selection;
    for (auto _ : state)
    {
        for (CCommand* command : side.commands)
            side.player->AddCommand(command, &holder);
        side.player->m_aQueue.SetSize(0, -1, 0);
        side.player->m_bQueueFilled = 0;
    }
}

void DirectSetCommand(benchmark::State& state)
{
    Side side;
    for (auto _ : state)
    {
        for (CCommand* command : side.commands)
        {
            for (BenchUnit* unit : side.units)
                unit->SetCommand(command, 1, 1, 0);
        }
        benchmark::ClobberMemory();
    }
    state.counters["unit commands/s"] =
        benchmark::Counter(CommandsPerTick * SelectionSize, benchmark::Counter::kIsIterationInvariantRate);
}

// Queuing as the giver does it, then the drain: the whole road of a command through the side.
void QueueAndDrain(benchmark::State& state)
{
    Side side;
    CRefArray* holder = &side.selection;
    for (auto _ : state)
    {
        for (CCommand* command : side.commands)
            side.player->AddCommand(command, &holder);
        side.player->ExecuteCommands(0);
    }
    state.counters["unit commands/s"] =
        benchmark::Counter(CommandsPerTick * SelectionSize, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(DirectSetCommand);
BENCHMARK(QueueOnly);
BENCHMARK(QueueAndDrain);
TARNHELVE_BENCHMARK_MAIN("none: everything is made in memory by the benchmark");
