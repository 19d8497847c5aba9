// A side's command queue: ExecuteCommands draining 50 queued unit commands, each for a selection of 100 units, next
// to the same 5,000 calls of the units' command entry made directly (acknowledgement, list handling, the class's own
// handling). The drain's time (QueueAndDrain less QueueOnly) against the direct calls is the queue's share:
// numbering, handing the entries over with their references, the all-accept test and routing. The units keep the
// command they were given (one reference), as a unit's current command does. Beside them, QueueAndDrainOrders: 50
// unit orders (command 348) a tick over 20 factories of one production group, each tested, paid and queued by the
// factory whose turn it is (taken back again outside the timing). And MoveOrder: one move order a tick for 100 units
// standing in a block, given plainly (every unit the same target) and as a square formation (the centre, the rows by
// size, a cell of its own for each), in the same run.
#include "app/state/CGame.h"
#include "bench/BenchSupport.h"
#include "bench/BenchWorld.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerQueueTables.h"
#include "world/CW.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

constexpr int32_t CommandsPerTick = 50;
constexpr int32_t SelectionSize = 100;
constexpr int32_t Factories = 20;

// A factory type whose group houses plenty, and a unit it makes for one money unit.
constexpr const char* kFactoryTypes = R"(
category type 5
record "BenchFactory" size 125 @0 0x10111 @1 "BenchFactory3" @23 100 @92 1 @93 1 @100 100000
category type 1
record "BenchSoldier" size 135 @0 0x300111 @1 "BenchFactory3" @13 1 @14 1000 @23 100 @94 "BenchFactory"
)";

class BenchUnit : public CActive
{
public:
    BenchUnit(CPlayer* owner)
    {
        m_flags |= FlagLinked | FlagActive;
        SetPlayer(owner);
    }
    ~BenchUnit() override { Keep(nullptr); }
    void Put(int32_t x, int32_t y) { m_ptLoc.SetU(static_cast<uint16_t>(x * 256), static_cast<uint16_t>(y * 256), 0); }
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

// A side with 20 factories of one production group on a map, and the orders it queues each tick.
struct FactorySide
{
    FactorySide() : map(kFactoryTypes, "BenchFactory3")
    {
        soldier = FindRecordByName("BenchSoldier");
        gamePlayer.m_iff = 1 << 2;
        player = new CPlayer();
        player->SetGamePlayer(&gamePlayer);
        player->SetWorld(CGame::GetCurrentWorld());
        for (int32_t i = 0; i < Factories; ++i)
        {
            auto* factory = new CBuilding();
            factory->InitFromType(FindRecordByName("BenchFactory"));
            factory->SetPlayer(player);
            factory->PlaceAtCell(16 + (i % 5) * 8, 16 + (i / 5) * 8, 0, 0, 0, 1);
            factories.push_back(factory);
        }
        for (int32_t i = 0; i < CommandsPerTick; ++i)
        {
            orders.push_back(new CCommand(348));
            orders.back()->m_dwObjID = soldier;
        }
        Refill();
    }
    ~FactorySide()
    {
        for (CCommand* order : orders)
            order->Release();
        // Off the map while their side still exists.
        for (CBuilding* factory : factories)
        {
            factory->UnregisterNet(0);
            factory->Release();
        }
        player->Release();
    }
    // The orders waiting in the factories.
    int32_t Queued()
    {
        int32_t queued = 0;
        for (CBuilding* factory : factories)
            queued += factory->GetQueue().GetSize();
        return queued;
    }
    // Every order of the tick taken back, and the money as before.
    void TakeBack()
    {
        auto* cancel = new CCommand(349);
        cancel->m_dwObjID = soldier;
        for (int32_t i = 0; i < CommandsPerTick; ++i)
            player->SetPlayerCommand1(cancel);
        cancel->Release();
        Refill();
    }
    void Refill()
    {
        player->m_moneyMaximum = 1.0e6f;
        player->m_money = 1000.0f;
    }

    benchworld::RollingWorld map;
    CGamePlayer gamePlayer;
    CPlayer* player = nullptr;
    int32_t soldier = -1;
    std::vector<CBuilding*> factories;
    std::vector<CCommand*> orders;
};

// Queuing 50 unit orders as the giver does it (no units), then the drain: each order's tests, the choice of the
// factory in turn, the payment and the factory's queue entry.
void QueueAndDrainOrders(benchmark::State& state)
{
    FactorySide side;
    CRefArray none;
    CRefArray* holder = &none;
    for (auto _ : state)
    {
        for (CCommand* order : side.orders)
            side.player->AddCommand(order, &holder);
        side.player->ExecuteCommands(0);
        state.PauseTiming();
        if (side.Queued() != CommandsPerTick)
        {
            state.SkipWithError("the factories did not queue every order");
            break;
        }
        side.TakeBack();
        state.ResumeTiming();
    }
    state.counters["orders/s"] = benchmark::Counter(CommandsPerTick, benchmark::Counter::kIsIterationInvariantRate);
}

// A side of 100 units in a 10 x 10 block of a 256 x 256 world of its own, and one move order 80 cells away.
struct FormationSide
{
    FormationSide()
    {
        world.m_rect = CInt4(0, 0, 256, 256);
        world.m_nBorder = 16;
        gamePlayer.m_iff = 1 << 2;
        player = new CPlayer();
        player->SetGamePlayer(&gamePlayer);
        player->SetWorld(&world);
        for (int32_t i = 0; i < SelectionSize; ++i)
        {
            auto* unit = new BenchUnit(player);
            unit->Put(40 + i % 10, 40 + i / 10);
            units.Add(unit);
        }
        move = new CCommand(7);
        move->m_pos1 = CByte3(120, 120, 0);
    }
    ~FormationSide()
    {
        units.SetSize(0, -1, 1);
        move->Release();
        player->Release();
    }

    CW world;
    CGamePlayer gamePlayer;
    CPlayer* player = nullptr;
    CPlayerUnitList units;
    CCommand* move = nullptr;
};

// The order as the side's command drain hands it on: formation 0 gives every unit the order itself, 2 a square.
void MoveOrder(benchmark::State& state, uint32_t formation)
{
    FormationSide side;
    side.move->m_dwParam = formation;
    for (auto _ : state)
    {
        side.player->MoveInFormation(side.move, side.units);
        benchmark::ClobberMemory();
    }
    state.counters["unit commands/s"] = benchmark::Counter(SelectionSize, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK_CAPTURE(MoveOrder, plain, 0u);
BENCHMARK_CAPTURE(MoveOrder, square, 2u);
BENCHMARK(DirectSetCommand);
BENCHMARK(QueueOnly);
BENCHMARK(QueueAndDrain);
BENCHMARK(QueueAndDrainOrders);
TARNHELVE_BENCHMARK_MAIN("none: everything is made in memory by the benchmark");
