// Ghost objects: what a human player keeps of an object it no longer sees (look, owner, flags, equipment, the tower
// unit), how it is resolved to the real object, forgotten when the place is seen again, animated, and saved.
#include "objects/CGhostObject.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/CEquipment.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/objects/ActiveTestSupport.h"
#include "tests/support/TempDir.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace ghosttest
{

// "Stone" is an obstacle, "Flower" is not (kind word 0x8000); "Lamp" an animated artefact on a five-frame mesh,
// "FuzzCoin" a consumable artefact; "FuzzBuilding" a tower building, "FuzzUnit" the unit in its tower, "FuzzHelm" an
// item hanging at slot 2 and "Purse" one without slot. The fuzz names are those of the object-archive fuzz target,
// so the ghosts saved here seed it.
constexpr const char* kTypes = R"(
category type 5
record "Stone" size 50 @0 0x211 @1 "Dev\Stone" @23 40 @33 0x20
record "Flower" size 50 @0 0x211 @1 "Dev\Stone" @23 40 @33 0x8000
record "Lamp" size 50 @0 0x40211 @1 "Five" @23 40 @33 0x8000
record "FuzzCoin" size 68 @0 0x14040211 @1 "Dev\Stone" @33 0x8000 @50 10 @56 60 @57 0x80
record "FuzzBuilding" size 125 @0 0x10111 @1 "Dev\Building" @23 300 @92 5
record "FuzzUnit" size 92 @0 0x111 @1 "Dev\Unit" @23 50
record "FuzzHelm" size 37 @0 0x21 @1 "Dev\Stone" @24 2
record "Purse" size 37 @0 0x21 @1 "Dev\Stone" @24 -1
record "Single0" size 50 @0 0x211 @1 "Foot0" @23 10
record "Single1" size 50 @0 0x211 @1 "Foot1" @23 10
record "Double" size 50 @0 0x211 @1 "Foot3" @23 10
)";

} // namespace ghosttest

class GhostObject : public ActiveFixture
{
protected:
    void SetUp() override
    {
        ActiveFixture::SetUp();
        for (const char* name : {"Dev\\Stone", "Dev\\Building", "Dev\\Unit"})
        {
            CMeshInfo mesh = Mesh(name, {1, 1, 1, 1});
            for (uint32_t& word : mesh.m_footprints)
                word = 0x8000;
            m_meshes.Register(mesh);
        }
        CMeshInfo five = Mesh("Five", {5, 1, 1, 1});
        for (uint32_t& word : five.m_footprints)
            word = 0x8000;
        m_meshes.Register(five);
        // Footprints of facing 0: none, one cell, two cells.
        const std::pair<const char*, uint32_t> feet[] = {{"Foot0", 0}, {"Foot1", 0x0001}, {"Foot3", 0x0003}};
        for (const auto& [name, word] : feet)
        {
            CMeshInfo mesh = Mesh(name, {1, 1, 1, 1});
            mesh.m_footprints[0] = word;
            m_meshes.Register(mesh);
        }
        LoadTypes(ghosttest::kTypes);
        AddWorld(0);
        m_first = AddPlayer(1, CGamePlayer::ControlHuman, 0);
        m_second = AddPlayer(2, CGamePlayer::ControlHuman, 0);
        AddPlayer(3, CGamePlayer::ControlComputer, 0);
    }
    void TearDown() override
    {
        for (CGeneric* object : m_made)
        {
            if (object->IsPlaced())
                object->UnregisterNet(0);
            object->Release();
        }
        // Ghosts that are still on the map go with the grid.
        ActiveFixture::TearDown();
    }

    // An object of the class its type names, placed at a cell.
    template <class T = CPassive>
    T* Put(const char* type, int32_t x, int32_t y, int32_t facing = 0)
    {
        auto* object = dynamic_cast<T*>(CreateObjectOfType(FindRecordByName(type)));
        EXPECT_NE(object, nullptr) << type;
        if (object == nullptr)
            return nullptr;
        object->CreatePos(x, y, 0, facing, 0, 1);
        m_made.push_back(object);
        return object;
    }

    // The ghosts standing in the bucket of a cell.
    static std::vector<CGhostObject*> GhostsAt(int32_t x, int32_t y)
    {
        std::vector<CGhostObject*> ghosts;
        CGridBucket* bucket = GridBucket(x >> 2, y >> 2);
        for (int32_t i = 0; bucket != nullptr && i < bucket->GetSize(); ++i)
        {
            if (auto* ghost = dynamic_cast<CGhostObject*>((*bucket)[i]))
                ghosts.push_back(ghost);
        }
        return ghosts;
    }

    uint16_t First() const { return m_first->GetGamePlayer()->m_iff; }
    uint16_t Second() const { return m_second->GetGamePlayer()->m_iff; }

    CPlayer* m_first = nullptr;
    CPlayer* m_second = nullptr;
    std::vector<CGeneric*> m_made;
};

TEST_F(GhostObject, AGhostKeepsWhatTheHumanPlayersSaw)
{
    // A mask of computer players makes nothing; the ghost keeps only the human players of the mask.
    CPassive* stone = Put("Stone", 10, 10, 64);
    EXPECT_EQ(MakeGhost(stone, 1u << 3), nullptr);
    EXPECT_EQ(MakeGhost(nullptr, First()), nullptr);
    stone->SetHitPoints(25);
    CGhostObject* ghost = MakeGhost(stone, static_cast<uint16_t>(First() | 1u << 3));
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(GhostsAt(10, 10), std::vector<CGhostObject*>{ghost});
    EXPECT_EQ(ghost->GetPlayerMask(), First());
    EXPECT_EQ(ghost->GetPosition(), stone->GetPosition());
    EXPECT_EQ(ghost->GetDirection().x, 64);
    EXPECT_EQ(ghost->GetHitPoints(), 25);
    EXPECT_EQ(ghost->GetMaxHitPoints(), 40);
    EXPECT_EQ(ghost->GetSeenOwner(), -1);
    EXPECT_EQ(ghost->GetSeenTargetKind(), 50);
    EXPECT_EQ(ghost->GetMapMark(), MinimapColourOf(stone->GetPassiveKind()));
    EXPECT_EQ(ghost->GetArtefactValue(), -1);
    EXPECT_FALSE(ghost->IsEquipmentGhost());
    // Nothing hits, finds or counts a ghost as a side's.
    EXPECT_EQ(ghost->IsAttackable(), 0);
    EXPECT_TRUE(ghost->IsExcludedFromLookups());
    EXPECT_TRUE(ghost->CountsAsUnowned());

    // The flags by kind of object: obstacle, drawn at full light, animated artefact.
    struct Case
    {
        const char* type;
        uint8_t flags;
    };
    const Case cases[] = {
        {"Stone", CGhostObject::GhostObstacle | CGhostObject::GhostUndimmed},
        {"Flower", CGhostObject::GhostUndimmed},
        {"Lamp", CGhostObject::GhostUndimmed | CGhostObject::GhostAnimated},
        {"FuzzCoin", 0},
    };
    int32_t x = 20;
    for (const Case& c : cases)
    {
        CPassive* object = Put(c.type, x, 20);
        if (IsA(object->GetClassId(), ClassIds::C14040211))
            static_cast<C14040211*>(object)->SetValue(7);
        CGhostObject* made = MakeGhost(object, Second());
        ASSERT_NE(made, nullptr) << c.type;
        const uint8_t mask = CGhostObject::GhostObstacle | CGhostObject::GhostUndimmed | CGhostObject::GhostAnimated;
        EXPECT_EQ(made->GetGhostFlags() & mask, c.flags) << c.type;
        EXPECT_EQ(made->GetArtefactValue(), IsA(object->GetClassId(), ClassIds::C14040211) ? 7 : -1) << c.type;
        x += 4;
    }
}

// A loaded game's layers hold no per-block counts until the objects on the map register again: a ghost counts there
// as unowned again, as it did when it was placed, or the loaded game's searches would see fewer objects there.
TEST_F(GhostObject, ALoadedGhostCountsInItsBlockAgain)
{
    CPassive* stone = Put("Stone", 10, 10);
    CGhostObject* ghost = MakeGhost(stone, First());
    ASSERT_NE(ghost, nullptr);
    CCellLayers& layers = CellLayers();
    const int32_t block = BlockIndex(10 >> 2, 10 >> 2);
    const std::vector<uint8_t> placed(std::begin(layers.blockRecord[block]), std::end(layers.blockRecord[block]));
    const uint16_t mask = layers.blockPlayerMask[block];
    ASSERT_NE(mask & 0x8000, 0);
    std::fill(std::begin(layers.blockRecord[block]), std::end(layers.blockRecord[block]), uint8_t{0});
    layers.blockPlayerMask[block] = 0;
    stone->AfterLoad();
    ghost->AfterLoad();
    EXPECT_EQ(std::vector<uint8_t>(std::begin(layers.blockRecord[block]), std::end(layers.blockRecord[block])), placed);
    EXPECT_EQ(layers.blockPlayerMask[block], mask);
}

TEST_F(GhostObject, AnObstacleResolvesOnlyAsItStoodAndWithItsOwner)
{
    // The ghost remembers owner 2 where nobody owns the object now: an obstacle is then another one, a non-obstacle
    // is still the same object. Another facing or type resolves neither. The ghost of an object is found by type,
    // place and facing alone.
    struct Case
    {
        const char* type;
        int32_t seenOwner;
        int32_t facingNow;
        const char* typeNow;
        bool resolves;
        bool found;
    };
    const Case cases[] = {
        {"Stone", -1, 0, "Stone", true, true},      {"Stone", 2, 0, "Stone", false, true},
        {"Flower", 2, 0, "Flower", true, true},     {"Stone", -1, 64, "Stone", false, false},
        {"Flower", -1, 64, "Flower", false, false}, {"Flower", -1, 0, "Stone", false, false},
    };
    int32_t x = 8;
    for (const Case& c : cases)
    {
        CPassive* seen = Put(c.type, x, 12);
        CGhostObject* ghost = MakeGhost(seen, First());
        ASSERT_NE(ghost, nullptr);
        ghost->SetSeenTarget(ghost->GetSeenTargetKind(), c.seenOwner);
        seen->UnregisterNet(0);
        CPassive* now = Put(c.typeNow, x, 12, c.facingNow);
        EXPECT_EQ(ghost->FindOriginal(), c.resolves ? now : nullptr) << c.type << " " << x;
        EXPECT_EQ(FindGhostOf(now, First()), c.found ? ghost : nullptr) << c.type << " " << x;
        EXPECT_EQ(FindGhostOf(now, 0), nullptr);
        x += 4;
    }
}

TEST_F(GhostObject, AFootprintOfAtMostOneCellMakesASingleCellGhost)
{
    const std::pair<const char*, int32_t> cases[] = {{"Single0", 1}, {"Single1", 1}, {"Double", 0}};
    for (const auto& [type, single] : cases)
    {
        auto* ghost = new CGhostObject();
        ASSERT_EQ(ghost->InitFromType(FindRecordByName(type)), 1);
        EXPECT_EQ(ghost->IsSingleCell(), single) << type;
        EXPECT_EQ(ghost->GetPlayerMask(), 0) << type;
        ghost->Release();
    }
}

TEST_F(GhostObject, AnAnimatedArtefactsGhostCyclesItsFramesUntilNobodyRemembersIt)
{
    CGhostObject* lamp = MakeGhost(Put("Lamp", 10, 10), First());
    CGhostObject* stone = MakeGhost(Put("Stone", 14, 10), First());
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(stone, nullptr);
    const uint16_t frames[] = {1, 2, 3, 4, 0, 1};
    for (uint16_t expected : frames)
    {
        EXPECT_EQ(lamp->Step(1), 1);
        EXPECT_EQ(lamp->GetAnimFrame(0), expected);
        EXPECT_EQ(stone->Step(1), 1);
        EXPECT_EQ(stone->GetAnimFrame(0), 0);
    }
    // Seen again by its only player: forgotten, and gone on its next step.
    EXPECT_EQ(lamp->IsSeenNowBy(First()), 0);
    lamp->AddRef();
    lamp->AddSeenMask(First());
    EXPECT_EQ(lamp->IsSeenNowBy(First()), 1);
    EXPECT_EQ(lamp->Step(1), 0);
    EXPECT_FALSE(lamp->IsPlaced());
    EXPECT_TRUE(GhostsAt(10, 10).empty());
    lamp->Release();
}

TEST_F(GhostObject, PlayersForgetAGhostWhenTheyOrTheOwnersAlliesSeeThePlace)
{
    CGhostObject* ghost = MakeGhost(Put("Stone", 10, 10), static_cast<uint16_t>(First() | Second()));
    ASSERT_NE(ghost, nullptr);
    // One player sees the place: the other still remembers it.
    ghost->AddSeenMask(First());
    EXPECT_EQ(ghost->GetPlayerMask(), Second());
    EXPECT_EQ(ghost->IsSeenNowBy(static_cast<uint16_t>(First() | Second())), 0);
    // The visibility pass without its flag changes nothing; with it, the owner's allies forget the ghost.
    m_second->GetGamePlayer()->m_alliance = static_cast<uint16_t>(Second() | 1u << 4);
    ghost->SetSeenTarget(ghost->GetSeenTargetKind(), 4);
    ghost->UpdateSeenMasks(0);
    EXPECT_EQ(ghost->GetPlayerMask(), Second());
    ghost->UpdateSeenMasks(1);
    EXPECT_EQ(ghost->GetPlayerMask(), Second()) << "player 4 has no game player";
    ghost->SetSeenTarget(ghost->GetSeenTargetKind(), 2);
    ghost->UpdateSeenMasks(1);
    EXPECT_EQ(ghost->GetPlayerMask(), 0);
    // A removed map sign takes its players out of the mask as well.
    CGhostObject* other = MakeGhost(Put("Flower", 20, 20), static_cast<uint16_t>(First() | Second()));
    ASSERT_NE(other, nullptr);
    other->RemoveMapSign(First());
    EXPECT_EQ(other->GetPlayerMask(), Second());
    other->SetPlayerMaskNotify(0);
    EXPECT_EQ(other->GetPlayerMask(), 0);
}

TEST_F(GhostObject, ABuildingsGhostCarriesItsVisibleEquipmentAndItsTowerUnit)
{
    auto* building = Put<CBuilding>("FuzzBuilding", 10, 10);
    building->SetPlayer(m_first);
    auto* unit = Make("FuzzUnit");
    unit->SetPositionRaw(building->GetPosition());
    building->SetTowerUnit(unit);
    unit->Release();
    // Only an item that hangs at a slot of the mesh is seen.
    for (const char* type : {"FuzzHelm", "Purse"})
    {
        auto* item = new CEquipment();
        ASSERT_EQ(item->InitFromType(FindRecordByName(type)), 1);
        building->AddEquipment(item, 0);
        item->Release();
    }
    ASSERT_EQ(building->GetEquipmentCount(), 2);
    CGhostObject* ghost = MakeGhost(building, Second());
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->GetSeenOwner(), 1);
    EXPECT_EQ(ghost->GetMapMark(), CGhostObject::BuildingMapMark);
    ASSERT_EQ(ghost->GetEquipmentCount(), 1);
    auto* helm = dynamic_cast<CGhostObject*>(ghost->GetEquipment(0));
    ASSERT_NE(helm, nullptr);
    EXPECT_EQ(helm->GetTypeId(), FindRecordByName("FuzzHelm"));
    EXPECT_TRUE(helm->IsEquipmentGhost());
    EXPECT_EQ(helm->GetButtonId(), 2);
    EXPECT_EQ(helm->GetButtonIcon(), 2);
    EXPECT_EQ(ghost->GetEquipment(1), nullptr);
    // The tower unit's ghost is driven through the building's: it ignores what it is shown itself.
    CGhostObject* tower = ghost->GetAttached();
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->GetTypeId(), FindRecordByName("FuzzUnit"));
    EXPECT_EQ(tower->GetGhostFlags() & CGhostObject::GhostUndimmed, 0);
    tower->AddSeenMask(Second());
    EXPECT_EQ(tower->GetPlayerMask(), Second());
    tower->UpdateSeenMasks(1);
    EXPECT_EQ(tower->GetPlayerMask(), Second());
    ghost->AddSeenMask(Second());
    EXPECT_EQ(tower->GetPlayerMask(), 0);
}

TEST_F(GhostObject, ABuildingLostFromSightLeavesAGhost)
{
    auto* building = Put<CBuilding>("FuzzBuilding", 10, 10);
    building->SetPlayer(m_first);
    // A building starts seen by all: two periods later only its owner sees it (the others keep a ghost of it).
    building->UpdateSeenMasks(0);
    building->UpdateSeenMasks(0);
    for (CGhostObject* ghost : GhostsAt(10, 10))
        ghost->UnregisterNet(0);
    building->AddSeenMask(Second());
    building->UpdateSeenMasks(0);
    EXPECT_TRUE(GhostsAt(10, 10).empty()) << "still seen in the last period";
    building->UpdateSeenMasks(0);
    const std::vector<CGhostObject*> ghosts = GhostsAt(10, 10);
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_EQ(ghosts[0]->GetPlayerMask(), Second());
    EXPECT_EQ(ghosts[0]->GetSeenOwner(), 1);
    EXPECT_EQ(ghosts[0]->GetPosition(), building->GetPosition());
}

TEST_F(GhostObject, SaveAndLoadKeepEveryField)
{
    auto* building = Put<CBuilding>("FuzzBuilding", 10, 10);
    building->SetPlayer(m_first);
    auto* unit = Make("FuzzUnit");
    unit->SetPositionRaw(building->GetPosition());
    building->SetTowerUnit(unit);
    unit->Release();
    auto* item = new CEquipment();
    ASSERT_EQ(item->InitFromType(FindRecordByName("FuzzHelm")), 1);
    building->AddEquipment(item, 0);
    item->Release();
    auto* coin = Put("FuzzCoin", 20, 20);
    static_cast<C14040211*>(coin)->SetValue(9);
    struct Case
    {
        CGhostObject* ghost;
        const char* seed;
    };
    const Case cases[] = {{MakeGhost(building, Second()), "ghost_building_tower_helm"},
                          {MakeGhost(coin, static_cast<uint16_t>(First() | Second())), "ghost_coin"}};
    for (const Case& c : cases)
    {
        ASSERT_NE(c.ghost, nullptr) << c.seed;
        const std::vector<uint8_t> bytes = SaveObject(c.ghost);
        if (const char* folder = std::getenv("TARNHELVE_OBJARCHIVE_SEEDS"))
        {
            std::vector<unsigned char> seed(bytes.size() + 1, 1);
            std::copy(bytes.begin(), bytes.end(), seed.begin() + 1);
            testsupport::WriteFileBytes(std::string(folder) + "/" + c.seed, seed);
        }
        auto* back = dynamic_cast<CGhostObject*>(LoadObject(bytes));
        ASSERT_NE(back, nullptr) << c.seed;
        EXPECT_EQ(SaveObject(back), bytes) << c.seed;
        EXPECT_EQ(back->GetLookIndex(), c.ghost->GetLookIndex());
        EXPECT_EQ(back->GetSeenOwner(), c.ghost->GetSeenOwner());
        EXPECT_EQ(back->GetMapMark(), c.ghost->GetMapMark());
        EXPECT_EQ(back->GetGhostFlags(), c.ghost->GetGhostFlags());
        EXPECT_EQ(back->GetSeenTargetKind(), c.ghost->GetSeenTargetKind());
        EXPECT_EQ(back->GetArtefactValue(), c.ghost->GetArtefactValue());
        EXPECT_EQ(back->GetPlayerMask(), c.ghost->GetPlayerMask());
        EXPECT_EQ(back->GetEquipmentCount(), c.ghost->GetEquipmentCount());
        EXPECT_EQ(back->GetAttached() != nullptr, c.ghost->GetAttached() != nullptr);
        if (back->GetEquipmentCount() > 0)
        {
            auto* helm = dynamic_cast<CGhostObject*>(back->GetEquipment(0));
            ASSERT_NE(helm, nullptr);
            EXPECT_EQ(helm->GetButtonId(), 2);
            EXPECT_TRUE(helm->IsEquipmentGhost());
        }
        back->Release();
    }
    EXPECT_EQ(cases[1].ghost->GetArtefactValue(), 9);
}

TEST_F(GhostObject, ASubGhostCountBeyondTheBytesLeftFailsTheLoad)
{
    CGhostObject* ghost = MakeGhost(Put("Stone", 10, 10), First());
    ASSERT_NE(ghost, nullptr);
    std::vector<uint8_t> bytes = SaveObject(ghost);
    // The sub-ghost list's count follows the five bytes after the map object's form; the list is empty here, so its
    // count is the first int32 0 followed by the growth step, 11 bytes of button values, particles, attached
    // reference and artefact value before the end.
    const size_t tail = 3 + 4 + 4 + 4;
    const size_t count = bytes.size() - tail - 8;
    ASSERT_EQ(bytes[count], 0);
    bytes[count] = 0x40;
    EXPECT_EQ(LoadObject(bytes), nullptr);
    const std::vector<unsigned char> seed = [&]
    {
        std::vector<unsigned char> out(bytes.size() + 1, 1);
        std::copy(bytes.begin(), bytes.end(), out.begin() + 1);
        return out;
    }();
    if (const char* folder = std::getenv("TARNHELVE_OBJARCHIVE_SEEDS"))
        testsupport::WriteFileBytes(std::string(folder) + "/ghost_subghost_count_huge", seed);
}
