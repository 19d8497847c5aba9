/*
 * Drives smoke effect objects tick by tick and checks what comes out: phases, puffs, position,
 * cell occupancy, saved bytes and trace lines. The type table below is loaded for each test, and
 * Make turns one of its records into a placed smoke that the test then drives through Step. Step
 * answers 1 while the smoke goes on and 0 once it is finished. The full-tick flag and the trace
 * switches are globals, so the fixture sets them before a test. Tests normally take a smoke off
 * the map with UnregisterNet and then drop their own reference with Release.
 */
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/MathTables.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CCommand.h"
#include "objects/ObjectCreation.h"
#include "objects/effects/CParticleTimer.h"
#include "objects/effects/CSmoke.h"
#include "objects/units/CMoveable.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/objects/ObjectsOnMap.h"
#include "tests/support/TraceCapture.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using testsupport::OnMap;

// 19 names the follow-up smoke; 33 variant period, 34-36 puff meshes, 37-39 puff lives, 40 emission period, 41-43
// fade-in, full and fade-out, 44 rise, 45 emission distance. Burning smoke: 46 damage period, 47 life, 48-52 damage.
constexpr const char* kSmokeTypes = R"(
category type 5
record "Column" size 46 @0 0x80411 @1 "M1" @19 "After" @33 3 @34 "P0" "P1" "P2" @37 5 6 7 @40 4 @41 10 20 10 @44 3 @45 300
record "After" size 46 @0 0x80411 @1 "M1" @33 0 @37 50 50 50 @40 4 @41 10 20 10
record "Plain" size 46 @0 0x80411 @1 "M1" @37 3 3 3 @40 100 @41 100 100 100
record "Emitting" size 46 @0 0x80411 @1 "Emit3" @19 "After"
record "Fire" size 57 @0 0x1080411 @1 "M1" @37 3 3 3 @40 2 @41 10 20 10 @46 3 @47 40 @48 10 0 0 0 0
record "ShortFire" size 57 @0 0x1080411 @1 "M1" @37 30 30 30 @40 2 @41 10 20 10 @46 3 @47 3 @48 0 0 0 0 0
record "Post" size 50 @0 0x211 @1 "M1"
record "Walker" size 135 @0 0x300111 @1 "M1" @23 100 @99 1 1 1 1 1 1 @109 "Poses"
record "Poses" size 260 @19 1 @20 1 @83 20 @84 21 @85 22 @86 23 @87 10 @88 11 @89 12 @90 13 @91 14 @92 15 @169 30 @170 32
)";

// A unit that keeps the commands its class is given.
class EscapeProbe : public CMoveable
{
public:
    using CMoveable::SetCommand;
    // The using line above keeps the base overloads of SetCommand visible, because declaring one
    // here would otherwise hide them. The command is recorded and answered with 1 but not carried
    // out, so the unit stays in its cell and can be hit again.
    int32_t SetCommand(CCommand* command) override
    {
        commands.push_back(command->m_nCom);
        cells.push_back(command->m_pos1);
        return 1;
    }
    // Entry i here and entry i of cells come from the same command.
    std::vector<uint16_t> commands;
    std::vector<CByte3> cells;
};

} // namespace

// Shared ground for the smoke tests: meshes, types, one world and a trace capture, with helpers
// that place smokes and read or write cell occupancy.
class Smokes : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        for (const char* name : {"P0", "P1", "P2", CSmoke::DefaultPuffMesh})
            m_meshes.Register(Mesh(name, {1, 1, 1, 1}));
        // The emitter kind on this mesh is what makes the "Emitting" type an emitter smoke, which
        // runs by the mesh's emission ticks (3) instead of the puff and phase fields its record
        // leaves out.
        CMeshInfo emit = Mesh("Emit3", {1, 1, 1, 1});
        emit.m_kind = CMeshInfo::KindParticleEmitter;
        emit.m_emitTicks = 3;
        m_meshes.Register(emit);
        partest::LoadText(kSmokeTypes);
        m_world = AddWorld(0);
        // Steps count as full ticks unless a test changes this; the emitter test does, and sets it
        // back to 1.
        g_bFullTick = 1;
        SetNetTraceOffline(1);
        // Channel 6 carries the smoke lines that the tests read back through m_trace.
        SetNetTraceSwitch(6, 1);
    }
    void TearDown() override
    {
        SetNetTraceSwitch(6, 0);
        SetNetTraceOffline(0);
        // A failed ASSERT leaves the test before its own clean-up, so whatever is still on the map
        // is taken off here, before the base fixture is torn down.
        for (CMapObject* object : OnMap<CMapObject>())
            object->UnregisterNet(0);
        ObjectFixture::TearDown();
    }

    static CShort3 At(int32_t cellX, int32_t cellY, int32_t level = 0)
    {
        CShort3 position;
        // A cell is 256 units wide and a level 8192 (1 << 13). The centre of cell 8 is 8 * 256 +
        // 128 = 0x880.
        position.SetU(CellCentre(cellX), CellCentre(cellY), static_cast<uint16_t>(level << 13));
        return position;
    }
    // A smoke of a type placed at a cell (the caller holds the reference).
    template <class T = CSmoke>
    static T* Make(const char* type, int32_t cellX, int32_t cellY)
    {
        auto* smoke = new T(1, At(cellX, cellY));
        // EXPECT is used because an ASSERT needs a function that returns void.
        EXPECT_EQ(smoke->InitFromType(FindRecordByName(type)), 1);
        smoke->SetPlayerMask(1);
        smoke->SetPosition(At(cellX, cellY), CByte3(), CMapObject::PositionEnter);
        // Must follow SetPosition, since the starting variant is worked out from the position.
        smoke->RandomizeFromPos();
        return smoke;
    }
    static uint32_t CellCode(int32_t x, int32_t y) { return CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], 0); }
    static void SetCellCode(int32_t x, int32_t y, uint32_t code)
    {
        // Taken by reference so that the new code lands in the cell layer itself; this helper and
        // CellCode both work on level 0.
        uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
        word = WithCellOccupancy(word, 0, code);
    }
    // Counts the smokes on the map that carry a trace tag. With FollowUpTag this tells whether an
    // ending smoke has made its successor.
    static int32_t CountTagged(int32_t tag)
    {
        int32_t count = 0;
        for (CSmoke* smoke : OnMap<CSmoke>())
            count += smoke->GetTraceTag() == tag ? 1 : 0;
        return count;
    }

    CW* m_world = nullptr;
    testsupport::TraceCapture m_trace;
};

TEST_F(Smokes, PhasesRunOnTimeAndTheLastPuffTakesTheSmoke)
{
    struct Case
    {
        bool loop;
    };
    for (const Case c : {Case{false}, Case{true}})
    {
        SCOPED_TRACE(c.loop);
        CSmoke* smoke = Make("Column", 8, 8);
        if (c.loop)
            smoke->SetLoop();
        // Indexed by step number from 1, so 51 entries hold the 50 steps of the looping run; the
        // -1 at index 0 is never read.
        std::vector<int32_t> phaseAt(51, -1);
        int32_t step = 0;
        for (step = 1; step <= (c.loop ? 50 : 40); ++step)
        {
            EXPECT_EQ(smoke->Step(0), 1);
            phaseAt[step] = smoke->GetPhase();
        }
        // Fade-in 10, full 20 and fade-out 10 put the changes at steps 10, 10 + 20 = 30 and 30 +
        // 10 = 40. Both sides of a change are checked, so a shift of one tick shows.
        EXPECT_EQ(phaseAt[9], CSmoke::PhaseFadeIn);
        EXPECT_EQ(phaseAt[10], CSmoke::PhaseFull);
        EXPECT_EQ(phaseAt[29], CSmoke::PhaseFull);
        EXPECT_EQ(phaseAt[30], CSmoke::PhaseFadeOut);
        EXPECT_EQ(phaseAt[39], CSmoke::PhaseFadeOut);
        // A looping smoke starts over and never hands over; the other ends and makes its follow-up.
        EXPECT_EQ(phaseAt[40], c.loop ? CSmoke::PhaseFadeIn : CSmoke::PhaseEnded);
        // The follow-up is already on the map here, while the old smoke still has puffs to run
        // out.
        EXPECT_EQ(CountTagged(CSmoke::FollowUpTag), c.loop ? 0 : 1);
        if (c.loop)
        {
            // The second round keeps the same timing: fade-in starts again at step 40 and lasts 10
            // ticks.
            EXPECT_EQ(phaseAt[50], CSmoke::PhaseFull);
            smoke->UnregisterNet(0);
            smoke->Release();
            continue;
        }
        // Ended: the puffs run out, and the smoke goes in the tick its last puffs die.
        CSmoke* again = smoke;
        m_trace.Clear();
        ASSERT_FALSE(again->GetPuffs().empty());
        int32_t answer = 1;
        // The bound of 100 steps keeps a smoke that never finishes from hanging the test.
        while (answer == 1 && step < 100)
        {
            // Read before the step, because the step itself uses up the last tick of these puffs.
            // Puffs of different ages may be left, so all of them must be at 1.
            const bool lastPuffsGo = std::all_of(again->GetPuffs().begin(), again->GetPuffs().end(),
                                                 [](const CSmoke::Puff& puff) { return puff.life == 1; });
            answer = again->Step(0);
            EXPECT_EQ(answer == 0, lastPuffsGo);
            ++step;
        }
        EXPECT_FALSE(again->IsPlaced());
        const std::vector<std::string> lines = m_trace.Channel(6);
        ASSERT_FALSE(lines.empty());
        // 0x880 is the centre of cell 8.
        EXPECT_EQ(lines.back(), "CSmoke::Step: last: pos=(0x880, 0x880, 0x0), tick=0\n");
        again->Release();
        // The follow-up is still on the map and would spoil the looping case, which expects to
        // count none.
        for (CSmoke* left : OnMap<CSmoke>())
            left->UnregisterNet(0);
    }
}

TEST_F(Smokes, StopHoldsInFadeInAndFadesOutOtherwise)
{
    struct Case
    {
        int32_t stepsBefore;
        int32_t phaseAfterStop;
        int32_t ticksToStopped;
    };
    // After 5 steps the smoke is still fading in and stops at once. After 15 it is in its full
    // phase (10 to 29), so it first goes through the whole fade-out of 10 ticks.
    for (const Case c : {Case{5, CSmoke::PhaseStopped, 0}, Case{15, CSmoke::PhaseFadeOut, 10}})
    {
        SCOPED_TRACE(c.stepsBefore);
        CSmoke* smoke = Make("Column", 4, 4);
        for (int32_t i = 0; i < c.stepsBefore; ++i)
            smoke->Step(0);
        smoke->Stop();
        EXPECT_EQ(smoke->GetPhase(), c.phaseAfterStop);
        for (int32_t i = 0; i < c.ticksToStopped; ++i)
        {
            EXPECT_EQ(smoke->GetPhase(), CSmoke::PhaseFadeOut);
            EXPECT_EQ(smoke->Step(0), 1);
        }
        EXPECT_EQ(smoke->GetPhase(), CSmoke::PhaseStopped);
        // Stopped it emits no more and stays when its puffs are gone.
        for (int32_t i = 0; i < 50; ++i)
            EXPECT_EQ(smoke->Step(0), 1);
        // The longest puff life of this type is 7 ticks, so 50 steps outlast any puff emitted
        // before the stop.
        EXPECT_TRUE(smoke->GetPuffs().empty());
        EXPECT_TRUE(smoke->IsPlaced());
        // Resumed, it fades in again.
        smoke->Resume();
        EXPECT_EQ(smoke->GetPhase(), CSmoke::PhaseFadeIn);
        for (int32_t i = 0; i < 10; ++i)
            smoke->Step(0);
        EXPECT_EQ(smoke->GetPhase(), CSmoke::PhaseFull);
        smoke->UnregisterNet(0);
        smoke->Release();
    }
}

TEST_F(Smokes, FollowsPositionOrFacingAndEndsWithItsObject)
{
    struct Case
    {
        bool facing;
        uint8_t turnTo;
        int32_t moveCells;
        int32_t expectCellX;
        int32_t expectCellY;
        uint8_t expectFacing;
    };
    // Two cells east of a post facing north: turned east it lies two cells south; moved, it moves along.
    for (const Case c : {Case{true, 64, 0, 10, 12, 64}, Case{false, 64, 1, 13, 11, 0}})
    {
        SCOPED_TRACE(c.facing);
        CGeneric* post = CreateGameObject(FindRecordByName("Post"), nullptr, 1, 0);
        ASSERT_NE(post, nullptr);
        post->CreatePos(10, 10, 0, 0, 0, 1);
        CSmoke* smoke = Make("Column", 12, 10);
        if (c.facing)
            smoke->SetFollowFacing();
        else
            smoke->SetFollowPosition();
        // Both objects are placed by now, and the distance between them, two cells in x, is what
        // the smoke keeps while it follows.
        smoke->Follow(post);
        CShort3 to = post->GetPosition();
        to.x = static_cast<int16_t>(to.x + 256 * c.moveCells);
        to.y = static_cast<int16_t>(to.y + 256 * c.moveCells);
        // The post is on the map already, so the move both leaves the old place and enters the new
        // one.
        post->SetPosition(to, CByte3(c.turnTo, 0, 0), CMapObject::PositionEnter | CMapObject::PositionLeave);
        EXPECT_EQ(smoke->Step(0), 1);
        // Following the facing, the smoke takes on 64, a quarter turn, and its offset turns from
        // (+2, 0) to (0, +2), which gives cell (10, 12). Following the position, it keeps facing 0
        // and moves from (12, 10) by (1, 1) to (13, 11).
        EXPECT_EQ(smoke->GetPosition().GetUX(), CellCentre(c.expectCellX));
        EXPECT_EQ(smoke->GetPosition().GetUY(), CellCentre(c.expectCellY));
        EXPECT_EQ(smoke->GetDirection().x, c.expectFacing);

        m_trace.Clear();
        post->UnregisterNet(0);
        // The smoke notices the loss of its object in its own step, where it drops the pointer and
        // ends. The test holds its reference to the post until after that step.
        EXPECT_EQ(smoke->Step(0), 1);
        EXPECT_EQ(smoke->GetFollowed(), nullptr);
        EXPECT_EQ(smoke->GetPhase(), CSmoke::PhaseEnded);
        const std::vector<std::string> lines = m_trace.Channel(6);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "EndSm: l=309, t=0\n");
        post->Release();
        smoke->UnregisterNet(0);
        smoke->Release();
    }
}

TEST_F(Smokes, PuffsDriftWithTheWindAndRiseUnlessHeld)
{
    // The wind belongs to the world and must be set before the step that emits the puff, since the
    // puff already drifts in that same tick.
    m_world->m_vWind.ix = 3;
    m_world->m_vWind.iy = -1;
    for (const bool held : {false, true})
    {
        SCOPED_TRACE(held);
        CSmoke* smoke = Make("Column", 20, 21);
        if (held)
            smoke->SetNoDrift();
        EXPECT_EQ(smoke->Step(0), 1);
        ASSERT_EQ(smoke->GetPuffs().size(), 1u);
        const CShort3 emitted = At(20, 21);
        const CSmoke::Puff& puff = smoke->GetPuffs()[0];
        // The first puff takes the second mesh, lives its life less this tick.
        EXPECT_EQ(puff.meshIndex, 1);
        EXPECT_EQ(puff.initialLife, 6);
        EXPECT_EQ(puff.life, 5);
        // The noise for x is picked by the low byte of y, and the other way round. Masked with 4
        // it adds 0 or 4, so with wind (3, -1) dx is 1 or 5 and dy is -3 or 1.
        const int32_t dx = held ? 0 : (NoiseByteTable[emitted.GetUY() & 0xFF] & 4) + 3 - 2;
        const int32_t dy = held ? 0 : (NoiseByteTable[emitted.GetUX() & 0xFF] & 4) - 1 - 2;
        EXPECT_EQ(puff.position.GetUX(), emitted.GetUX() + dx);
        EXPECT_EQ(puff.position.GetUY(), emitted.GetUY() + dy);
        // The type's rise of 3 is applied once, for the one tick the puff has lived.
        EXPECT_EQ(puff.position.GetUZ(), held ? 0 : 3);
        smoke->UnregisterNet(0);
        smoke->Release();
    }
}

TEST_F(Smokes, MovingSmokeEmitsByDistanceAndTakesItsVariantFromThePosition)
{
    CSmoke* smoke = Make("Column", 30, 30);
    // The variant counter starts from the position and counts down through its period (3).
    const int32_t x = smoke->GetPosition().GetUX();
    const int32_t y = smoke->GetPosition().GetUY();
    // For cell 30 both coordinates are 7808, with low byte 128. That gives a1 = 18 + 30 = 48 and
    // b1 = 42 + 30 = 72, so the table index is (48 + 72 * 49) & 0xFF = 248, and the remainder by 3
    // lies in 0 to 2.
    const int32_t a1 = (y & 0xFF) / 7 + y / 256;
    const int32_t b1 = (x & 0xFF) / 3 + x / 256;
    EXPECT_EQ(smoke->GetVariant(), NoiseByteTable[(a1 + b1 * (a1 + 1)) & 0xFF] % 3);
    smoke->SetVariant(1);
    smoke->Step(0);
    // Counting down from 1 wraps to the period, 3, and not to 0.
    EXPECT_EQ(smoke->GetVariant(), 3);
    const size_t puffs = smoke->GetPuffs().size();
    CShort3 to = smoke->GetPosition();
    to.x = static_cast<int16_t>(to.x + 200);
    smoke->MoveTo(to, 0); // 200 is not beyond the emission distance 300
    EXPECT_EQ(smoke->GetPuffs().size(), puffs);
    to.x = static_cast<int16_t>(to.x + 101);
    smoke->MoveTo(to, 1); // quiet
    EXPECT_EQ(smoke->GetPuffs().size(), puffs);
    // The distance runs from the last emission, not the last move: 200 + 101 = 301 is just beyond
    // 300. The quiet move emitted nothing and left that distance standing, so repeating it to the
    // same place now emits.
    smoke->MoveTo(to, 0);
    EXPECT_EQ(smoke->GetPuffs().size(), puffs + 1);
    EXPECT_EQ(smoke->GetPuffs().back().position, to);
    smoke->UnregisterNet(0);
    smoke->Release();
}

TEST_F(Smokes, EmitterSmokeEndsOnFullTicksOnly)
{
    struct Case
    {
        bool loop;
        bool end;
    };
    // The cases are: runs out by itself, loops without end, and loops until End is called.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}})
    {
        SCOPED_TRACE(testing::Message() << c.loop << c.end);
        CSmoke* smoke = Make("Emitting", 14, 14);
        ASSERT_TRUE(smoke->IsEmitterSmoke());
        EXPECT_EQ(smoke->GetPhase(), CSmoke::PhaseFull);
        if (c.loop)
            smoke->SetLoop();
        if (c.end)
            smoke->End(5);
        int32_t answer = 1;
        int32_t tick = 0;
        for (tick = 0; tick < 100 && answer == 1; ++tick)
        {
            // One tick in three is a full one, so an end that ignored the flag would most likely
            // fall on another tick.
            g_bFullTick = tick % 3 == 0 ? 1 : 0;
            answer = smoke->Step(0);
            if (answer == 0)
            {
                EXPECT_EQ(g_bFullTick, 1);
            }
        }
        EXPECT_EQ(answer == 0, !c.loop || c.end);
        // A follow-up comes only from the smoke that runs out by itself; one finished through End
        // leaves none.
        EXPECT_EQ(CountTagged(CSmoke::FollowUpTag), !c.loop && !c.end ? 1 : 0);
        g_bFullTick = 1;
        // Removes both the looping smoke and a follow-up, which the next case would otherwise
        // count.
        for (CSmoke* left : OnMap<CSmoke>())
            left->UnregisterNet(0);
        smoke->Release();
    }
}

TEST_F(Smokes, SaveKeepsPuffsAndRefusesDamagedLists)
{
    CSmoke* smoke = Make("Column", 40, 40);
    smoke->SetFollowPosition();
    // Step 25 lies in the full phase (10 to 29), so puffs are still being emitted when the smoke
    // is saved.
    for (int32_t i = 0; i < 25; ++i)
        smoke->Step(0);
    ASSERT_GE(smoke->GetPuffs().size(), 2u);
    const std::vector<uint8_t> bytes = SaveObject(smoke);
    CGeneric* loaded = LoadObject(bytes);
    auto* again = dynamic_cast<CSmoke*>(loaded);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->GetPuffs().size(), smoke->GetPuffs().size());
    for (size_t i = 0; i < again->GetPuffs().size(); ++i)
    {
        const CSmoke::Puff& puff = again->GetPuffs()[i];
        EXPECT_EQ(puff.position, smoke->GetPuffs()[i].position);
        EXPECT_EQ(puff.life, smoke->GetPuffs()[i].life);
        EXPECT_EQ(again->GetPuffMesh(puff.meshIndex), smoke->GetPuffMesh(smoke->GetPuffs()[i].meshIndex));
        EXPECT_NE(again->GetPuffMesh(puff.meshIndex), nullptr);
    }
    EXPECT_EQ(again->GetPhase(), smoke->GetPhase());
    // Saving the loaded smoke must give the same bytes, which also covers saved fields not
    // compared above.
    EXPECT_EQ(SaveObject(again), bytes);
    loaded->Release();

    // The newest puff in the stream: its position, facing 0, its mesh index, its lives, then the next word.
    const CSmoke::Puff& newest = smoke->GetPuffs().back();
    std::vector<uint8_t> pattern(6);
    for (int32_t i = 0; i < 3; ++i)
    {
        const int16_t value = i == 0 ? newest.position.x : i == 1 ? newest.position.y : newest.position.z;
        // Positions are stored as three 16-bit values, low byte first.
        pattern[2 * i] = static_cast<uint8_t>(value & 0xFF);
        pattern[2 * i + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    }
    pattern.push_back(0);
    pattern.push_back(newest.meshIndex);
    const auto found = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    ASSERT_NE(found, bytes.end());
    // Six position bytes and one facing byte come before the mesh index, hence + 7.
    const size_t meshAt = static_cast<size_t>(found - bytes.begin()) + 7;

    std::vector<uint8_t> badMesh = bytes;
    // The type names three puff meshes, so index 7 is out of range and the whole load is refused.
    badMesh[meshAt] = 7;
    EXPECT_EQ(LoadObject(badMesh), nullptr);
    // Every word after the first puff says another follows: the list runs past the bytes left.
    std::vector<uint8_t> endless = bytes;
    // The mesh byte and the four bytes of lives after it stay intact, so the damage begins at the
    // word that says whether another puff follows.
    std::fill(endless.begin() + static_cast<std::ptrdiff_t>(meshAt) + 5, endless.end(), 0x01);
    EXPECT_EQ(LoadObject(endless), nullptr);
    smoke->UnregisterNet(0);
    smoke->Release();
}

class BurningSmokes : public Smokes
{
protected:
    // Places a "Walker" that records its commands, and marks its cell with code 2 by hand so that
    // the smoke finds the cell taken.
    EscapeProbe* MakeProbe(int32_t x, int32_t y)
    {
        auto* unit = new EscapeProbe();
        EXPECT_EQ(unit->InitFromType(FindRecordByName("Walker")), 1);
        unit->SetPosition(At(x, y), CByte3(), CMapObject::PositionEnter);
        SetCellCode(x, y, 2);
        return unit;
    }
};

TEST_F(BurningSmokes, HoldsAFreeCellAndEndsWithItsLife)
{
    CSmokeFire* fire = Make<CSmokeFire>("ShortFire", 6, 6);
    // Placing the smoke does not claim the cell; its first step does, with code 3.
    EXPECT_EQ(CellCode(6, 6), 0u);
    EXPECT_EQ(fire->Step(0), 1);
    EXPECT_TRUE(fire->HoldsCell());
    EXPECT_EQ(CellCode(6, 6), 3u);
    m_trace.Clear();
    // Life 3: it ends on the step after its life reached 0.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(fire->Step(0), 1);
    EXPECT_EQ(fire->GetPhase(), CSmoke::PhaseEnded);
    EXPECT_EQ(m_trace.Channel(6), std::vector<std::string>{"EndSm: l=184, t=0\n"});
    // Something else took the cell: the smoke lets it go, and takes it again once it is free.
    SetCellCode(6, 6, 4);
    fire->Step(0);
    EXPECT_FALSE(fire->HoldsCell());
    SetCellCode(6, 6, 0);
    // The ended smoke still answers 1 because its puffs live 30 ticks, and as long as it steps it
    // goes on claiming its cell.
    EXPECT_EQ(fire->Step(0), 1);
    EXPECT_TRUE(fire->HoldsCell());
    fire->UnregisterNet(0);
    // Leaving the map also frees the cell the smoke held.
    EXPECT_EQ(CellCode(6, 6), 0u);
    fire->Release();
}

TEST_F(BurningSmokes, HitsTheOccupantEveryPeriodAndDrivesItToTheFirstFreeRingCell)
{
    EscapeProbe* unit = MakeProbe(5, 5);
    // The ring's top row is taken up to (5, 4): the first free cell is (6, 4).
    SetCellCode(4, 4, 4);
    SetCellCode(5, 4, 2);
    CSmokeFire* fire = Make<CSmokeFire>("Fire", 5, 5);
    std::vector<int32_t> hitPoints;
    for (int32_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(fire->Step(0), 1);
        hitPoints.push_back(unit->GetHitPoints());
    }
    // The first step hits at once, then the period of 3 brings hits at steps 4 and 7. Each takes
    // 10 of the unit's 100 points and comes with one escape command, so three commands are
    // expected.
    EXPECT_EQ(hitPoints, (std::vector<int32_t>{90, 90, 90, 80, 80, 80, 70}));
    // The unit has the cell, so the smoke burns there without claiming it.
    EXPECT_FALSE(fire->HoldsCell());
    ASSERT_EQ(unit->commands.size(), 3u);
    EXPECT_EQ(unit->commands[0], CSmokeFire::CommandEscape);
    EXPECT_EQ(unit->cells[0], CByte3(6, 4, 0));

    int32_t x = -1;
    int32_t y = -1;
    // No free cell within five rings: none is found.
    for (int32_t cy = 0; cy < 11; ++cy)
        for (int32_t cx = 0; cx < 11; ++cx)
            SetCellCode(cx, cy, 4);
    EXPECT_FALSE(CSmokeFire::FindEscapeCell(5, 5, 0, x, y));
    // Column 10 is five cells from column 5, so this cell lies on the outermost ring searched.
    SetCellCode(10, 7, 0);
    // Water is no escape; land is.
    CellLayers().cellWord[CellIndex(0, 7)] = (CellLayers().cellWord[CellIndex(0, 7)] & ~0xFu) | 8u;
    // Its occupancy is cleared too, so that the terrain alone rules this cell out.
    SetCellCode(0, 7, 0);
    ASSERT_TRUE(CSmokeFire::FindEscapeCell(5, 5, 0, x, y));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 7);
    fire->UnregisterNet(0);
    fire->Release();
    unit->UnregisterNet(0);
    unit->Release();
}

TEST_F(BurningSmokes, ASecondOnTheCellEndsTheFirst)
{
    CSmokeFire* first = Make<CSmokeFire>("Fire", 7, 7);
    CShort3 nearby = At(7, 7);
    // 60 units off the centre is still inside cell 7, which reaches 128 units to either side.
    nearby.x = static_cast<int16_t>(nearby.x + 60);
    m_trace.Clear();
    auto* second = new CSmokeFire(2, nearby);
    ASSERT_EQ(second->InitFromType(FindRecordByName("Fire")), 1);
    second->SetPosition(nearby, CByte3(), CMapObject::PositionEnter);
    // Placed at the cell centre on the ground (2048 in an empty world); the older burning smoke ends with tag 166.
    CShort3 centre = At(7, 7);
    centre.z = 2048;
    EXPECT_EQ(second->GetPosition(), centre);
    // The creation line shows the position as given (0x780 + 60 = 0x7bc), the next line the one it
    // was moved to. Neither smoke has been stepped, so the older one is ended by the placing
    // itself.
    EXPECT_EQ(m_trace.Channel(6), (std::vector<std::string>{"CSmFr: 2 0x7bc0x7800x0 0\n",
                                                            "CSmFrSetPos: 0x7800x7800x800 0\n",
                                                            "EndSm: l=166, t=0\n"}));
    EXPECT_EQ(first->GetPhase(), CSmoke::PhaseEnded);
    EXPECT_NE(second->GetPhase(), CSmoke::PhaseEnded);
    first->UnregisterNet(0);
    first->Release();
    second->UnregisterNet(0);
    second->Release();
}

TEST_F(Smokes, CreationLinesNameTheirCaller)
{
    CGame::SetGameTick(77);
    m_trace.Clear();
    CShort3 at;
    at.SetU(0x1234, 0x0567, 0x2008);
    CSmoke* made[] = {new CSmoke(505, at), new CSmoke(17), new CSmokeFire(500, at), new CSmokeFire(18), new CSmoke()};
    // Five smokes give four lines: the constructor without arguments writes none, and a burning
    // smoke writes its own line but not the plain one. Without a position, just the tag and the
    // tick are written.
    EXPECT_EQ(m_trace.Channel(6), (std::vector<std::string>{"CSm: 505 0x12340x5670x2008 77\n", "CSm: 17 77\n",
                                                            "CSmFr: 500 0x12340x5670x2008 77\n", "CSmFr: 18 77\n"}));
    // These were never placed, so dropping the reference is enough.
    for (CSmoke* smoke : made)
        smoke->Release();
}
