/*
 * Builds live units whose hit points, level, group and selection are set by hand, so that each
 * status bar rule has something to show. AddDemoBarUnits first makes and registers the second
 * side, then gives each unit a type record from BarType, places it, sets its values and hands it
 * to the world's grid. A local controller with a player must exist beforehand; without one nothing
 * is added. The units keep plain pointers to the shared type records and to their owning player,
 * so both must outlive them.
 */
#include "app/DemoBarUnits.h"

#include "app/state/CGame.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CActive.h"
#include "objects/CParRecord.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"

namespace
{

constexpr uint32_t SoldierClass = 0x300111;
constexpr uint32_t HallClass = 0x10111;
constexpr uint32_t SecondSide = 2u;

// The type records of the four rules: selected, hurt, shown to enemies, a selected building.
const CParRecord& BarType(int32_t rule)
{
    // Filled on the first call and kept until the program ends, because units hold the address of
    // their record. The rule indexes Flags and runs from 0 to 3.
    static CParRecord types[4];
    static bool made = false;
    if (!made)
    {
        constexpr int32_t Flags[4] = {0x100, 0x400, 0x1000, 0x200};
        for (int32_t i = 0; i < 4; ++i)
        {
            types[i].SetFieldCount(CMapObject::FieldArmour + CMapObject::DamageKinds);
            types[i].SetInt(CGeneric::FieldDisplayFlags, Flags[i]);
            types[i].SetInt(CMapObject::FieldDamageSmoke, -1);
        }
        made = true;
    }
    return types[rule];
}

// Cell 62 becomes 62 * 256 + 128 = 16000, the middle of the cell. The height keeps 13 bits, so
// ground plus lift beyond 8191 wraps round.
void PlaceOnGround(CShort3& at, int32_t x, int32_t y, int32_t lift)
{
    const uint16_t ground = CellLayers().height[CellIndex(x, y)];
    at.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
            static_cast<uint16_t>((ground + lift) & 0x1FFF));
}

// A soldier of a side whose values are its own: the demo has no unit types in its database.
class DemoBarSoldier : public CActive
{
public:
    DemoBarSoldier(CMeshInfo* mesh, const CParRecord& type, CPlayer* owner) : m_owner(owner)
    {
        m_pMesh = mesh;
        m_pTypeRecord = &type;
        m_flags |= FlagLinked | FlagActive | FlagPlaced;
        SetPlayerMask(0xFFFF);
    }
    uint32_t GetClassId() const override { return SoldierClass; }
    CPlayer* GetPlayer() override { return m_owner; }
    int32_t GetDamageFactor() override { return 1; }
    void Place(int32_t x, int32_t y, uint8_t direction, int32_t lift = 0)
    {
        PlaceOnGround(m_ptLoc, x, y, lift);
        m_dir.x = direction;
    }

private:
    CPlayer* m_owner;
};

class DemoBarHall : public CBuilding
{
public:
    DemoBarHall(CMeshInfo* mesh, CPlayer* owner) : m_owner(owner)
    {
        m_pMesh = mesh;
        m_pTypeRecord = &BarType(3);
        m_flags |= FlagLinked | FlagActive | FlagPlaced;
        SetPlayerMask(0xFFFF);
    }
    uint32_t GetClassId() const override { return HallClass; }
    CPlayer* GetPlayer() override { return m_owner; }
    void Place(int32_t x, int32_t y) { PlaceOnGround(m_ptLoc, x, y, 0); }

private:
    CPlayer* m_owner;
};

} // namespace

int32_t AddDemoBarUnits(CW& world, DemoMeshSource meshFor)
{
    CLocalPlayer* local = CGame::GetLocalController();
    CPlayer* own = local != nullptr ? local->GetPlayer() : nullptr;
    auto* side = new CGamePlayer();
    // The tests stop at the first failure, so the side is deleted here only when it was not
    // registered.
    if (own == nullptr || side->Init(SecondSide, 1, 0, CGamePlayer::ControlHuman, 0, 0, nullptr) == 0 ||
        AddGamePlayer(side) == 0)
    {
        delete side;
        return 0;
    }
    CPlayer* other = side->GetPlayer(0);
    // Replaces the whole alliance mask with the player's own GetIff value, so alliances set
    // earlier do not carry over.
    own->SetAllianceMask(own->GetIff());
    int32_t placed = 0;
    // Gives up the creator's reference whether or not the grid took the object, so a unit must be
    // fully set up before this call and left alone after it.
    const auto add = [&](CGeneric* object)
    {
        placed += world.AddObjectToGrid(object) != 0 ? 1 : 0;
        object->Release();
    };

    auto* selected = new DemoBarSoldier(meshFor("Demo\\Soldier"), BarType(0), own);
    selected->Place(62, 64, 32);
    selected->SetMaxHitPoints(100);
    selected->SetHitPoints(70);
    selected->SetSelected(1, 0);
    add(selected);

    auto* hurt = new DemoBarSoldier(meshFor("Demo\\Soldier"), BarType(1), own);
    hurt->Place(65, 63, 96);
    hurt->SetMaxHitPoints(100);
    hurt->SetHitPoints(100);
    hurt->RestoreExperience(300, 7);
    hurt->SetGroupNumber(12);
    // The first damage kind carries 75 and the remaining ones are zero.
    const int32_t blow[CMapObject::DamageKinds] = {75};
    hurt->Hit(hurt->GetPosition(), 0, blow, 0);
    add(hurt);

    if (other != nullptr)
    {
        auto* foe = new DemoBarSoldier(meshFor("Demo\\Soldier"), BarType(2), other);
        foe->Place(67, 66, 200);
        foe->SetMaxHitPoints(100);
        foe->SetHitPoints(45);
        add(foe);
    }

    auto* hall = new DemoBarHall(meshFor("Demo\\Hall"), own);
    hall->Place(59, 61);
    hall->SetMaxHitPoints(600);
    hall->SetHitPoints(500);
    hall->SetSelected(1, 0);
    auto* guard = new DemoBarSoldier(meshFor("Demo\\Soldier"), BarType(0), own);
    // Stands on the hall's own cell, 512 units up, which is two cell widths at 256 to the cell. It
    // goes to the hall and not to the grid, so it is not counted: the answer is at most 4.
    guard->Place(59, 61, 64, 512);
    guard->SetMaxHitPoints(100);
    guard->SetHitPoints(30);
    hall->SetTowerUnit(guard);
    guard->Release();
    add(hall);
    return placed;
}
