/*
 * Runs artefacts that lie on the map and act on what touches them, and creates, finds and counts
 * them for other code. A periodic scan of the artefact's own cell passes a toucher to OnTouched; a
 * collectable artefact then asks ApplyTo whether the unit used it, which decides between staying,
 * vanishing and being queued to return. Type flags select the effect: a script trigger, money, map
 * uncovering, unit bonuses or an item that a role-playing unit carries. Player masks control who
 * sees an artefact and who is told of it.
 */
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CStream.h"
#include "objects/CActive.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/passive/ArtefactCreation.h"
#include "objects/passive/ItemDropCell.h"
#include "objects/units/CRPGUnit.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/Exploration.h"
#include "script/mission/CAIW.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"
#include "world/route/RegionGraph.h"

#include <climits>
#include <cstdlib>

namespace
{

constexpr int32_t NoOwner = 255;
constexpr int32_t Sides = 16;
constexpr int32_t TouchRange = 128;
constexpr uint32_t MoveableNoPickUp = 0x40000;
constexpr uint8_t NoGroundUnitsFlag = 0x8;
constexpr int32_t AxisSearch = 64;

// A type id of -1 stands for no type and gives null, which ArtefactFlagsOf turns into a flag word
// of 0.
const CParRecord* RecordOf(int32_t typeId)
{
    return typeId != -1 ? CParamDatabase::Instance().GetRecord(typeId) : nullptr;
}

uint32_t ArtefactFlagsOf(const CParRecord* record)
{
    return record != nullptr ? static_cast<uint32_t>(record->GetIntOr(C14040211::FieldArtefactFlags, 0)) : 0;
}

bool IsRolePlaying(const CGeneric* unit)
{
    return IsA(unit->GetClassId(), ClassIds::RPGUnit);
}

// A ground unit may stand on the cell: a walkable cell type (level 1: tunnel floor), not marked closed to ground
// units on level 0, not blocked.
bool IsGroundCell(int32_t x, int32_t y, int32_t level, bool excludeWater)
{
    if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
        return false;
    const CCellLayers& layers = CellLayers();
    const int32_t index = CellIndex(x, y);
    if (CellOccupancy(layers.cellWord[index], level) == 4)
        return false;
    const uint32_t type = route::LevelCellType(x, y, level);
    // Type 6 lies within the accepted range 0 to 7 and is refused only when the caller excludes
    // water.
    if (level == 0)
        return type <= 7 && !(excludeWater && type == 6) && (layers.flags[index] & NoGroundUnitsFlag) == 0;
    return type == 0;
}

// The first object of the cell's bucket standing on the cell and level that the test takes; no reference.
template <class Test>
CGeneric* FirstOnCell(int32_t x, int32_t y, int32_t level, Test&& test)
{
    CGeneric* found = nullptr;
    if (!IsCellInside(x, y))
        return nullptr;
    // A bucket covers 4 x 4 cells, so cell 13 falls into bucket 3 with cells 12 to 15. The
    // callback therefore has to compare the exact cell.
    objectgrid::Walk(x >> 2, y >> 2, (x >> 2) + 1, (y >> 2) + 1, false,
                     [&](CGeneric* object)
                     {
                         const CShort3& p = object->GetPosition();
                         if (found == nullptr && p.GetCellX() == x && p.GetCellY() == y && p.GetLevel() == level &&
                             test(*object))
                             found = object;
                     });
    return found;
}

// Approximates the distance without a square root, in position units of 256 per cell: offsets of
// 100 and 60 give 100 + 30 = 130.
int32_t Distance(const CShort3& a, const CShort3& b)
{
    const int32_t dx = std::abs(static_cast<int32_t>(a.GetUX()) - b.GetUX());
    const int32_t dy = std::abs(static_cast<int32_t>(a.GetUY()) - b.GetUY());
    return dx > dy ? dx + dy / 2 : dy + dx / 2;
}

// A role-playing unit carries what it picks up: money counts the artefact's amount (else its value).
int32_t PickUpItem(CGeneric* unit, C14040211& artefact)
{
    auto* character = dynamic_cast<CRPGUnit*>(unit);
    if (character == nullptr)
        return 0;
    const int32_t amount = artefact.GetAmount() != 0 ? artefact.GetAmount() : artefact.GetValue();
    return character->PickUpArtefact(&artefact, amount);
}

} // namespace

// Looks for a toucher every TouchPeriod steps, or on the very next step while something is on the
// cell but not yet close enough. When one is found, the answer of OnTouched becomes the result of
// the step.
int32_t C4040211::Step(int32_t)
{
    if (StepAnimated() == 0)
        return 0;
    if (m_nTouchCountdown-- != 0)
        return 1;
    m_nTouchCountdown = TouchPeriod - 1;
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    if (!IsCellInside(x, y))
        return 1;
    const uint32_t mark = CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], level);
    // An unmarked cell has nothing standing on it, which spares the walk through the grid.
    if (mark == 0)
        return 1;
    // Holds a reference so that the toucher stays alive while OnTouched works with it.
    CRefPtr<CGeneric> toucher;
    objectgrid::Walk(x >> 2, y >> 2, (x >> 2) + 1, (y >> 2) + 1, true,
                     [&](CGeneric* entry)
                     {
                         CMapObject* object = entry->AsMapObject();
                         if (toucher.Get() != nullptr || object == nullptr || object == this ||
                             object->GetPosition().GetLevel() != level || object->IsExcludedFromLookups())
                             return;
                         // A unit in flight passes over the artefact; one that hovers can still
                         // touch it.
                         if (CMoveable* unit = object->AsMoveable();
                             unit != nullptr && unit->IsFlying() != 0 && unit->IsHovering() == 0)
                             return;
                         if (IsA(object->GetClassId(), ClassIds::Passive))
                         {
                             const int32_t kind = static_cast<CPassive*>(object)->GetKind();
                             if (kind >= 1 && kind <= 4)
                                 return;
                         }
                         // A single-cell object must come within 128 units, half a cell, of the
                         // artefact's position. A larger one touches as soon as it covers the
                         // artefact's cell, however far away its centre is.
                         const bool touches = object->IsSingleCell() != 0
                                                  ? Distance(object->GetPosition(), m_ptLoc) <= TouchRange
                                                  : object->OccupiesCell(x, y, level);
                         if (touches)
                             toucher = CRefPtr<CGeneric>(object);
                     });
    if (toucher.Get() != nullptr)
        return OnTouched(toucher.Get());
    // Something is on the cell but does not touch yet, so the next step looks again instead of
    // waiting out the period. With mark 4 the normal period stays in force.
    if (mark != 4)
        m_nTouchCountdown = 0;
    return 1;
}

int C4040211::Save(CStream& stream)
{
    if (CArtefact::Save(stream) == 0)
        return 0;
    // Stored as one byte, so the countdown survives a save only within -128 to 127.
    stream.WriteByte(static_cast<uint8_t>(m_nTouchCountdown));
    return stream.IsGood() ? 1 : 0;
}

int C4040211::Load(CStream& stream)
{
    if (CArtefact::Load(stream) == 0)
        return 0;
    uint8_t countdown = 0;
    stream.ReadByte(countdown);
    // Read back as a signed value: a stored 255 becomes -1.
    m_nTouchCountdown = static_cast<int8_t>(countdown);
    return stream.IsGood() ? 1 : 0;
}

// The basic reaction ignores who touched it and kills the object if it is placed. Step hands the 0
// on as its own result.
int32_t C4040211::OnTouched(CGeneric*)
{
    if (IsPlaced())
        KillWithEffect(0);
    return 0;
}

int C14040211::Save(CStream& stream)
{
    if (C4040211::Save(stream) == 0)
        return 0;
    // Load reads these fields in the same order and widths; a change here has to be made there
    // too, or the rest of the stream shifts.
    stream.WriteInt(m_nValue).WriteByte(m_byOwner).WriteByte(m_bNoRespawn).WriteUShort(m_wNotified);
    stream.WriteInt(m_nAmount);
    return stream.IsGood() ? 1 : 0;
}

int C14040211::Load(CStream& stream)
{
    if (C4040211::Load(stream) == 0)
        return 0;
    stream.ReadInt(m_nValue).ReadByte(m_byOwner).ReadByte(m_bNoRespawn).ReadUShort(m_wNotified);
    stream.ReadInt(m_nAmount);
    return stream.IsGood() ? 1 : 0;
}

int32_t C14040211::InitFromType(int32_t typeId)
{
    const int32_t result = CArtefact::InitFromType(typeId);
    // The amount starts from the type's value. PickUpItem prefers it to m_nValue, which therefore
    // matters there only while the amount is 0.
    if (result != 0)
        m_nAmount = TypeInt(FieldValue, 0);
    return result;
}

uint32_t C14040211::GetArtefactFlags() const
{
    return ArtefactFlagsOf(m_pTypeRecord);
}

// Turns the answer of ApplyTo round: 1 means that the artefact stays on the map, 0 that it has
// been taken off.
int32_t C14040211::OnTouched(CGeneric* unit)
{
    if (unit == nullptr || !IsA(unit->GetClassId(), ClassIds::Active) || !unit->IsActive())
        return 1;
    // Keeps the object alive until the Release at the end, because ApplyTo or UnregisterNet may
    // drop other references to it while this method still reads its fields.
    AddRef();
    int32_t used = ApplyTo(unit);
    if (used != 0)
    {
        // Counted before the delay is looked at, so an artefact that stays on the map adds to the
        // total on each use.
        if (CPlayer* player = unit->GetPlayer())
            ++player->m_artefactsCollected;
        int32_t delay = TypeInt(FieldRespawnDelay, -1);
        const int32_t divisor = g_nArtefactRespawnDivisor.load();
        // A delay of 0 marks a lasting artefact: its effect has been applied, but it is reported
        // as unused and stays. Without the field the delay is -1, and it vanishes for good.
        if (delay == 0)
            used = 0;
        else
        {
            // A divisor of -1 turns the return off, 0 keeps the full delay, and a positive one
            // shortens it: a delay of 600 with divisor 4 becomes 150. The new artefact gets the
            // same type, cell, value and owner.
            if (delay > 0 && divisor != -1 && m_bNoRespawn == 0)
            {
                if (divisor > 0)
                    delay /= divisor;
                if (CW* world = CGame::GetCurrentWorld())
                    world->AddDelayedCreation(m_nTypeId, m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_ptLoc.GetLevel(),
                                              m_nValue, m_byOwner, delay);
            }
            CreateDeathEffect();
            UnregisterNet(0);
        }
    }
    Release();
    return used == 0 ? 1 : 0;
}

// Answers nonzero when the artefact was used. The tests go from special to general: class
// restrictions first, then the trigger, which ends the method, then money and uncovering, and last
// either direct effects or carrying.
int32_t C14040211::ApplyTo(CGeneric* unit)
{
    if (unit == nullptr)
        return 0;
    const uint32_t flags = GetArtefactFlags();
    const bool rpg = IsRolePlaying(unit);
    if (((flags & FlagOnlyRPG) != 0 && !rpg) || ((flags & FlagNoRPG) != 0 && rpg))
        return 0;
    if ((flags & FlagTrigger) != 0)
    {
        const CShort3& at = unit->GetPosition();
        CW* world = CGame::GetCurrentWorld();
        // A touch can reach over from a neighbouring cell, but a trigger wants the unit on exactly
        // its own cell and level.
        if (at.GetCellX() != m_ptLoc.GetCellX() || at.GetCellY() != m_ptLoc.GetCellY() ||
            at.GetLevel() != m_ptLoc.GetLevel() || world == nullptr || world->m_script == nullptr)
            return 0;
        CPlayer* player = unit->GetPlayer();
        // The script's answer decides whether the trigger is used up. A unit without a player is
        // reported with number -1.
        return world->m_script->NA(m_nValue, unit, player != nullptr ? player->GetNumber() : -1);
    }
    if (!IsA(unit->GetClassId(), ClassIds::Moveable) || unit->GetTypeRecord() == nullptr ||
        (static_cast<uint32_t>(static_cast<CActive*>(unit)->GetTypeFlags()) & MoveableNoPickUp) != 0)
        return 0;
    int32_t result = 0;
    const int32_t value = TypeInt(FieldValue, 0);
    CPlayer* owner = unit->GetPlayer();
    if ((flags & FlagMoney) != 0 && owner != nullptr)
    {
        const auto amount = static_cast<float>(value);
        // The cap never takes money away. With a maximum of 1000, a value of 100 lifts 950 to
        // 1000, while a player who already has 1200 keeps 1200. The statistics below still count
        // the full 100.
        owner->m_money = std::min(owner->m_money + amount, std::max(owner->m_money, owner->m_moneyMaximum));
        owner->m_statistics.m_moneyEarned += amount;
        owner->m_statistics.m_moneyAccrued += amount;
        owner->OnMoneyChanged();
        result = 1;
    }
    if ((flags & FlagUncoverMap) != 0)
    {
        if (owner != nullptr && owner->GetGamePlayer() != nullptr)
            owner->GetGamePlayer()->MarkWorldArea(CGame::GetCurrentWorld(), value);
        // Counts as used even when the unit has no player to uncover the map for.
        result = 1;
        return result | ApplyArtefactEffects(m_nTypeId, unit);
    }
    // Money already taken, or a unit that cannot carry items, leads to the effects at once. A
    // role-playing unit takes any other artefact along, so a healing item does not heal it here.
    if (result == 1 || !rpg)
        return result | ApplyArtefactEffects(m_nTypeId, unit);
    return PickUpItem(unit, *this);
}

// Replaces the general rules for equipment: a role-playing unit carries the item, another active
// unit is offered the equipment type directly. Trigger, money and effect flags are not looked at.
int32_t C34040211::ApplyTo(CGeneric* unit)
{
    if (unit == nullptr)
        return 0;
    const uint32_t flags = GetArtefactFlags();
    const bool rpg = IsRolePlaying(unit);
    if (((flags & FlagOnlyRPG) != 0 && !rpg) || ((flags & FlagNoRPG) != 0 && rpg))
        return 0;
    if (rpg)
        return PickUpItem(unit, *this);
    if (!IsA(unit->GetClassId(), ClassIds::Active))
        return 0;
    return static_cast<CActive*>(unit)->TakeEquipment(GetCarriedEquipmentType(), 1);
}

// Rebuilds the mask from the owner alone, whichever bit is passed. With owner 255, or a side that
// has no player, the mask becomes 0.
void C14040211::UpdateSeenMasks(int32_t bit)
{
    (void)bit;
    uint16_t mask = 0;
    if (m_byOwner < Sides)
        if (const CGamePlayer* owner = CGame::GetPlayer(m_byOwner))
            mask = static_cast<uint16_t>(owner->m_iff | owner->m_alliance);
    // Calls the CPassive version by name, so an override of SetPlayerMask is not run from here.
    CPassive::SetPlayerMask(mask);
    PassMaskToChildren();
}

void C14040211::AddSeenMask(uint16_t mask)
{
    CPassive::AddSeenMask(mask);
    // Leaves before m_wNotified is updated, so a silent type does not record any side as told.
    if ((GetArtefactFlags() & FlagNoNotice) != 0)
        return;
    // Only sides that have not been told yet: a mask of binary 0110 with 0010 already notified
    // leaves 0100, which is side 2. As m_wNotified is saved, loading a game does not repeat the
    // notices.
    const uint16_t fresh = static_cast<uint16_t>(mask & ~m_wNotified);
    CW* world = GetGridWorld() != nullptr ? GetGridWorld() : CGame::GetCurrentWorld();
    const int32_t worldIndex = world != nullptr ? world->GetWorldIndex() : 0;
    for (int32_t side = 0; side < Sides; ++side)
    {
        if ((fresh & (1u << side)) == 0)
            continue;
        const CGamePlayer* gamePlayer = CGame::GetPlayer(side);
        if (CPlayer* player = gamePlayer != nullptr ? gamePlayer->GetPlayer(worldIndex) : nullptr)
            player->PostNotice(SeenNoticeKind, m_ptLoc, this, nullptr);
    }
    m_wNotified = static_cast<uint16_t>(m_wNotified | mask);
}

// Besides the normal occupancy, keeps a flag bit per level that shows an artefact on the cell. A
// coordinate of -1 stands for the artefact's own position.
void C14040211::SetOccupancy(int32_t value, int32_t x, int32_t y, int32_t level, int32_t heading)
{
    CPassive::SetOccupancy(value, x, y, level, heading);
    const int32_t cx = x == -1 ? m_ptLoc.GetCellX() : x;
    const int32_t cy = y == -1 ? m_ptLoc.GetCellY() : y;
    const int32_t cl = level == -1 ? m_ptLoc.GetLevel() : level;
    if (!IsCellInside(cx, cy) || cl < 0 || cl >= CCellLayers::Levels)
        return;
    uint8_t& flags = CellLayers().flags[CellIndex(cx, cy)];
    // Level 0 uses 0x40 and level 1 uses 0x80. These are the top bits of the byte, so a third
    // level would have no room.
    const auto bit = static_cast<uint8_t>(1u << (6 + cl));
    flags = value != 0 ? static_cast<uint8_t>(flags | bit) : static_cast<uint8_t>(flags & ~bit);
}

// Forgets the artefact for the given sides in both masks before the base class removes the sign.
int32_t C14040211::RemoveMapSign(uint16_t playerMask)
{
    m_wSeenBefore = static_cast<uint16_t>(m_wSeenBefore & ~playerMask);
    CPassive::SetPlayerMask(static_cast<uint16_t>(m_wPlayerMask & ~playerMask));
    return CPassive::RemoveMapSign(playerMask);
}

// Applies the effects whose flags are set, one after another, and answers 1 if at least one of
// them reports success. A missing unit or record, or a unit that is not active by class, gives 0.
int32_t ApplyArtefactEffects(int32_t typeId, CGeneric* unit)
{
    const CParRecord* record = RecordOf(typeId);
    if (unit == nullptr || record == nullptr || !IsA(unit->GetClassId(), ClassIds::Active))
        return 0;
    auto* active = static_cast<CActive*>(unit);
    const uint32_t flags = ArtefactFlagsOf(record);
    const int32_t value = record->GetIntOr(C14040211::FieldValue, 0);
    auto* moveable = IsA(unit->GetClassId(), ClassIds::Moveable) ? static_cast<CMoveable*>(unit) : nullptr;
    // A healing type with the cure flag also ends the unit's poison; whether the artefact was used is still the
    // healing's answer.
    const bool cures = (flags & C14040211::FlagCurePoison) != 0 && moveable != nullptr && moveable->GetPoisonCount() > 0;
    int32_t result = 0;
    if ((flags & C14040211::FlagHealFull) != 0)
    {
        if (cures)
            moveable->EndPoison();
        result |= active->HealFull();
    }
    if ((flags & C14040211::FlagHeal) != 0)
    {
        // The poison count is asked again because a type with both healing flags may have ended
        // the poison in the branch above. A value of 0 or less cures nothing here.
        if (cures && value > 0 && moveable->GetPoisonCount() > 0)
            moveable->EndPoison();
        result |= active->Heal(value);
    }
    if ((flags & C14040211::FlagRefillMagic) != 0)
        result |= active->RefillMagic();
    if ((flags & C14040211::FlagAddMagic) != 0)
        result |= active->AddMagicPoints(value);
    // The result is reduced to 0 or 1 before it is merged.
    if ((flags & C14040211::FlagAddMaxHitPoints) != 0)
        result |= active->ChangeMaxHitPoints(value, 1) != 0 ? 1 : 0;
    if ((flags & C14040211::FlagMagicBase) != 0)
        result |= active->AdjustMagicBase(value);
    if ((flags & C14040211::FlagExtraDamage) != 0 && moveable != nullptr)
    {
        int32_t extra[C14040211::ExtraDamageKinds] = {};
        for (int32_t kind = 0; kind < C14040211::ExtraDamageKinds; ++kind)
            extra[kind] = record->GetIntOr(C14040211::FieldExtraDamage + kind, 0);
        // A role-playing unit takes them for a strength bonus in the first; another unit only for a kind its
        // weapon deals.
        bool takes = IsRolePlaying(unit) ? extra[0] != 0 : false;
        // One matching kind is enough. If only kind 1 has a bonus and the weapon deals kind 1, the
        // unit takes the artefact and receives the whole array.
        for (int32_t kind = 0; !IsRolePlaying(unit) && kind < C14040211::ExtraDamageKinds && !takes; ++kind)
            takes = extra[kind] != 0 && moveable->GetWeaponValue(kind) > 0;
        if (takes)
            result |= moveable->AddExtraDamage(extra);
    }
    return result != 0 ? 1 : 0;
}

CGeneric* FindArtefactAt(int32_t x, int32_t y, int32_t level, int32_t player)
{
    // A side from 0 to 15 gives its single bit; any other number asks with the bits of all sixteen
    // sides.
    const auto seenBit = static_cast<uint16_t>(player >= 0 && player < Sides ? 1u << player : 0xFFFF);
    return FirstOnCell(x, y, level,
                       [&](CGeneric& object)
                       {
                           CMapObject* mapObject = object.AsMapObject();
                           if (mapObject == nullptr || mapObject->IsSeenBy(seenBit) == 0)
                               return false;
                           if (IsA(object.GetClassId(), ClassIds::C14040211))
                               return true;
                           const CParRecord* record = object.GetTypeRecord();
                           // A ghost object has a class id of its own, so the class named in its
                           // type record tells whether it stands for an artefact.
                           return object.GetClassId() == ClassIds::GhostObject && record != nullptr &&
                                  IsA(static_cast<uint32_t>(record->GetInt(CGeneric::FieldClassId)),
                                      ClassIds::C14040211);
                       });
}

// Triggers are left out of the count, so they do not make a cell look crowded when
// FindItemDropCell compares cells.
int32_t CountArtefactsAt(int32_t x, int32_t y, int32_t level)
{
    int32_t count = 0;
    if (!IsCellInside(x, y))
        return 0;
    objectgrid::Walk(x >> 2, y >> 2, (x >> 2) + 1, (y >> 2) + 1, false,
                     [&](CGeneric* object)
                     {
                         const CShort3& p = object->GetPosition();
                         if (IsA(object->GetClassId(), ClassIds::C14040211) && p.GetCellX() == x && p.GetCellY() == y &&
                             p.GetLevel() == level &&
                             (static_cast<C14040211*>(object)->GetArtefactFlags() & C14040211::FlagTrigger) == 0)
                             ++count;
                     });
    return count;
}

// A null name and a name without a record both give null before anything is created.
CGeneric* CreateArtefactAt(const char* typeName, int32_t x, int32_t y, int32_t level, int32_t search, int32_t value,
                           int32_t player)
{
    const int32_t typeId = typeName != nullptr ? CParamDatabase::Instance().FindRecordByName(typeName) : -1;
    if (typeId == -1)
        return nullptr;
    return CreateArtefactOfType(typeId, x, y, level, search, value, player);
}

// Brings loose arguments into the expected form: an owner outside 0 to 15 becomes -1 and any
// nonzero search becomes 1.
CGeneric* CreateArtefactByName(const char* typeName, int32_t x, int32_t y, int32_t level, int32_t search, int32_t value,
                               int32_t owner)
{
    const int32_t player = owner >= 0 && owner < Sides ? owner : -1;
    return CreateArtefactAt(typeName, x, y, level, search != 0 ? 1 : 0, value, player);
}

// Creates the object, sets value, owner and visibility, and only then places it, so it is complete
// when it enters the map. The returned pointer carries no reference for the caller; null means
// that the world, the creation or the placement failed.
CGeneric* CreateArtefactOfType(int32_t typeId, int32_t x, int32_t y, int32_t level, int32_t search, int32_t value,
                               int32_t player)
{
    if (search != 0)
    {
        const CW* world = GetWorldAt(x, y);
        if (world == nullptr)
            return nullptr;
        const CInt4& rect = world->m_rect;
        bool found = false;
        // Searches only along the four axes, not over a full area: for i = 2 it tries (x, y - 2),
        // (x + 2, y), (x, y + 2) and (x - 2, y). Round 0 tests the starting cell itself. If 64
        // rounds find nothing, the starting cell is kept.
        for (int32_t i = 0; i < AxisSearch && !found; ++i)
        {
            const int32_t candidates[4][3] = {{x, y - i, y - i > rect.top},
                                              {x + i, y, x + i < rect.right},
                                              {x, y + i, y + i < rect.bottom},
                                              {x - i, y, x - i > rect.left}};
            for (const auto& c : candidates)
            {
                if (c[2] != 0 && IsGroundCell(c[0], c[1], level, false))
                {
                    x = c[0];
                    y = c[1];
                    found = true;
                    break;
                }
            }
        }
    }
    CGeneric* object = CreateGameObject(typeId, nullptr, 0, 0);
    if (object == nullptr)
        return nullptr;
    uint16_t mask = 0;
    if (auto* artefact = dynamic_cast<C14040211*>(object))
    {
        artefact->SetValue(value);
        const CGamePlayer* owner = player >= 0 && player < Sides ? CGame::GetPlayer(player) : nullptr;
        artefact->SetOwner(owner != nullptr ? static_cast<uint8_t>(player) : static_cast<uint8_t>(NoOwner));
        // An artefact already on the cell passes its mask on, so its viewers see the new one as
        // well. The lookup runs before placement and cannot find the new object itself.
        if (CGeneric* other =
                FirstOnCell(x, y, level, [](CGeneric& o) { return IsA(o.GetClassId(), ClassIds::C14040211); }))
            mask = other->GetPlayerMask();
        if (owner != nullptr)
            mask = static_cast<uint16_t>(mask | owner->m_iff | owner->m_alliance);
        artefact->SetPlayerMask(mask);
    }
    const int32_t placed = object->CreatePos(x, y, level, 0, value, 1);
    // The map keeps the object once it is placed; the last release of a refused one deletes it.
    object->Release();
    return placed != 0 ? object : nullptr;
}

int32_t FindItemDropCell(const CMapObject& holder, int32_t allowOwnCell, int32_t& x, int32_t& y, int32_t& level)
{
    // Octants N, NE, E, SE, S, SW, W, NW as steps of the region graph (N, E, S, W, NW, NE, SE, SW).
    static constexpr int32_t OctantStep[8] = {0, 5, 1, 6, 2, 7, 3, 4};
    static constexpr int32_t Order[8] = {0, 1, -1, 2, -2, 3, -3, 4};
    const CShort3& position = holder.GetPosition();
    const int32_t cellX = position.GetCellX();
    const int32_t cellY = position.GetCellY();
    level = position.GetLevel();
    x = cellX;
    y = cellY;
    int32_t best = INT_MAX;
    bool freeChosen = false;
    auto consider = [&](int32_t cx, int32_t cy, bool own)
    {
        if (!IsGroundCell(cx, cy, level, true))
            return;
        const bool isFree = own || CellOccupancy(CellLayers().cellWord[CellIndex(cx, cy)], level) == 0;
        const int32_t count = CountArtefactsAt(cx, cy, level);
        // The first free cell replaces an occupied choice whatever its count. After that only a
        // strictly lower count wins, and an occupied cell cannot replace a free one, so ties stay
        // with the cell tried earlier.
        if ((isFree && !freeChosen) || (count < best && (isFree || !freeChosen)))
        {
            x = cx;
            y = cy;
            best = count;
            freeChosen = freeChosen || isFree;
        }
    };
    // The holder's own cell counts as free, since the mark on it may be the holder's own.
    if (allowOwnCell != 0)
        consider(cellX, cellY, true);
    // Each octant spans 32 direction units, and the added 8 keeps the sum positive for offsets
    // down to -3. A direction of 70 gives octant 2, east, and the order E, SE, NE, S, N, SW, NW,
    // W.
    const int32_t octant = (holder.GetDirection().x >> 5) + 8;
    for (const int32_t offset : Order)
    {
        const int32_t o = (octant + offset) & 7;
        const int32_t step = OctantStep[o];
        if (!route::IsStepOpen(cellX, cellY, step, level))
            continue;
        consider(cellX + route::StepX[step], cellY + route::StepY[step], false);
    }
    return 1;
}
