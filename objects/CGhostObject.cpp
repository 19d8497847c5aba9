#include "objects/CGhostObject.h"

#include "app/state/CGame.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CActive.h"
#include "objects/CPassive.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/NetNumbers.h"
#include "objects/TypeRecordFields.h"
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

} // namespace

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
    ghost->SetSeenTarget(-1, owner != nullptr ? owner->GetNumber() : -1);
    ghost->SetGhostFlags(GhostFlagsOf(*object));
    ghost->SetPosition(object->GetPosition(), object->GetDirection(), CMapObject::PositionEnter);
    // Nothing but the grid keeps the ghost: one that found no place is gone with the set-up's reference.
    const bool placed = ghost->IsPlaced();
    RegisterNet(ghost);
    ghost->Release();
    return placed ? ghost : nullptr;
}
