// Staged effects: when their stages fire, where and what they make, the nesting limit, and their stream form.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CMemoryStream.h"
#include "objects/C411.h"
#include "objects/effects/C40411.h"
#include "objects/effects/CSmoke.h"
#include "objects/CExpl.h"
#include "objects/CExplosionSequence.h"
#include "objects/ObjectCreation.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/objects/ObjectsOnMap.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/TraceLogCapture.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

using testsupport::OnMap;

// Stage k: the type's name in 26 + 5k (its id follows), delay 28 + 5k, angle offset 29 + 5k, distance 30 + 5k.
// A stage without a name has type -1 and ends the sequence.
constexpr const char* kSequenceTypes = R"(
category type 5
record "Flash" size 36 @0 0x20411 @1 "M1" @33 50 @34 0 @35 -1
record "Puff" size 46 @0 0x80411 @1 "M1"
record "Burn" size 46 @0 0x1080411 @1 "M1"
record "Chunk" size 50 @0 0x40411 @1 "M1"
record "Shell" size 59 @0 0x10411 @1 "M1" @38 30
record "Guard" size 92 @0 0x111 @1 "M1" @23 100
record "Once" size 66 @0 0x10002 @26 "Flash"
record "ZeroZeroFive" size 66 @0 0x10002 @26 "Flash" @31 "Flash" @36 "Flash" @38 5
record "TwoFive" size 66 @0 0x10002 @26 "Flash" @28 2 @31 "Flash" @33 5
record "Eight" size 66 @0 0x10002 @26 "Flash" @28 1 @31 "Flash" @33 2 @36 "Flash" @38 3 @41 "Flash" @43 4 @46 "Flash" @48 5 @51 "Flash" @53 6 @56 "Flash" @58 7 @61 "Flash" @63 8
record "Backward" size 66 @0 0x10002 @26 "Flash" @28 3 @31 "Flash" @33 1
record "Around" size 66 @0 0x10002 @26 "Flash" @29 64 @30 4
record "Kinds" size 66 @0 0x10002 @26 "Puff" @31 "Burn" @36 "Chunk" @39 32 @41 "Shell" @46 "Once"
record "Loop" size 66 @0 0x10002 @26 "Loop" @31 "Flash"
record "Later" size 66 @0 0x10002 @26 "Flash" @28 4
)";

std::string Line(const char* format, int32_t tag, int32_t tick)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, tag, tick);
    return text;
}

} // namespace

class ExplosionSequences : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kSequenceTypes);
        m_world = AddWorld(0);
        g_bFullTick = 1;
        CGame::SetGameTick(0);
        SetNetTraceOffline(1);
        SetNetTraceSwitch(6, 1);
    }
    void TearDown() override
    {
        SetNetTraceSwitch(6, 0);
        SetNetTraceOffline(0);
        ClearMap();
        CGame::SetGameTick(0);
        ObjectFixture::TearDown();
    }
    static void ClearMap()
    {
        for (CGeneric* object : OnMap<CGeneric>())
            object->UnregisterNet(0);
    }
    static CShort3 At(int32_t cellX, int32_t cellY)
    {
        CShort3 position;
        position.SetU(CellCentre(cellX), CellCentre(cellY), 0);
        return position;
    }
    // Starts a sequence of the type and drops the starter's reference; the answer of Start.
    int32_t Start(const char* type, const CShort3& at, uint8_t yaw = 0)
    {
        auto* sequence = new CExplosionSequence();
        const int32_t started = sequence->Start(FindRecordByName(type), nullptr, at, CByte3(yaw, 0, 0), 0x10003);
        sequence->Release();
        return started;
    }
    // A guard standing in a cell (its occupancy marked, as a unit's walk leaves it).
    static CGeneric* PlaceGuard(int32_t cellX, int32_t cellY)
    {
        CGeneric* guard = CreateGameObject(FindRecordByName("Guard"), nullptr, 1, 0);
        EXPECT_NE(guard, nullptr);
        guard->CreatePos(cellX, cellY, 0, 0, 0, 1);
        uint32_t& word = CellLayers().cellWord[CellIndex(cellX, cellY)];
        word = WithCellOccupancy(word, 0, 2);
        return guard;
    }
    // Runs world ticks 1 to n.
    void RunTicks(int32_t n)
    {
        for (int32_t tick = 1; tick <= n; ++tick)
        {
            CGame::SetGameTick(static_cast<uint32_t>(tick));
            m_world->StepAreaEffects();
        }
    }

    CW* m_world = nullptr;
    testsupport::TraceCapture m_trace;
};

TEST_F(ExplosionSequences, StagesFireInTheTicksTheirDelaysGive)
{
    struct Case
    {
        const char* type;
        std::vector<int32_t> fireTicks; // 0: inside Start
        bool listedAfter;
    };
    const Case cases[] = {
        {"Once", {0}, false},                       // one stage at once: never listed
        {"ZeroZeroFive", {0, 0, 5}, false},         // two inside Start, the third in the fifth tick
        {"TwoFive", {3, 6}, false},                 // a first delay above 0 fires a tick later
        {"Eight", {2, 3, 4, 5, 6, 7, 8, 9}, false}, // the eighth stage ends the sequence
        {"Backward", {4}, true},                    // a delay already passed never fires
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        m_trace.Clear();
        CGame::SetGameTick(0);
        auto* sequence = new CExplosionSequence();
        EXPECT_EQ(sequence->Start(FindRecordByName(c.type), nullptr, At(8, 8), CByte3(), 1), 1);
        const bool listedAtStart = m_world->m_aAreaEffects.GetSize() == 1;
        EXPECT_EQ(sequence->GetRefCount(), listedAtStart ? 2 : 1);
        EXPECT_EQ(listedAtStart, c.type != std::string("Once"));
        sequence->Release();
        RunTicks(12);
        std::vector<std::string> expected;
        for (const int32_t tick : c.fireTicks)
            expected.push_back(Line("CEx: %d %d\n", CExplosionSequence::ExplosionTag, tick));
        EXPECT_EQ(m_trace.Channel(6), expected);
        EXPECT_EQ(OnMap<CExpl>().size(), c.fireTicks.size());
        EXPECT_EQ(m_world->m_aAreaEffects.GetSize(), c.listedAfter ? 1 : 0);
        m_world->m_aAreaEffects.RemoveAll();
        ClearMap();
    }
}

TEST_F(ExplosionSequences, StagesAppearAtTheirAngleAndDistanceInsideTheWorld)
{
    struct Case
    {
        uint8_t yaw;
        int32_t cellX, cellY;
        int32_t expectX, expectY;
    };
    const Case cases[] = {
        {0, 10, 10, 11, 10},  // offset 64 from yaw 0: toward +x
        {64, 10, 10, 10, 11}, // yaw 64: toward +y
        {192, 10, 10, 10, 9}, // yaw 192: toward -y
        {0, 63, 10, 63, 10},  // beyond the world's edge: at the sequence's own point
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.yaw);
        SCOPED_TRACE(c.cellX);
        ASSERT_EQ(Start("Around", At(c.cellX, c.cellY), c.yaw), 1);
        const std::vector<CExpl*> made = OnMap<CExpl>();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->GetPosition(), At(c.expectX, c.expectY));
        EXPECT_EQ(made[0]->GetDirection().x, c.yaw);
        EXPECT_EQ(made[0]->GetPlayerMask(), 3); // the low 16 bits of the mask
        ClearMap();
    }
}

TEST_F(ExplosionSequences, EachClassOfStageMakesItsObject)
{
    CGeneric* guard = PlaceGuard(20, 20);
    ASSERT_EQ(Start("Kinds", At(20, 20), 16), 1);
    // Smoke and burning smoke name themselves by tag alone; the nested sequence's stage is an explosion.
    const std::vector<std::string> expected = {"CSm: 344 0\n", "CSmFr: 339 0\n", "CEx: 325 0\n"};
    std::vector<std::string> made;
    for (const std::string& line : m_trace.Channel(6))
    {
        if (line.rfind("CSm: ", 0) == 0 || line.rfind("CSmFr: ", 0) == 0 || line.rfind("CEx: ", 0) == 0)
            made.push_back(line);
    }
    EXPECT_EQ(made, expected);
    EXPECT_EQ(OnMap<CSmokeFire>().size(), 1u);
    EXPECT_EQ(OnMap<CSmoke>().size(), 2u);
    const std::vector<C40411*> debris = OnMap<C40411>();
    ASSERT_EQ(debris.size(), 1u);
    EXPECT_EQ(debris[0]->GetTypeId(), FindRecordByName("Chunk"));
    // The shell struck the guard in the point's cell at once and is gone.
    EXPECT_LT(guard->GetHitPoints(), 100);
    EXPECT_TRUE(OnMap<CMissile>().empty());
    EXPECT_EQ(m_world->m_aAreaEffects.GetSize(), 0);
    guard->Release();
}

TEST_F(ExplosionSequences, MissileHitsAtThePointWithItsOwnDamage)
{
    CGeneric* guard = PlaceGuard(5, 5);
    const uint16_t before = guard->GetHitPoints();
    auto* shell = new CMissile();
    ASSERT_EQ(shell->InitFromType(FindRecordByName("Shell")), 1);
    shell->ExplodeAt(At(5, 5), CByte3(7, 0, 0));
    EXPECT_EQ(shell->m_anDamage[0], 30);
    EXPECT_EQ(shell->GetShooterObject(), nullptr);
    EXPECT_EQ(shell->GetAimAtTowerUnit(), 1);
    EXPECT_FALSE(shell->IsPlaced());
    EXPECT_LT(guard->GetHitPoints(), before);
    // On an empty cell it strikes nothing and still leaves.
    const uint16_t after = guard->GetHitPoints();
    auto* miss = new CMissile();
    ASSERT_EQ(miss->InitFromType(FindRecordByName("Shell")), 1);
    miss->ExplodeAt(At(6, 5), CByte3());
    EXPECT_FALSE(miss->IsPlaced());
    EXPECT_EQ(guard->GetHitPoints(), after);
    shell->Release();
    miss->Release();
    guard->Release();
}

TEST_F(ExplosionSequences, SelfStartingChainStopsAtTheNestingLimit)
{
    testsupport::TraceLogCapture log;
    ASSERT_EQ(Start("Loop", At(30, 30)), 1);
    // The outer sequence and sixteen nested ones each make their explosion; the seventeenth start is refused.
    EXPECT_EQ(OnMap<CExpl>().size(), static_cast<size_t>(CExplosionSequence::MaxNesting + 1));
    EXPECT_EQ(m_world->m_aAreaEffects.GetSize(), 0);
    const std::vector<std::string> lines = log.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line)
                            { return line.find("CExplosionSequence: nested") != std::string::npos; }),
              1);
}

TEST_F(ExplosionSequences, StartRefusesWithoutWorldOrRecord)
{
    auto* sequence = new CExplosionSequence();
    EXPECT_EQ(sequence->Start(FindRecordByName("Flash") + 100, nullptr, At(1, 1), CByte3(), 1), 0);
    CGame::SetCurrentWorld(nullptr);
    EXPECT_EQ(sequence->Start(FindRecordByName("Once"), nullptr, At(1, 1), CByte3(), 1), 0);
    EXPECT_TRUE(OnMap<CExpl>().empty());
    CGame::SetCurrentWorld(m_world);
    sequence->Release();
}

TEST_F(ExplosionSequences, SavedSequenceGoesOnWhereItStopped)
{
    auto* sequence = new CExplosionSequence();
    ASSERT_EQ(sequence->Start(FindRecordByName("Later"), nullptr, At(3, 4), CByte3(1, 2, 3), 0x21), 1);
    sequence->Step(m_world);
    sequence->Step(m_world);
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream out(&block, &size, CStream::ModeWrite);
        ASSERT_EQ(sequence->Save(out), 1);
    }
    const std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    // Flag word, count, the type's name, mask, point, direction, steps taken, next delay, next stage.
    const size_t nameLength = std::string("Later").size();
    ASSERT_EQ(bytes.size(), 8 + 4 + nameLength + 2 + 6 + 3 + 12);

    const auto load = [](std::vector<uint8_t> data, CExplosionSequence& into, int32_t& state)
    {
        int32_t length = static_cast<int32_t>(data.size());
        auto* copy = new uint8_t[data.size()];
        std::copy(data.begin(), data.end(), copy);
        int loaded = 0;
        {
            CMemoryStream in(&copy, &length, CStream::ModeRead);
            loaded = into.Load(in);
            state = in.GetState();
        }
        delete[] copy;
        return loaded;
    };
    auto* copy = new CExplosionSequence();
    int32_t state = -1;
    ASSERT_EQ(load(bytes, *copy, state), 1);
    EXPECT_EQ(copy->GetTypeId(), FindRecordByName("Later"));
    EXPECT_EQ(copy->GetPlayerMask(), 0x21);
    EXPECT_EQ(copy->GetPosition(), At(3, 4));
    EXPECT_EQ(copy->GetDirection(), CByte3(1, 2, 3));
    EXPECT_EQ(copy->GetTicks(), 2);
    EXPECT_EQ(copy->GetNextDelay(), 4);
    EXPECT_EQ(copy->GetNextStage(), 0);
    // The copy fires its stage in the same step as the original.
    m_trace.Clear();
    EXPECT_EQ(copy->Step(m_world), 1);
    EXPECT_EQ(copy->Step(m_world), 1);
    EXPECT_TRUE(m_trace.Channel(6).empty());
    EXPECT_EQ(copy->Step(m_world), 0);
    EXPECT_EQ(m_trace.Channel(6).size(), 1u);

    // A next stage outside the eight, a type the database lacks and a cut stream fail the load.
    std::vector<uint8_t> badStage = bytes;
    badStage[bytes.size() - 4] = 9;
    auto* broken = new CExplosionSequence();
    EXPECT_EQ(load(badStage, *broken, state), 0);
    EXPECT_EQ(state, CStream::StateNotAllowed);
    std::vector<uint8_t> badName = bytes;
    badName[12] = 'X';
    EXPECT_EQ(load(badName, *broken, state), 0);
    EXPECT_NE(state, CStream::StateOk);
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 12 + static_cast<std::ptrdiff_t>(nameLength) + 4);
    EXPECT_EQ(load(cut, *broken, state), 0);
    EXPECT_NE(state, CStream::StateOk);
    broken->Release();
    copy->Release();
    sequence->Release();
}
