// Equipment items on their holders: the owner along the holder chain, turning with the wind, the anchor on the
// holder's mesh, the particles of emitter meshes in the saved form, and the remains an item leaves.
#include "app/state/GameFlowValues.h"
#include "core/CShort3.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CActive.h"
#include "objects/CParamDatabase.h"
#include "objects/ObjectCreation.h"
#include "objects/effects/CParticleTimer.h"
#include "objects/equipment/CEquipment.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/FuzzSeeds.h"
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// "Vane" hangs at point 1 + 8 of its holder and turns towards the wind by 4 steps a tick; its own point 1 + 16 faces
// 10. "Torch" carries an emitter as main and as second mesh. "Banner" leaves a "Rag" when thrown off.
constexpr const char* kCarriedItemTypes = R"(
category type 5
record "Holder" size 92 @0 0x111 @1 "Post" @23 100
record "Pack" size 37 @0 0x21 @1 "M1" @24 -1
record "Vane" size 37 @0 0x21 @1 "Vanemesh" @24 1 @31 4
record "Still" size 37 @0 0x21 @1 "Vanemesh" @24 1 @31 0
record "Torch" size 37 @0 0x21 @1 "Emitter" @23 "Emitter" @24 -1
record "Banner" size 37 @0 0x21 @1 "M1" @21 "Rag" @24 -1
record "Rag" size 50 @0 0x211 @1 "M1"
record "FuzzStone" size 50 @0 0x211 @1 "M1"
record "FuzzBlast" size 36 @0 0x20411 @1 "M1"
record "FuzzArrow" size 59 @0 0x10411 @1 "M1" @33 2 @38 20
record "FuzzTorch" size 37 @0 0x21 @1 "Dev\Emitter" @21 "FuzzStone" @23 "Dev\Emitter" @24 -1 @31 2
record "FuzzBow" size 64 @0 0x121 @1 "Dev\Emitter" @23 "Dev\Emitter" @38 6 @52 "FuzzArrow" @56 3 @57 9 @58 10 @60 "FuzzBlast"
)";

constexpr uint8_t kVanePointDirection = 10;

} // namespace

class EquipmentItem : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        CMeshInfo post = Mesh("Post", {5, 0, 1, 1});
        post.m_slots[1 + 8].position = CShort3(100, 0, 300);
        m_meshes.Register(post);
        CMeshInfo vane = Mesh("Vanemesh", {1, 0, 1, 1});
        vane.m_slots[1 + 16].direction = kVanePointDirection;
        m_meshes.Register(vane);
        CMeshInfo emitter = Mesh("Emitter", {1, 0, 1, 1});
        emitter.m_kind = CMeshInfo::KindParticleEmitter;
        emitter.m_emitTicks = 40;
        m_meshes.Register(emitter);
        // The development data's emitter, which the object-archive fuzz target's types name.
        emitter.m_name = "Dev\\Emitter";
        emitter.m_emitTicks = 12;
        m_meshes.Register(emitter);
        partest::LoadText(kCarriedItemTypes);
        m_world = AddWorld(0);
        m_player = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        m_holder = dynamic_cast<CActive*>(CreateGameObject(FindRecordByName("Holder"), m_player, 1, 0));
        ASSERT_NE(m_holder, nullptr);
        ASSERT_EQ(m_holder->CreatePos(10, 10, 0, 32, 0, 0), 1);
    }
    void TearDown() override
    {
        std::vector<CGeneric*> placed;
        objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                         [&](CGeneric* object) { placed.push_back(object); });
        for (CGeneric* object : placed)
        {
            if (object != m_holder)
                object->UnregisterNet(0);
        }
        m_holder->UnregisterNet(0);
        m_holder->ReleaseHeld(0);
        m_holder->Release();
        ObjectFixture::TearDown();
    }
    // An item of the type carried by the holder.
    CEquipment* Carry(const char* type)
    {
        auto* item = dynamic_cast<CEquipment*>(CreateObjectOfType(FindRecordByName(type)));
        EXPECT_NE(item, nullptr) << type;
        if (item == nullptr)
            return nullptr;
        m_holder->AddEquipment(item, 0);
        item->Release();
        return item;
    }
    void SetWind(int32_t x, int32_t y)
    {
        m_world->m_vWind.ix = x;
        m_world->m_vWind.iy = y;
    }

    CW* m_world = nullptr;
    CPlayer* m_player = nullptr;
    CActive* m_holder = nullptr;
};

TEST_F(EquipmentItem, AnItemTurnsTowardsTheWindByItsSpeedAfterSnappingToTheFirstWind)
{
    CEquipment* still = Carry("Still");
    CEquipment* vane = Carry("Vane");
    ASSERT_NE(vane, nullptr);
    const uint8_t holderFacing = m_holder->GetDirection().x;
    // Wind towards +x (direction 64), seen from the holder and the item's own point.
    SetWind(5, 0);
    vane->Step(0);
    still->Step(0);
    const auto expected = static_cast<uint8_t>(64 - holderFacing - kVanePointDirection);
    EXPECT_EQ(vane->GetWindYaw(), expected);
    EXPECT_EQ(vane->GetDirection().x, expected); // the first wind snaps
    // Turn speed 0: the wind is never read.
    EXPECT_EQ(still->GetWindX(), CEquipment::WindUnseen);
    EXPECT_EQ(still->GetDirection().x, 0);

    struct Case
    {
        int32_t windX, windY;
        int32_t direction; // of the wind (-1: no wind)
    };
    // Towards -y (0), then +y (128), then no wind at all: direction 0 before the holder's facing and the point's.
    const Case cases[] = {{0, -3, 0}, {0, 7, 128}, {0, 0, -1}};
    for (const Case& c : cases)
    {
        SetWind(c.windX, c.windY);
        const auto yaw = static_cast<uint8_t>((c.direction < 0 ? 0 : c.direction) - holderFacing - kVanePointDirection);
        uint8_t before = vane->GetDirection().x;
        for (int32_t tick = 0; tick < 64 && vane->GetDirection().x != yaw; ++tick)
        {
            vane->Step(0);
            EXPECT_EQ(vane->GetWindYaw(), yaw) << c.windX << "," << c.windY;
            const int32_t turned = static_cast<int8_t>(static_cast<uint8_t>(vane->GetDirection().x - before));
            EXPECT_LE(std::abs(turned), 4);
            EXPECT_NE(turned, 0);
            before = vane->GetDirection().x;
        }
        EXPECT_EQ(vane->GetDirection().x, yaw) << c.windX << "," << c.windY;
        EXPECT_EQ(vane->GetWindX(), c.windX);
        EXPECT_EQ(vane->GetWindY(), c.windY);
    }
}

TEST_F(EquipmentItem, TheOwnerIsTheFirstActiveObjectUpTheChainElseTheDirectHolder)
{
    // On a pack that an active object carries: the active object.
    CEquipment* pack = Carry("Pack");
    auto* vane = dynamic_cast<CEquipment*>(CreateObjectOfType(FindRecordByName("Vane")));
    ASSERT_NE(vane, nullptr);
    vane->SetHolder(pack);
    vane->Setup(0);
    EXPECT_EQ(vane->GetOwner(), m_holder);
    EXPECT_EQ(vane->GetOwnerPlayer(), m_player);
    // On a pack alone: the pack.
    auto* loose = dynamic_cast<CEquipment*>(CreateObjectOfType(FindRecordByName("Pack")));
    ASSERT_NE(loose, nullptr);
    vane->SetHolder(loose);
    vane->Setup(0);
    EXPECT_EQ(vane->GetOwner(), loose);
    EXPECT_EQ(vane->GetOwnerPlayer(), nullptr);
    // Without a world to read, the item keeps its direction.
    SetWind(5, 0);
    vane->Step(0);
    EXPECT_EQ(vane->GetWindX(), CEquipment::WindUnseen);
    vane->SetHolder(nullptr);
    vane->Release();
    loose->Release();
}

TEST_F(EquipmentItem, AnItemRidesOnItsHoldersPointTurnedByTheHoldersFacing)
{
    CEquipment* vane = Carry("Vane");
    ASSERT_NE(vane, nullptr);
    CShort3 at;
    CByte3 direction;
    vane->GetWorldPlacement(at, direction);
    // Point (100, 0, 300) turned by the holder's 32 (an eighth of a turn): 71 along x, 71 along y.
    const CShort3& base = m_holder->GetPosition();
    EXPECT_EQ(at.GetUX(), base.GetUX() + 71);
    EXPECT_EQ(at.GetUY(), base.GetUY() + 71);
    EXPECT_EQ(at.GetUZ(), base.GetUZ() + 300);
    EXPECT_EQ(direction.x, static_cast<uint8_t>(m_holder->GetDirection().x + vane->GetDirection().x));
    // A holder turned a quarter further: the cache follows.
    m_holder->SetPosition(base, CByte3(96, 0, 0), 0);
    vane->GetWorldPlacement(at, direction);
    EXPECT_EQ(at.GetUX(), base.GetUX() - 71);
    EXPECT_EQ(at.GetUY(), base.GetUY() + 71);
}

TEST_F(EquipmentItem, ASaveForAJoiningPlayerDropsBothParticleStatesAndTheLoadRebuildsThem)
{
    // Alone: the saved form then holds the item only.
    auto* torch = dynamic_cast<CEquipment*>(CreateObjectOfType(FindRecordByName("Torch")));
    ASSERT_NE(torch, nullptr);
    ASSERT_NE(torch->GetParticles(), nullptr);
    ASSERT_NE(torch->GetItemSecondMesh(), nullptr);
    ASSERT_NE(torch->GetSecondParticles(), nullptr);
    g_bFullTick = 1;
    for (int32_t tick = 0; tick < 5; ++tick)
        torch->Step(0);
    ASSERT_EQ(static_cast<CParticleTimer*>(torch->GetParticles())->GetEntries()[0].emitLeft, 35);

    // A plain save keeps the states: the copy reads back byte for byte.
    const std::vector<uint8_t> plain = SaveObject(torch);
    auto* copy = dynamic_cast<CEquipment*>(LoadObject(plain));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetParticles(), nullptr);
    EXPECT_EQ(static_cast<CParticleTimer*>(copy->GetParticles())->GetEntries()[0].emitLeft, 35);
    EXPECT_EQ(SaveObject(copy), plain);
    copy->ReleaseHeld(0);
    copy->Release();

    g_bSaveSkipsEndlessEffects = 1;
    const std::vector<uint8_t> joining = SaveObject(torch);
    g_bSaveSkipsEndlessEffects = 0;
    // Two particle states of 4 + 148 bytes each are left out.
    EXPECT_EQ(plain.size() - joining.size(), 2u * (4 + CParticleTimer::EntryBytes));
    copy = dynamic_cast<CEquipment*>(LoadObject(joining));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetParticles(), nullptr);
    ASSERT_NE(copy->GetSecondParticles(), nullptr);
    EXPECT_EQ(static_cast<CParticleTimer*>(copy->GetParticles())->GetEntries()[0].emitLeft, 40);
    EXPECT_EQ(static_cast<CParticleTimer*>(copy->GetSecondParticles())->GetEntries()[0].emitLeft, 40);
    copy->ReleaseHeld(0);
    copy->Release();
    torch->Release();
}

TEST_F(EquipmentItem, AThrownOffItemLeavesItsRemainsWhereItRodeForItsOwnersSide)
{
    CEquipment* banner = Carry("Banner");
    ASSERT_NE(banner, nullptr);
    m_holder->SetSeenMask(0x5);
    EXPECT_EQ(banner->CreateRemains(0), nullptr);
    CGeneric* rag = nullptr;
    objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                     [&](CGeneric* object)
                     {
                         if (object->GetTypeId() == FindRecordByName("Rag"))
                             rag = object;
                     });
    ASSERT_NE(rag, nullptr);
    EXPECT_EQ(rag->GetCellX(), 10);
    EXPECT_EQ(rag->GetCellY(), 10);
    EXPECT_EQ(rag->GetPlayerMask(), m_holder->GetSeenMask());
    // An item whose type names no remains leaves nothing.
    CEquipment* vane = Carry("Vane");
    int32_t count = 0;
    EXPECT_EQ(vane->CreateRemains(0), nullptr);
    objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                     [&](CGeneric* object) { count += object->GetTypeId() == FindRecordByName("Rag") ? 1 : 0; });
    EXPECT_EQ(count, 1);
}

TEST_F(EquipmentItem, AnItemAndAWeaponReadBackByteForByteWithOrWithoutTheirParticles)
{
    for (const char* type : {"FuzzTorch", "FuzzBow"})
    {
        // Alone: the saved form then holds the item only.
        auto* item = dynamic_cast<CEquipment*>(CreateObjectOfType(FindRecordByName(type)));
        ASSERT_NE(item, nullptr) << type;
        g_bFullTick = 1;
        for (int32_t tick = 0; tick < 3; ++tick)
            item->Step(0);
        for (const int32_t joining : {0, 1})
        {
            g_bSaveSkipsEndlessEffects = joining;
            const std::vector<uint8_t> bytes = SaveObject(item);
            g_bSaveSkipsEndlessEffects = 0;
            testsupport::WriteObjectArchiveSeed(std::string("equipment_") + type + (joining != 0 ? "_joining" : ""),
                                                bytes);
            auto* loaded = dynamic_cast<CEquipment*>(LoadObject(bytes));
            ASSERT_NE(loaded, nullptr) << type;
            EXPECT_EQ(loaded->GetWindYaw(), item->GetWindYaw());
            EXPECT_EQ(loaded->GetParticles() != nullptr, true);
            if (joining == 0)
            {
                EXPECT_EQ(SaveObject(loaded), bytes) << type;
            }
            loaded->ReleaseHeld(0);
            loaded->Release();
        }
        item->ReleaseHeld(0);
        item->Release();
    }
}
