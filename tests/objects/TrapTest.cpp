// Traps: who sets them off, the damage to the victim and around it, the hold with its escape rolls, and the owner
// byte of the saved form.
#include "app/state/CGame.h"
#include "core/CMemoryStream.h"
#include "core/GameRandom.h"
#include "objects/CPassive.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CMoveable.h"
#include "objects/units/HookPointCache.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "tests/objects/ObjectFixture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace
{

// "Snare" holds for 90 ticks and hurts by 40, frames: armed 0, closed 3, opening 4, open 6. "Spikes" is a damage
// trap of range 3 hurting by 90. "Runner" units try to escape with a 1 percent chance.
constexpr const char* kTrapTypes = R"(
category type 5
record "Walker" size 135 @0 0x300111 @1 "Long" @23 200 @93 2 @99 1 1 1 1 1 1 @109 "Still"
record "Runner" size 135 @0 0x300111 @1 "Long" @23 200 @93 2 @99 1 1 1 1 1 1 @109 "Still" @121 1 0
record "Still" size 260 @19 1 @20 1
record "Snare" size 77 @0 0x44040211 @1 "Trapmesh" @52 1 5 90 40 0 0 0 0 @60 0 0 0 0 @64 0 0 0 @69 0 3 4 6 @75 0
record "Spikes" size 77 @0 0x44040211 @1 "Trapmesh" @52 2 5 0 90 0 0 0 0 @60 0 0 0 0 @64 3 0 0 @69 0 3 4 6 @75 0
)";

std::vector<int32_t>& Draws()
{
    static std::vector<int32_t> draws;
    return draws;
}

void RecordDraw(int stream, int32_t tag, int32_t)
{
    if (stream == 1)
        Draws().push_back(tag);
}

} // namespace

class Trap : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        m_meshes.Register(Mesh("Long", {40, 1, 1, 1}));
        m_meshes.Register(Mesh("Trapmesh", {8, 8, 1, 1}));
        partest::LoadText(kTrapTypes);
        HookPointCache::Clear();
        RegisterDefaultUnitScripts();
        AddWorld(0);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                CellLayers().cellWord[CellIndex(x, y)] = 0xF0;
        m_red = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        m_blue = AddPlayer(1, CGamePlayer::ControlHuman, 0);
        m_green = AddPlayer(2, CGamePlayer::ControlHuman, 0);
        m_red->GetGamePlayer()->MakeAlly(0x4);
        m_green->GetGamePlayer()->MakeAlly(0x1);
        SeedGameRandom(3);
        Draws().clear();
        SetRandomTraceHook(&RecordDraw);
    }
    void TearDown() override
    {
        SetRandomTraceHook(nullptr);
        for (CGeneric* object : m_objects)
        {
            object->UnregisterNet(0);
            object->ReleaseHeld(0);
            object->Release();
        }
        m_objects.clear();
        UnregisterDefaultUnitScripts();
        HookPointCache::Free();
        ObjectFixture::TearDown();
    }
    CMoveable* Unit(const char* type, CPlayer* owner, int32_t x, int32_t y)
    {
        auto* unit = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName(type), owner, 1, 0));
        if (unit == nullptr)
        {
            ADD_FAILURE() << type;
            return nullptr;
        }
        EXPECT_EQ(unit->CreatePos(x, y, 0, 0, 0, 0), 1);
        m_objects.push_back(unit);
        return unit;
    }
    CArtefactHolder* Lay(const char* type, int32_t x, int32_t y, int32_t owner)
    {
        auto* trap = dynamic_cast<CArtefactHolder*>(CreateObjectOfType(FindRecordByName(type)));
        if (trap == nullptr)
        {
            ADD_FAILURE() << type;
            return nullptr;
        }
        EXPECT_EQ(trap->CreatePos(x, y, 0, 0, 0, 1), 1);
        trap->Arm(trap->GetTrapKind() == CArtefactHolder::KindHold ? 90 : 0, owner);
        m_objects.push_back(trap);
        return trap;
    }

    CPlayer* m_red = nullptr;
    CPlayer* m_blue = nullptr;
    CPlayer* m_green = nullptr;
    std::vector<CGeneric*> m_objects;
};

TEST_F(Trap, ATrapFiresOnlyOnEnemiesOfItsOwner)
{
    struct Case
    {
        const char* what;
        CPlayer** owner;
        bool fires;
    };
    // The trap belongs to player 2 (green), allied with red.
    const Case cases[] = {{"its own side", &m_green, false}, {"an ally", &m_red, false}, {"an enemy", &m_blue, true}};
    for (const Case& c : cases)
    {
        CArtefactHolder* trap = Lay("Snare", 10, 10, 2);
        CMoveable* unit = Unit("Walker", *c.owner, 12, 12);
        EXPECT_EQ(trap->OnTouched(unit), 1) << c.what;
        EXPECT_EQ(trap->GetTrapState(), c.fires ? CArtefactHolder::StateClosing : CArtefactHolder::StateArmed)
            << c.what;
        EXPECT_EQ(trap->HoldsVictim(), c.fires ? 1 : 0) << c.what;
        trap->UnregisterNet(0);
        unit->UnregisterNet(0);
    }
}

TEST_F(Trap, DamageFallsWithDistanceWithinTheRange)
{
    CArtefactHolder* trap = Lay("Spikes", 20, 20, 0);
    CMoveable* victim = Unit("Walker", m_blue, 22, 22);
    CMoveable* near = Unit("Walker", m_blue, 22, 20);  // distance 2: a third of the damage
    CMoveable* far = Unit("Walker", m_blue, 24, 20);   // distance 4: beyond the range
    ASSERT_EQ(trap->OnTouched(victim), 1);
    EXPECT_EQ(trap->GetTrapState(), CArtefactHolder::StateFiring);
    const int32_t victimLoss = 200 - victim->GetHitPoints();
    const int32_t nearLoss = 200 - near->GetHitPoints();
    EXPECT_GT(victimLoss, 0);
    EXPECT_EQ(nearLoss * 3, victimLoss);
    EXPECT_EQ(far->GetHitPoints(), 200);
}

TEST_F(Trap, AHeldVictimRollsToEscapeEveryThirtyTicksAndTheTrapOpensAtTheEnd)
{
    CMoveable* victim = Unit("Runner", m_blue, 30, 30);
    CArtefactHolder* trap = Lay("Snare", 30, 30, 0);
    ASSERT_EQ(trap->OnTouched(victim), 1);
    int32_t ticks = 0;
    while (trap->GetTrapState() == CArtefactHolder::StateClosing && ticks < 10)
    {
        trap->Step(0);
        ++ticks;
    }
    ASSERT_EQ(trap->GetTrapState(), CArtefactHolder::StateHolding);
    std::vector<int32_t> rollsAt;
    while (trap->GetTrapState() == CArtefactHolder::StateHolding && ticks < 200)
    {
        const int32_t left = trap->GetHoldLeft();
        const size_t before = Draws().size();
        trap->Step(0);
        ++ticks;
        if (std::count(Draws().begin() + static_cast<std::ptrdiff_t>(before), Draws().end(), CArtefactHolder::EscapeTag) > 0)
            rollsAt.push_back(left - 1);
    }
    EXPECT_EQ(rollsAt, (std::vector<int32_t>{60, 30}));
    EXPECT_EQ(trap->GetTrapState(), CArtefactHolder::StateOpening);
    while (trap->GetTrapState() == CArtefactHolder::StateOpening && ticks < 220)
    {
        trap->Step(0);
        ++ticks;
    }
    EXPECT_EQ(trap->GetTrapState(), CArtefactHolder::StateSprung);
    EXPECT_EQ(trap->HoldsVictim(), 0);
    EXPECT_EQ(trap->IsSprung(), 1);
    EXPECT_EQ(FindTrapAt(30, 30, 0), trap);
}

TEST_F(Trap, AnOwnerByteBeyondTheSidesReadsAsNoOwner)
{
    for (const auto& [owner, read] : {std::pair{2, 2}, std::pair{15, 15}, std::pair{16, 255}, std::pair{200, 255}})
    {
        CArtefactHolder* trap = Lay("Snare", 40, 40, owner);
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            CMemoryStream out(&block, &size, CStream::ModeWrite);
            ASSERT_EQ(trap->Save(out), 1);
        }
        auto* copy = dynamic_cast<CArtefactHolder*>(CreateObjectOfType(FindRecordByName("Snare")));
        ASSERT_NE(copy, nullptr);
        {
            CMemoryStream in(&block, &size, CStream::ModeRead);
            EXPECT_EQ(copy->Load(in), 1) << owner;
        }
        EXPECT_EQ(copy->GetOwnerPlayer(), read) << owner;
        // A loaded object carries the reference count it was saved with (the map's holders among them).
        copy->LowerRefCount(copy->GetRefCount() - 1);
        copy->Release();
        std::free(block);
        trap->UnregisterNet(0);
    }
}
