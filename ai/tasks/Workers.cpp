/*
 * Queries and orders that the worker tasks apply to single units; nothing here keeps state between
 * calls. The queries about platoon, command and work cast the object to the class they need and
 * answer false or null when the cast fails, so a null object gets the same answer. The key and
 * distance functions read positions without a check and need real objects. The two order functions
 * build a command, hand it to the unit and then give up their own reference.
 */
#include "ai/tasks/Workers.h"

#include "ai/CAIPlatoon.h"
#include "ai/tasks/SiteSearch.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "objects/equipment/CEquipment.h"
#include "objects/placement/CBuildWorker.h"
#include "objects/units/CBuilder.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CScriptedActive.h"

#include <climits>

namespace aiworkers
{

namespace
{

// A unit on another level than its target counts as 25 cells further away.
constexpr int32_t WorkerOtherLevelDistance = 25 * 256;

} // namespace

bool IsInLockedPlatoon(CGeneric* object)
{
    auto* active = dynamic_cast<CActive*>(object);
    const CAIPlatoon* platoon = active != nullptr ? active->GetPlatoon() : nullptr;
    return platoon != nullptr && (platoon->GetState() & CAIPlatoon::StateLocked) != 0;
}

CCommand* CurrentCommandOf(CGeneric* object)
{
    // A script command hides the command list; a scripted object without one falls through to the
    // list below.
    if (auto* scripted = dynamic_cast<CScriptedActive*>(object); scripted != nullptr && scripted->GetScriptCommand())
        return scripted->GetScriptCommand();
    auto* active = dynamic_cast<CActive*>(object);
    return active != nullptr ? active->GetCurrentCommand() : nullptr;
}

bool IsTaggedBuilderMove(const CCommand* command)
{
    // OrderAtCell writes its tag into this same byte, so command 8 given with tag 1 is recognised
    // here and command 8 with tag 0 is not.
    return command != nullptr && command->m_nCom == CommandMoveEx && command->m_pos2.z == BuilderMoveTag;
}

CGeneric* LiveCommandTarget(CGeneric* unit)
{
    auto* moveable = dynamic_cast<CMoveable*>(unit);
    CGeneric* target = moveable != nullptr ? moveable->GetCommandTarget() : nullptr;
    // A command can still name an object that has left play, so the target counts only while it is
    // both linked and active.
    return target != nullptr && target->IsLinked() && target->IsActive() ? target : nullptr;
}

bool IsWorkingOnTarget(CGeneric* unit)
{
    auto* builder = dynamic_cast<CBuilder*>(unit);
    if (builder == nullptr || !builder->IsBuilderClass())
        return false;
    // A reserved work cell already counts as work, whichever kind of builder holds it.
    if (builder->IsWorkCellReserved() != 0)
        return true;
    // For a build worker this answer is final; repairing and converting are asked only of the
    // other builders.
    if (auto* worker = dynamic_cast<CBuildWorker*>(builder))
        return worker->IsWorking() != 0;
    return builder->IsRepairing() != 0 || builder->IsConverting() != 0;
}

bool HasEquipmentFlag(CGeneric* unit, uint32_t mask)
{
    auto* moveable = dynamic_cast<CMoveable*>(unit);
    return moveable != nullptr && moveable->HasEquipmentFlag(mask) != 0;
}

int32_t CellKeyOf(const CGeneric* object)
{
    const CShort3& at = object->GetPosition();
    // Cell (3, 2) on level 1 gives 3 + 512 + 65536 = 66051. Keys stay distinct only while x and y
    // each fit in 8 bits.
    return at.GetCellX() | (at.GetCellY() << 8) | (at.GetLevel() << 16);
}

int32_t PositionDistance(const CGeneric* a, const CGeneric* b)
{
    const CShort3& p = a->GetPosition();
    const CShort3& q = b->GetPosition();
    int32_t distance = aisite::OctagonalDistance(static_cast<int32_t>(p.GetUX()) - static_cast<int32_t>(q.GetUX()),
                                                 static_cast<int32_t>(p.GetUY()) - static_cast<int32_t>(q.GetUY()));
    // A target 10 cells away along one axis but on another level ranks like one 35 cells away:
    // 2560 + 6400 = 8960.
    if (p.GetLevel() != q.GetLevel())
        distance += WorkerOtherLevelDistance;
    return distance;
}

int32_t SameLevelDistance(const CGeneric* a, const CGeneric* b)
{
    const CShort3& p = a->GetPosition();
    const CShort3& q = b->GetPosition();
    // Callers may compare this value but must not add to it, as the sum would overflow.
    if (p.GetLevel() != q.GetLevel())
        return INT32_MAX;
    return aisite::OctagonalDistance(static_cast<int32_t>(p.GetUX()) - static_cast<int32_t>(q.GetUX()),
                                     static_cast<int32_t>(p.GetUY()) - static_cast<int32_t>(q.GetUY()));
}

void OrderAtCell(CActive* unit, uint16_t number, int32_t x, int32_t y, int32_t level, uint8_t tag)
{
    auto* command = new CCommand(number);
    // Each coordinate is cut to one byte, so x, y and level must lie in 0 to 255; 256 would become
    // 0.
    command->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(level));
    command->m_pos2.z = tag;
    unit->SetCommand(command);
    // The release comes last because it may destroy a command that the unit did not keep.
    command->Release();
}

void OrderOnObject(CActive* unit, uint16_t number, CGeneric* target)
{
    auto* command = new CCommand(number);
    command->SetTarget(target);
    unit->SetCommand(command);
    command->Release();
}

} // namespace aiworkers
