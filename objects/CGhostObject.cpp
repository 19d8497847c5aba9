#include "objects/CGhostObject.h"

#include "app/state/CGame.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CActive.h"
#include "objects/CPassive.h"
#include "objects/CParRecord.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/NetNumbers.h"
#include "objects/TypeRecordFields.h"
#include "objects/active/BucketWalk.h"
#include "objects/buildings/CBuilding.h"
#include "players/CPlayer.h"

#include <algorithm>

namespace
{

// Type flag of buildings whose ghost is drawn at full light.
constexpr int32_t BuildingUndimmedFlag = 0x1000000;

uint8_t GhostFlagsOf(CMapObject& object)
{
    uint8_t flags = 0;
    if (object.IsObstacle(0))
        flags |= CGhostObject::GhostObstacle;
    if (object.IsNetObject())
        flags |= CGhostObject::GhostPickable;
    const uint32_t classId = object.GetClassId();
    auto* passive = dynamic_cast<CPassive*>(&object);
    if (passive != nullptr && classId != ClassIds::C10211 && classId != ClassIds::C14040211)
        flags |= CGhostObject::GhostUndimmed;
    else if (auto* building = dynamic_cast<CBuilding*>(&object);
             building != nullptr && building->GetTypeRecord() != nullptr &&
             (building->GetTypeRecord()->GetIntOr(BuildingTypeFields::TypeFlags, 0) & BuildingUndimmedFlag) != 0)
        flags |= CGhostObject::GhostUndimmed;
    if (passive != nullptr)
    {
        const int32_t kind = passive->GetPassiveKind() & 0xF;
        if (kind >= 1 && kind <= 4)
            flags |= CGhostObject::GhostBridgePiece;
    }
    return flags;
}

// The ghost's type is its object's; the high bit may mark it as a ghost's.
int32_t RealTypeId(int32_t typeId)
{
    return static_cast<int32_t>(static_cast<uint32_t>(typeId) & 0x7FFFFFFFu);
}

// Whether the object stands exactly where the ghost was left: type, position and the first two facing bytes.
bool StandsAsGhost(CMapObject& object, const CGhostObject& ghost)
{
    const CShort3& at = object.GetPosition();
    const CShort3& seen = ghost.GetPosition();
    return RealTypeId(object.GetTypeId()) == RealTypeId(ghost.GetTypeId()) && at.x == seen.x && at.y == seen.y &&
           at.z == seen.z && object.GetDirection().x == ghost.GetDirection().x &&
           object.GetDirection().y == ghost.GetDirection().y;
}

// The first live entry of the grid bucket of a position that passes the test, or null.
template <class Test>
CMapObject* FindInBucketOf(const CShort3& at, Test&& test)
{
    CMapObject* found = nullptr;
    activebuckets::ForEach(at.GetCellX() / 4, at.GetCellY() / 4,
                           [&](CGeneric* entry)
                           {
                               auto* object = dynamic_cast<CMapObject*>(entry);
                               if (object != nullptr && test(*object))
                                   found = object;
                               return found == nullptr;
                           });
    return found;
}

} // namespace

int32_t GetGhostTargetClass(CMapObject* object)
{
    if (auto* building = dynamic_cast<CBuilding*>(object))
    {
        const int32_t kind = building->GetKind();
        const uint32_t flags = building->GetTypeFlags();
        const bool tower = building->HasTowerUnit() != 0;
        if (kind == CBuilding::KindTower && !tower && (flags & BuildingTypeFields::FlagTowerKeepsOwner) == 0)
            return 33;
        if (building->IsMannedGate() && !tower && (flags & BuildingTypeFields::FlagKeepsOwner) == 0)
            return 36;
        const CParRecord* record = building->GetTypeRecord();
        const bool second = record != nullptr && (static_cast<uint32_t>(record->GetInt(TargetTypeFields::TargetFlags)) &
                                                  TargetTypeFields::FlagSecondGroup) != 0;
        const bool closed = building->IsClosedGroup();
        if (second)
            return closed ? 39 : 40;
        return closed ? 41 : 42;
    }
    auto* passive = dynamic_cast<CPassive*>(object);
    if (passive == nullptr)
        return 50;
    const int32_t word = passive->GetPassiveKind();
    const int32_t kind = word & 0xF;
    if (IsA(passive->GetClassId(), ClassIds::C1040211))
    {
        if (kind == 8)
            return 54;
        if (kind == 9 || kind == 10)
            return 55;
    }
    if (kind >= 1 && kind <= 4)
        return 56;
    return (word & 0x100000) != 0 ? 52 : 50;
}

CMapObject* CGhostObject::FindOriginal()
{
    const CShort3& at = GetPosition();
    if ((m_bGhostFlags & GhostObstacle) != 0)
    {
        CRefPtr<CMapObject> there;
        if (IsCellInside(at.GetCellX(), at.GetCellY()) &&
            GetObjectInCell(at.GetCellX(), at.GetCellY(), at.GetLevel(), there, nullptr) != 0 &&
            StandsAsGhost(*there.Get(), *this))
        {
            const CPlayer* owner = there.Get()->GetPlayer();
            if ((owner != nullptr ? owner->GetNumber() : -1) == m_nSeenOwner)
                return there.Get(); // the grid holds it
        }
        // A rebuilt obstacle, or one of another owner, is not the one the player saw.
        return nullptr;
    }
    return FindInBucketOf(at, [&](CMapObject& object)
                          { return &object != this && !IsA(object.GetClassId(), ClassIds::GhostObject) &&
                                   StandsAsGhost(object, *this); });
}

CGhostObject* FindGhostOf(CMapObject* object, uint16_t playerMask)
{
    if (object == nullptr || playerMask == 0)
        return nullptr;
    return static_cast<CGhostObject*>(FindInBucketOf(
        object->GetPosition(),
        [&](CMapObject& candidate)
        {
            auto* ghost = dynamic_cast<CGhostObject*>(&candidate);
            return ghost != nullptr && StandsAsGhost(*object, *ghost) && ghost->IsSeenBy(playerMask) != 0;
        }));
}

uint32_t CGhostObject::GetClassId() const
{
    return ClassIds::GhostObject;
}

CGhostObject* MakeGhost(CMapObject* object, uint16_t playerMask)
{
    const uint16_t mask = static_cast<uint16_t>(playerMask & CGame::GetHumanPlayersMask());
    if (object == nullptr || mask == 0)
        return nullptr;
    auto* ghost = new CGhostObject();
    if (ghost == nullptr)
        return nullptr;
    if (!ghost->InitFromType(object->GetTypeId()))
    {
        ghost->Release();
        return nullptr;
    }
    const CMeshInfo* mesh = ghost->GetMainMesh();
    for (int32_t part = 0; part < 4; ++part)
    {
        const uint16_t frames = mesh != nullptr ? std::max<uint16_t>(mesh->m_animLengths[part], 1) : 1;
        if (object->GetAnimFrame(part) < frames)
            ghost->SetAnimFrame(part, object->GetAnimFrame(part));
    }
    ghost->SetMaxHitPoints(object->GetMaxHitPoints());
    ghost->SetHitPoints(object->GetHitPoints());
    ghost->SetPlayerMask(mask);
    CPlayer* owner = object->GetPlayer();
    ghost->SetSeenTarget(GetGhostTargetClass(object), owner != nullptr ? owner->GetNumber() : -1);
    ghost->SetGhostFlags(GhostFlagsOf(*object));
    ghost->SetPosition(object->GetPosition(), object->GetDirection(), CMapObject::PositionEnter);
    // Nothing but the grid keeps the ghost: one that found no place is gone with the set-up's reference.
    const bool placed = ghost->IsPlaced();
    RegisterNet(ghost);
    ghost->Release();
    return placed ? ghost : nullptr;
}
