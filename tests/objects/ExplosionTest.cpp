#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/GameRandom.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CExpl.h"
#include "objects/ObjectCreation.h"
#include "objects/effects/CParticleTimer.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/TraceCapture.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Names of the smoke, follow-up and remains in 17, 19 and 21 (their ids follow); 33 lifetime, 34 flags, 35 visual tick.
constexpr const char* kExplosionTypes = R"(
category type 5
record "Blast" size 36 @0 0x20411 @1 "Frames4" @19 "Fire" @33 3 @34 0 @35 1
record "Embers" size 36 @0 0x20411 @1 "M1" @33 2 @34 0x20 @35 -1
record "Quick" size 36 @0 0x20411 @1 "M1" @19 "Embers" @33 0 @34 0x10 @35 -1
record "Endless" size 36 @0 0x20411 @1 "Forever" @33 0 @34 0 @35 -1
record "Bound" size 36 @0 0x1020411 @1 "M1" @33 50 @34 0 @35 -1
record "Target" size 30 @0 0x211 @1 "M1"
record "Cart" size 30 @0 0x211 @1 "Carrier"
category type 5
record "Fire" size 36 @0 0x20411 @1 "Emit3" @19 "Embers" @33 0 @34 0x10 @35 -1
)";

std::vector<CExpl*> ExplosionsOnMap()
{
    std::vector<CExpl*> found;
    objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false, [&](CGeneric* object) {
        if (auto* explosion = dynamic_cast<CExpl*>(object))
            found.push_back(explosion);
    });
    return found;
}

} // namespace

class Explosions : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        CMeshInfo frames = Mesh("Frames4", {1, 1, 1, 1});
        frames.m_frameCounts[0] = 4;
        m_meshes.Register(frames);
        CMeshInfo emit = Mesh("Emit3", {1, 1, 1, 1});
        emit.m_kind = CMeshInfo::KindParticleEmitter;
        emit.m_emitTicks = 3;
        m_meshes.Register(emit);
        CMeshInfo forever = Mesh("Forever", {1, 1, 1, 1});
        forever.m_kind = CMeshInfo::KindParticleEmitter;
        forever.m_bEndlessEmitter = true;
        m_meshes.Register(forever);
        partest::LoadText(kExplosionTypes);
        AddWorld(0);
        SeedGameRandom(3);
        g_bFullTick = 1;
        SetNetTraceOffline(1);
        SetNetTraceSwitch(6, 1);
    }
    void TearDown() override
    {
        SetNetTraceSwitch(6, 0);
        SetNetTraceOffline(0);
        for (CExpl* explosion : ExplosionsOnMap())
            explosion->UnregisterNet(0);
        ObjectFixture::TearDown();
    }

    static CShort3 At(int32_t cellX, int32_t cellY)
    {
        CShort3 position;
        position.SetU(CellCentre(cellX), CellCentre(cellY), 0);
        return position;
    }
    static CExpl* Make(const char* type, int32_t cellX, int32_t cellY)
    {
        return CExpl::MakeOfType(FindRecordByName(type), 1, At(cellX, cellY), CByte3(), 1);
    }
    static uint8_t CellByte(int32_t x, int32_t y) { return CellLayers().flags[CellIndex(x, y)]; }
    // Steps the explosion until it answers 0 (at most a limit); the steps it took.
    static int32_t RunOut(CExpl* explosion, int32_t limit = 100)
    {
        for (int32_t step = 1; step <= limit; ++step)
        {
            if (explosion->Step(0) == 0)
                return step;
        }
        return -1;
    }

    testsupport::TraceCapture m_trace;
};

TEST_F(Explosions, LifetimeFramesMarksAndChains)
{
    // Lifetime 0 ends on the first step: no "first" or "last" line, only the end spawn (its follow-up, tag 339).
    CExpl* quick = Make("Quick", 4, 4);
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(CellByte(4, 4) & 1, 1);
    m_trace.Clear();
    EXPECT_EQ(quick->Step(0), 0);
    EXPECT_FALSE(quick->IsPlaced());
    EXPECT_EQ(CellByte(4, 4) & 1, 0);
    EXPECT_EQ(CellByte(4, 4) & 4, 4); // the embers' mark
    const std::vector<std::string> lines = m_trace.Channel(6);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "CEx: 339 0x4800x4800x0 0\n");
    quick->Release();
    for (CExpl* left : ExplosionsOnMap())
        EXPECT_EQ(RunOut(left), 2);
    EXPECT_EQ(CellByte(4, 4) & 4, 0);

    // A mesh of one frame shows no frame animation; one of four frames shows 0, 1, 2 while it lives.
    CExpl* embers = Make("Embers", 9, 9);
    EXPECT_EQ(embers->GetState(), -1);
    EXPECT_EQ(RunOut(embers), 2);
    EXPECT_EQ(CellByte(9, 9) & 4, 0);
    embers->Release();

    // Blast, fire, embers from the records alone: the blast starts its fire at once, the fire (one per cell)
    // hands over to the embers when its particles have run out.
    CExpl* blast = Make("Blast", 20, 20);
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast->GetState(), 0);
    m_trace.Clear();
    EXPECT_EQ(blast->Step(0), 1);
    EXPECT_EQ(blast->GetAnimFrame(0), 0);
    EXPECT_EQ(blast->Step(0), 1);
    EXPECT_EQ(blast->GetAnimFrame(0), 1);
    EXPECT_NE(blast->GetStateFlags() & 1, 0);
    EXPECT_EQ(blast->Step(0), 0);
    const std::vector<std::string> chain = m_trace.Channel(6);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0], "CExpl::Step: first: pos=(0x1480, 0x1480, 0x0), tick=0\n");
    EXPECT_EQ(chain[1], "CEx: 309 0x14800x14800x0 0\n");
    EXPECT_EQ(chain[2], "CExpl::Step: last: pos=(0x1480, 0x1480, 0x0), tick=0\n");
    blast->Release();
    std::vector<CExpl*> fires = ExplosionsOnMap();
    ASSERT_EQ(fires.size(), 1u);
    CExpl* fire = fires[0];
    EXPECT_EQ(fire->GetTypeId(), FindRecordByName("Fire"));
    EXPECT_NE(fire->GetParticles(), nullptr);
    EXPECT_EQ(CellByte(20, 20) & 1, 1);
    // Three ticks of emission, then the last particles die.
    EXPECT_EQ(RunOut(fire), 3 + CParticleTimer::ParticleLife);
    std::vector<CExpl*> left = ExplosionsOnMap();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->GetTypeId(), FindRecordByName("Embers"));
    EXPECT_EQ(CellByte(20, 20) & 5, 4);
}

TEST_F(Explosions, OneFirePerCellWaitsForTheMarkToClear)
{
    CExpl* first = Make("Quick", 6, 6);
    int32_t type = -1;
    EXPECT_FALSE(PickExplosionType(FindRecordByName("Fire"), At(6, 6), type));
    EXPECT_EQ(type, FindRecordByName("Fire")); // the only record of its category
    EXPECT_TRUE(PickExplosionType(FindRecordByName("Fire"), At(7, 6), type));
    CShort3 upper = At(6, 6);
    upper.SetU(upper.GetUX(), upper.GetUY(), 1u << 13);
    EXPECT_TRUE(PickExplosionType(FindRecordByName("Fire"), upper, type));
    EXPECT_TRUE(PickExplosionType(FindRecordByName("Blast"), At(6, 6), type));
    first->Step(0);
    EXPECT_TRUE(PickExplosionType(FindRecordByName("Fire"), At(6, 6), type));
    first->Release();
}

TEST_F(Explosions, BoundExplosionGoesWithItsTargetUnlessKept)
{
    for (const uint8_t keep : {0, 1})
    {
        SCOPED_TRACE(keep);
        CGeneric* target = CreateGameObject(FindRecordByName("Target"), nullptr, 1, 0);
        ASSERT_NE(target, nullptr);
        target->CreatePos(12, 12, 0, 0, 0, 1);
        C1020411* bound = C1020411::MakeOfType(FindRecordByName("Bound"), 2, At(13, 12), CByte3(), 1);
        ASSERT_NE(bound, nullptr);
        bound->m_bKeep = keep;
        EXPECT_EQ(bound->SetTarget(target->AsMapObject(), 1, 0), 0);
        EXPECT_EQ(bound->Step(0), 1);
        // The target turns a quarter: the explosion keeps its offset, now toward +y.
        target->SetPosition(target->GetPosition(), CByte3(64, 0, 0), 3);
        EXPECT_EQ(bound->Step(0), 1);
        EXPECT_EQ(bound->GetPosition().GetUX(), CellCentre(12));
        EXPECT_EQ(bound->GetPosition().GetUY(), CellCentre(12) + 256);
        target->UnregisterNet(0);
        EXPECT_EQ(bound->Step(0), keep);
        EXPECT_EQ(bound->IsPlaced(), keep != 0);
        EXPECT_EQ(bound->GetTarget(), nullptr);
        target->Release();
        bound->Release();
    }
}

TEST_F(Explosions, SaveKeepsStateAndSkipsEndlessParticlesForJoiners)
{
    CExpl* endless = Make("Endless", 30, 30);
    ASSERT_NE(endless, nullptr);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(endless->Step(0), 1);
    const std::vector<uint8_t> full = SaveObject(endless);
    g_bSaveSkipsEndlessEffects = 1;
    const std::vector<uint8_t> joining = SaveObject(endless);
    g_bSaveSkipsEndlessEffects = 0;
    // The entry array of one 148-byte entry and its count are left out.
    EXPECT_EQ(full.size(), joining.size() + 4 + CParticleTimer::EntryBytes);
    for (const auto* bytes : {&full, &joining})
    {
        CGeneric* loaded = LoadObject(*bytes);
        ASSERT_NE(loaded, nullptr);
        auto* again = dynamic_cast<CExpl*>(loaded);
        ASSERT_NE(again, nullptr);
        ASSERT_NE(again->GetParticles(), nullptr);
        EXPECT_TRUE(again->GetParticles()->IsEndlessRunning());
        EXPECT_EQ(again->GetState(), 0);
        EXPECT_EQ(again->GetLifetime(), 3);
        if (bytes == &full)
        {
            EXPECT_EQ(SaveObject(again), full);
        }
        loaded->Release();
    }
    // Ended, the particles run out and the explosion goes.
    endless->EE();
    EXPECT_EQ(RunOut(endless), CParticleTimer::ParticleLife);
    endless->Release();

    // A damaged entry count fails the load.
    std::vector<uint8_t> damaged = full;
    const size_t countAt = full.size() - 4 - CParticleTimer::EntryBytes - 4 - 2 - 6;
    damaged[countAt] = 0xFF;
    damaged[countAt + 3] = 0x7F;
    EXPECT_EQ(LoadObject(damaged), nullptr);
}

TEST_F(Explosions, RidingExplosionSitsAtItsCarriersAnchorPoint)
{
    CMeshInfo carrierMesh = Mesh("Carrier", {4, 1, 1, 1});
    carrierMesh.m_slots[15].position = CShort3(100, 20, 50);
    m_meshes.Register(carrierMesh);
    CGeneric* cart = CreateGameObject(FindRecordByName("Cart"), nullptr, 1, 0);
    ASSERT_NE(cart, nullptr);
    cart->CreatePos(10, 10, 0, 0, 0, 1);
    CExpl* ride = Make("Embers", 10, 10);
    ASSERT_NE(ride, nullptr);
    ride->SetPosition(ride->GetPosition(), CByte3(3, 0, 0), 3);
    CShort3 position;
    CByte3 direction;
    // Without a carrier: its own place.
    ride->GetWorldPlacement(position, direction);
    EXPECT_EQ(position, At(10, 10));
    EXPECT_EQ(direction.x, 3);

    ride->SetHolder(cart);
    const auto expectAt = [&](int32_t dx, int32_t dy, uint8_t facing)
    {
        ride->GetWorldPlacement(position, direction);
        EXPECT_EQ(position.GetUX(), CellCentre(10) + dx);
        EXPECT_EQ(position.GetUY(), CellCentre(10) + dy);
        EXPECT_EQ(position.GetUZ(), cart->GetPosition().GetUZ() + 50);
        EXPECT_EQ(direction.x, static_cast<uint8_t>(facing + 3));
    };
    expectAt(100, 20, 0);
    EXPECT_EQ(ride->GetAnchorKey(), 0);
    // The carrier turns a quarter: the point turns with it.
    cart->SetPosition(cart->GetPosition(), CByte3(64, 0, 0), 3);
    expectAt(-20, 100, 64);
    EXPECT_EQ(ride->GetAnchorKey(), 64 << 8);
    // While the carrier's frames and direction stay, the kept offset is used even though the mesh changed.
    cart->GetMainMesh()->m_slots[15].position = CShort3(0, 0, 0);
    expectAt(-20, 100, 64);
    // A frame change asks the mesh again.
    cart->SetAnimFrame(0, 1);
    ride->GetWorldPlacement(position, direction);
    EXPECT_EQ(position.GetUX(), CellCentre(10));
    EXPECT_EQ(ride->GetAnchorKey(), (64 << 8) | 1);
    ride->SetHolder(nullptr);
    ride->Release();
    cart->UnregisterNet(0);
    cart->Release();
}

TEST_F(Explosions, LinesOfEndPauseAndFollowingExplosionsAndMovingOntoATarget)
{
    CGame::SetGameTick(77);
    // Ending a mesh explosion removes it at once, without its end spawn; a particle explosion stops emitting.
    CExpl* quick = Make("Quick", 4, 5);
    CExpl* fire = Make("Fire", 6, 7);
    ASSERT_NE(quick, nullptr);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->Step(0), 1);
    m_trace.Clear();
    quick->EE();
    fire->PE(1);
    fire->PE(0);
    fire->EE();
    const std::vector<std::string> expected = {
        "CExpl::EE: pos=(0x480, 0x580, 0x0), tick=77\n",
        "CExpl::PE: 1, pos=(0x680, 0x780, 0x0), tick=77\n",
        "CExpl::PE: 0, pos=(0x680, 0x780, 0x0), tick=77\n",
        "CExpl::EE: pos=(0x680, 0x780, 0x0), tick=77\n",
    };
    EXPECT_EQ(m_trace.Channel(6), expected);
    EXPECT_FALSE(quick->IsPlaced());
    EXPECT_EQ(CellByte(4, 5) & 4, 0); // no embers from the end spawn
    EXPECT_TRUE(fire->IsPlaced());
    EXPECT_EQ(RunOut(fire), CParticleTimer::ParticleLife);
    quick->Release();
    fire->Release();

    // A following explosion names itself with its own line; moved onto a target it takes the target's place.
    CGeneric* target = CreateGameObject(FindRecordByName("Target"), nullptr, 1, 0);
    target->CreatePos(40, 41, 0, 0, 0, 1);
    m_trace.Clear();
    C1020411* bound = C1020411::MakeOfType(FindRecordByName("Bound"), 12, At(2, 3), CByte3(9, 0, 0), 1);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(m_trace.Channel(6), std::vector<std::string>{"CExEx: 12 0x2800x3800x0 77\n"});
    bound->MoveToTarget(target->AsMapObject());
    EXPECT_EQ(bound->GetTarget(), target);
    EXPECT_EQ(bound->GetPosition(), target->GetPosition());
    EXPECT_EQ(bound->GetDirection().x, 9);
    // Off the map it does nothing.
    bound->UnregisterNet(0);
    bound->MoveToTarget(nullptr);
    EXPECT_EQ(bound->GetTarget(), target);
    bound->Release();
    target->UnregisterNet(0);
    target->Release();
    CGame::SetGameTick(0);
}
