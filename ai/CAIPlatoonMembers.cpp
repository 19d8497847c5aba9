// The platoon's member list (offsets from the leader, values, turns, sorting, radius) and what its script asks of the
// platoon as an engine object: relations to other sides, the map and game-area bounds, the starting point.
#include "ai/CAIPlatoon.h"
#include "editor/services/CEditorService.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CScriptedActive.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "players/PlayerQueueTables.h"
#include "script/mission/CAIW.h"
#include "world/CLevelInfo.h"
#include "world/CW.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace
{

// The sort key of a member: the step factor of its type on the ground, else in the air; 0 (none) sorts last.
int32_t MemberSpeedKey(const CActive* member)
{
    const CParRecord* type = member != nullptr ? member->GetTypeRecord() : nullptr;
    int32_t key = 0;
    if (type != nullptr)
    {
        // A ground factor of 0 counts as not set, so the last terrain class, the air one, is asked
        // next: factors of 0 and 30 give the key 30.
        key = type->GetIntOr(UnitTypeFields::FirstTerrainClass, 0);
        if (key == 0)
            key = type->GetIntOr(UnitTypeFields::FirstTerrainClass + UnitTypeFields::TerrainClasses - 1, 0);
    }
    // An unset key becomes the largest int32, which puts an empty entry or a member without a type
    // behind the others in ascending order and ahead of them in descending order.
    return key == 0 ? 0x7FFFFFFF : key;
}

int32_t CellOffset(int32_t member, int32_t leader)
{
    // Positions hold 256 steps per cell, and the shift rounds down the difference rather than each
    // position: 2576 against 2176 gives 400 >> 8 = 1, though the cells are 10 and 8, and a member
    // one step short of the leader gets -1.
    return (member - leader) >> 8;
}

CW* WorldOf(CGeneric* object)
{
    CPlayer* owner = object != nullptr ? object->GetPlayer() : nullptr;
    return owner != nullptr ? owner->GetWorld() : nullptr;
}

// The game rectangle the platoon is kept in: the console's override while it is on, else the mission's.
CInt4 PlatoonGameRect(const CW* world)
{
    CInt4 rect;
    if (EditorService().GetGameRectOverride(rect) != 0)
        return rect;
    return world != nullptr && world->m_script != nullptr ? world->m_script->GetGameRect() : CInt4();
}

// The map bounds narrowed to the game rectangle: a rectangle whose right (bottom) edge is 0 or less sets no
// horizontal (vertical) limits.
CInt4 GameAreaOf(CGeneric* object)
{
    const CInt4 game = PlatoonGameRect(WorldOf(object));
    CInt4 area = CAIPlatoon::MapBoundsOf(object);
    if (game.right > 0)
    {
        area.left = std::max(area.left, game.left);
        area.right = std::min(area.right, game.right);
    }
    if (game.bottom > 0)
    {
        area.top = std::max(area.top, game.top);
        area.bottom = std::min(area.bottom, game.bottom);
    }
    return area;
}

// The player's starting point on the world's map: the level's when it sets one, else the middle of the map
// ((0, 0) without a world).
std::pair<int32_t, int32_t> StartPointOf(const CPlayer* own)
{
    const CW* world = own != nullptr ? own->GetWorld() : nullptr;
    if (world == nullptr)
        return {0, 0};
    const int32_t number = own->GetNumber();
    // The number indexes the level's player table, so its range is tested before the flag is read.
    // The level's start counts from the map rectangle's corner: 30 on a map beginning at 10 lies
    // at 40.
    if (number >= 0 && number < CLevelInfo::MaxPlayers &&
        (world->m_LevelInfo.m_aPlayers[number].dwFlags & CLevelInfo::PlayerStartSet) != 0)
        return {world->m_rect.left + world->m_LevelInfo.m_aPlayers[number].x,
                world->m_rect.top + world->m_LevelInfo.m_aPlayers[number].y};
    return {(world->m_rect.left + world->m_rect.right) / 2, (world->m_rect.top + world->m_rect.bottom) / 2};
}

} // namespace

CInt4 CAIPlatoon::MapBoundsOf(CGeneric* object)
{
    const CW* world = WorldOf(object);
    if (world == nullptr)
        return CInt4();
    // The border and one cell more are taken off every side: a border of 8 on a rectangle from 0
    // to 128 gives 9 to 119.
    const int32_t inset = world->m_nBorder + 1;
    return CInt4(world->m_rect.left + inset, world->m_rect.top + inset, world->m_rect.right - inset,
                 world->m_rect.bottom - inset);
}

void CAIPlatoon::ComputeOffsets(CPlatoonMember& entry) const
{
    const CActive* leader = m_aMembers.GetSize() > 0 ? m_aMembers[0].member : nullptr;
    if (leader == nullptr || entry.member == nullptr)
        return;
    const CShort3& at = entry.member->GetPosition();
    const CShort3& lead = leader->GetPosition();
    // The unsigned cast keeps a coordinate from cell 128 up from reading as negative. The
    // difference then spans -256 to 255 cells, which fits the 16-bit offset.
    entry.dx = static_cast<int16_t>(CellOffset(static_cast<uint16_t>(at.x), static_cast<uint16_t>(lead.x)));
    entry.dy = static_cast<int16_t>(CellOffset(static_cast<uint16_t>(at.y), static_cast<uint16_t>(lead.y)));
}

// Appends only: it neither looks for a duplicate nor sets the unit's own platoon link. Answers 0
// for null, else 1.
int32_t CAIPlatoon::AddMember(CActive* member)
{
    if (member == nullptr)
        return 0;
    if (m_aMembers.GetSize() == 0)
        m_nJoin = 0;
    CPlatoonMember entry;
    entry.member = member;
    m_aMembers.Add(entry);
    // Runs after the entry is in the list, because the first member has to find itself there as
    // leader; its offset then comes out as (0, 0).
    ComputeOffsets(m_aMembers[m_aMembers.GetSize() - 1]);
    return 1;
}

int32_t CAIPlatoon::RemoveMember(CActive* member)
{
    const int32_t index = FindMember(member);
    if (index < 0)
        return 1;
    // The unit may be on its way out (its destructor calls here): it is only told, never held.
    if (member->GetPlatoon() == this)
        member->SetPlatoon(nullptr, 0);
    // The call to SetPlatoon may itself have changed the list, for instance through
    // OnMemberRemoved, so the earlier index is not reused.
    const int32_t at = FindMember(member);
    if (at < 0)
        return 1;
    if (at == 0 && m_aMembers.GetSize() >= 2)
    {
        // SetLeader(1) rebases the offsets on the next unit and swaps the two entries, which
        // leaves the old leader at index 1. Removing entry 0 outright would keep the rest measured
        // from a departed unit.
        SetLeader(1);
        m_aMembers.RemoveAt(1);
    }
    else
        m_aMembers.RemoveAt(at);
    return 1;
}

void CAIPlatoon::OnMemberRemoved(CActive* member)
{
    RemoveMember(member);
}

CActive* CAIPlatoon::GetMember(int32_t index) const
{
    const CPlatoonMember* entry = GetEntry(index);
    return entry != nullptr ? entry->member : nullptr;
}

// The pointer leads into the list, so it holds only until members are added, removed or reordered;
// an index outside the list gives null.
CPlatoonMember* CAIPlatoon::GetEntry(int32_t index)
{
    return index >= 0 && index < m_aMembers.GetSize() ? &m_aMembers[index] : nullptr;
}

const CPlatoonMember* CAIPlatoon::GetEntry(int32_t index) const
{
    return index >= 0 && index < m_aMembers.GetSize() ? &m_aMembers[index] : nullptr;
}

int32_t CAIPlatoon::FindMember(const CGeneric* object) const
{
    if (object == nullptr)
        return -1;
    for (int32_t i = 0; i < m_aMembers.GetSize(); ++i)
    {
        if (m_aMembers[i].member == object)
            return i;
    }
    return -1;
}

void CAIPlatoon::SetMemberOffset(int32_t index, int32_t dx, int32_t dy)
{
    if (CPlatoonMember* entry = GetEntry(index))
    {
        entry->dx = static_cast<int16_t>(dx);
        entry->dy = static_cast<int16_t>(dy);
    }
}

int32_t CAIPlatoon::GetMemberOffsetX(int32_t index) const
{
    // A negative offset comes back as its unsigned 16-bit pattern: -3 reads as 65533, so a caller
    // has to cast to int16 to get the sign back.
    const CPlatoonMember* entry = GetEntry(index);
    return entry != nullptr ? static_cast<uint16_t>(entry->dx) : 0;
}

int32_t CAIPlatoon::GetMemberOffsetY(int32_t index) const
{
    const CPlatoonMember* entry = GetEntry(index);
    return entry != nullptr ? static_cast<uint16_t>(entry->dy) : 0;
}

void CAIPlatoon::SetMemberValue(int32_t index, int32_t value)
{
    if (CPlatoonMember* entry = GetEntry(index))
        entry->value = static_cast<uint32_t>(value);
}

int32_t CAIPlatoon::GetMemberValue(int32_t index) const
{
    const CPlatoonMember* entry = GetEntry(index);
    return entry != nullptr ? static_cast<int32_t>(entry->value) : 0;
}

void CAIPlatoon::SetMemberValueOf(const CGeneric* unit, int32_t value)
{
    SetMemberValue(FindMember(unit), value);
}

int32_t CAIPlatoon::GetMemberValueOf(const CGeneric* unit) const
{
    return GetMemberValue(FindMember(unit));
}

void CAIPlatoon::OrMemberValues(int32_t mask)
{
    for (CPlatoonMember& entry : m_aMembers)
        entry.value |= static_cast<uint32_t>(mask);
}

void CAIPlatoon::SetScriptStateBits(uint32_t mask, int32_t on)
{
    SetStateBits(mask & ScriptStateMask, on);
}

// Brings the entry at index to the front and measures the others from it; index 0 and indexes
// outside the list change nothing. With offsets (0, 0), (2, 1) and (5, 1), SetLeader(1) adds (-2,
// -1): the new leader gets (0, 0), the old one (-2, -1) and the third (3, 0).
void CAIPlatoon::SetLeader(int32_t index)
{
    if (index <= 0 || index >= m_aMembers.GetSize())
        return;
    const int32_t shiftX = m_aMembers[0].dx - m_aMembers[index].dx;
    const int32_t shiftY = m_aMembers[0].dy - m_aMembers[index].dy;
    for (CPlatoonMember& entry : m_aMembers)
    {
        entry.dx = static_cast<int16_t>(entry.dx + shiftX);
        entry.dy = static_cast<int16_t>(entry.dy + shiftY);
    }
    std::swap(m_aMembers[0], m_aMembers[index]);
}

void CAIPlatoon::UpdateMemberOffsets()
{
    if (m_aMembers.GetSize() == 0 || m_aMembers[0].member == nullptr)
        return;
    for (CPlatoonMember& entry : m_aMembers)
        ComputeOffsets(entry);
}

void CAIPlatoon::TurnMemberOffsets(int32_t direction)
{
    // Only the top three bits of the low byte count: 70 is handled as 64, while 32 or 96 falls to
    // the default and leaves the offsets alone.
    const int32_t turn = direction & 0xE0;
    for (CPlatoonMember& entry : m_aMembers)
    {
        // Both old values are copied because a quarter turn swaps them: (3, 1) becomes (1, -3) at
        // 64 and (-1, 3) at 192.
        const int16_t dx = entry.dx;
        const int16_t dy = entry.dy;
        switch (turn)
        {
            case 64:
                entry.dx = dy;
                entry.dy = static_cast<int16_t>(-dx);
                break;
            case 192:
                entry.dx = static_cast<int16_t>(-dy);
                entry.dy = dx;
                break;
            case 128:
                entry.dx = static_cast<int16_t>(-dx);
                break;
            default:
                break;
        }
    }
}

// A selection sort that swaps whole entries, so offset and value travel with their unit. The
// offsets are not measured again, and entry 0 may be another unit afterwards.
void CAIPlatoon::SortMembers(int32_t ascending)
{
    const int32_t count = m_aMembers.GetSize();
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t best = i;
        int32_t bestKey = MemberSpeedKey(m_aMembers[i].member);
        for (int32_t j = i + 1; j < count; ++j)
        {
            const int32_t key = MemberSpeedKey(m_aMembers[j].member);
            if (ascending != 0 ? key < bestKey : key > bestKey)
            {
                best = j;
                bestKey = key;
            }
        }
        if (best != i)
            std::swap(m_aMembers[i], m_aMembers[best]);
    }
}

int32_t CAIPlatoon::GetRadius() const
{
    if (m_aMembers.GetSize() < 2 || m_aMembers[0].member == nullptr)
        return 0;
    const CShort3& lead = m_aMembers[0].member->GetPosition();
    const int32_t cx = static_cast<uint16_t>(lead.x) >> 8;
    const int32_t cy = static_cast<uint16_t>(lead.y) >> 8;
    int32_t radius = 0;
    for (int32_t i = 1; i < m_aMembers.GetSize(); ++i)
    {
        const CActive* member = m_aMembers[i].member;
        if (member == nullptr)
            continue;
        const int32_t ax = std::abs((static_cast<uint16_t>(member->GetPosition().x) >> 8) - cx);
        const int32_t ay = std::abs((static_cast<uint16_t>(member->GetPosition().y) >> 8) - cy);
        // Approximates the straight distance without a root: the longer axis plus half the
        // shorter, so 6 and 5 cells give 6 + 2 = 8.
        radius = std::max(radius, std::max(ax, ay) + std::min(ax, ay) / 2);
    }
    return radius;
}

// Brings in the side's units inside the rectangle, edges included, through their own SetPlatoon.
// The corners may come in either order. Answers the size of the whole member list, not the number
// added.
int32_t CAIPlatoon::AddUnitsInRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t level)
{
    CPlayer* owner = GetPlayer();
    if (owner == nullptr)
        return m_aMembers.GetSize();
    CPlayerUnitList** holder = owner->GetUnits();
    const int32_t left = std::min(x1, x2);
    const int32_t right = std::max(x1, x2);
    const int32_t top = std::min(y1, y2);
    const int32_t bottom = std::max(y1, y2);
    for (int32_t i = 0; *holder != nullptr && i < (*holder)->GetSize();)
    {
        CGeneric* object = (**holder)[i];
        if (object == nullptr || !object->IsLinked())
        {
            // The removal moves the next element into slot i, so i is not advanced; the list is
            // reached through holder each round, as the removal may change the pointer.
            RemoveListElement(*holder, i);
            continue;
        }
        ++i;
        const CShort3& at = object->GetPosition();
        const int32_t cx = static_cast<uint16_t>(at.x) >> 8;
        const int32_t cy = static_cast<uint16_t>(at.y) >> 8;
        const int32_t z = static_cast<uint16_t>(at.z) >> 13;
        if (cx < left || cx > right || cy < top || cy > bottom || z != level)
            continue;
        if (auto* unit = dynamic_cast<CActive*>(object); unit != nullptr && unit->GetPlatoon() != this)
            unit->SetPlatoon(this, 1);
    }
    return m_aMembers.GetSize();
}

// Recomputes the flag from the members' present script commands: one match sets it, and it is
// cleared only after the whole list gave none.
int32_t CAIPlatoon::UpdateShieldFlag()
{
    for (const CPlatoonMember& entry : m_aMembers)
    {
        const auto* scripted = dynamic_cast<const CScriptedActive*>(entry.member);
        const CCommand* command = scripted != nullptr ? scripted->GetScriptCommand() : nullptr;
        if (command != nullptr && command->m_nCom == ShieldCommand)
        {
            m_dwState |= StateShield;
            return 1;
        }
    }
    m_dwState &= ~StateShield;
    return 0;
}

int32_t CAIPlatoon::IsAnyMemberMoving() const
{
    for (const CPlatoonMember& entry : m_aMembers)
    {
        const CMoveable* unit = entry.member != nullptr ? entry.member->AsMoveable() : nullptr;
        if (unit != nullptr && (unit->m_dwMoveFlags & CMoveable::MoveOnWay) != 0)
            return 1;
    }
    return 0;
}

void CAIPlatoon::AfterLoad()
{
    // Load drops only entries without a member; whether a member names this platoon is tested
    // here, once its own link has been read too.
    CActive::AfterLoad();
    DropEmptyEntries();
}

void CAIPlatoon::DropEmptyEntries()
{
    for (int32_t i = 0; i < m_aMembers.GetSize();)
    {
        // A damaged save may list a unit that names another platoon (or none): this one lets it go.
        const CActive* member = m_aMembers[i].member;
        // RemoveAt is used instead of RemoveMember, so the unit's link to its other platoon is not
        // touched. After a removal i stays, as the next entry has moved into its place.
        if (member == nullptr || member->GetPlatoon() != this)
            m_aMembers.RemoveAt(i);
        else
            ++i;
    }
}

// Tests the other side's bit in this side's enemy mask, so only this side's view counts: a mask of
// 6 and an identity of 4 give 1. A missing object, owner or game player gives 0.
int32_t CAIPlatoon::IsEnemy(CGeneric* object)
{
    const CPlayer* own = GetPlayer();
    const CPlayer* other = object != nullptr ? object->GetPlayer() : nullptr;
    const CGamePlayer* side = own != nullptr ? own->GetGamePlayer() : nullptr;
    return side != nullptr && other != nullptr && (side->m_enemy & other->GetIff()) != 0 ? 1 : 0;
}

int32_t CAIPlatoon::IsNeutral(CGeneric* object)
{
    const CPlayer* own = GetPlayer();
    const CPlayer* other = object != nullptr ? object->GetPlayer() : nullptr;
    const CGamePlayer* side = own != nullptr ? own->GetGamePlayer() : nullptr;
    return side != nullptr && other != nullptr && (side->m_neutral & other->GetIff()) != 0 ? 1 : 0;
}

int32_t CAIPlatoon::IsInAlliance(CGeneric* object)
{
    const CPlayer* own = GetPlayer();
    const CPlayer* other = object != nullptr ? object->GetPlayer() : nullptr;
    return own != nullptr && other != nullptr && (own->GetAllianceMask() & other->GetIff()) != 0 ? 1 : 0;
}

int32_t CAIPlatoon::IsVisible(CGeneric* object)
{
    const CPlayer* own = GetPlayer();
    if (object == nullptr || own == nullptr)
        return 0;
    // The test runs the other way round from those above: the object carries the mask, and this
    // side's bit is looked up in it.
    return (object->GetPlayerMask() & own->GetIff()) != 0 ? 1 : 0;
}

int32_t CAIPlatoon::GetMapLeft()
{
    return MapBoundsOf(this).left;
}

int32_t CAIPlatoon::GetMapTop()
{
    return MapBoundsOf(this).top;
}

int32_t CAIPlatoon::GetMapRight()
{
    return MapBoundsOf(this).right;
}

int32_t CAIPlatoon::GetMapBottom()
{
    return MapBoundsOf(this).bottom;
}

int32_t CAIPlatoon::GetGameAreaLeft()
{
    // Nothing is cached, so an override switched on or off between two calls can give edges from
    // different rectangles.
    return GameAreaOf(this).left;
}

int32_t CAIPlatoon::GetGameAreaTop()
{
    return GameAreaOf(this).top;
}

int32_t CAIPlatoon::GetGameAreaRight()
{
    return GameAreaOf(this).right;
}

int32_t CAIPlatoon::GetGameAreaBottom()
{
    return GameAreaOf(this).bottom;
}

int32_t CAIPlatoon::GetStartPointX()
{
    return StartPointOf(GetPlayer()).first;
}

int32_t CAIPlatoon::GetStartPointY()
{
    return StartPointOf(GetPlayer()).second;
}
