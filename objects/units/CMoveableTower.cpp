// The tower unit's single action slot: the building's commands write it, the tower step starts it.
#include "objects/CCommand.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"

namespace
{
enum : uint16_t
{
    TowerStopA = 13,
    TowerAttackObject = 19,
    TowerAttackPoint = 20,
    TowerStop = 21,
    TowerCast = 23,
    TowerCastOn = 24,
    TowerCastAt = 25,
    TowerCastAtEx = 26,
};
// Subtracted from a command number to get the magic kind: command 50 is kind 1 and command 74 is
// kind 25.
constexpr int32_t FirstMagicCommand = 49;
// The weapon's range answer for a target out of reach for now.
constexpr int32_t RangeNotYet = 2;

bool IsOneOf(int32_t number, std::initializer_list<int32_t> numbers)
{
    for (int32_t value : numbers)
    {
        if (value == number)
            return true;
    }
    return false;
}

// Both ends of each range count. 37 lies between two ranges and is not passed on.
bool PassesToScript(int32_t number)
{
    return (number >= 34 && number <= 36) || (number >= 38 && number <= 47) || (number >= 75 && number <= 99) ||
           (number >= 188 && number <= 190);
}

// Alive and on the map.
bool IsLiveOnMap(const CGeneric* object)
{
    return object != nullptr && object->IsActive() && object->IsPlaced();
}
} // namespace

// Translates a command into the one waiting action that RunTowerAction later carries out. Each
// branch makes its checks before it writes the slot, so a refused command leaves the waiting
// action as it was. A number that fits no branch is ignored.
void CMoveable::TowerSetCommand(CCommand* command)
{
    if (command == nullptr)
        return;
    const int32_t number = command->m_nCom;
    // Used only for numbers 50 to 74, which the three cast lists below divide between them without
    // gap or overlap.
    const int32_t kind = number - FirstMagicCommand;
    CGeneric* target = command->GetTarget();
    const int32_t x = command->m_pos1.x;
    const int32_t y = command->m_pos1.y;
    const int32_t level = command->m_pos1.z;
    const auto setPoint = [&]
    {
        towerActionPoint[0] = static_cast<uint16_t>(x);
        towerActionPoint[1] = static_cast<uint16_t>(y);
        towerActionPoint[2] = static_cast<uint16_t>(level);
    };
    if (number == 5)
    {
        towerAutoAction = 0;
        SetTowerAction(TowerStop, nullptr);
    }
    else if (number == 12)
    {
        // Cleared even when the check below returns early, so an attack that is already running
        // counts as ordered from here on when StepTowerAttack asks the script.
        towerAutoAction = 0;
        if (AttacksObjectInState(target) || target == nullptr)
            return;
        SetCurrentCommand(command);
        SetTowerAction(TowerAttackObject, target);
    }
    else if (number == 13)
    {
        towerAutoAction = 0;
        if (AttacksPointInState(x, y, level))
            return;
        SetCurrentCommand(command);
        SetTowerAction(TowerAttackPoint, nullptr);
        setPoint();
    }
    else if (PassesToScript(number))
        DispatchCommandToScript(command, 1);
    else if (IsOneOf(number, {50, 51, 66, 68, 70, 71}))
    {
        if (CanCastMagic(kind) == 0)
            return;
        // The cast branches clear the flag only after their check has passed, unlike the attack
        // branches, so a refused cast leaves an automatic attack marked as automatic.
        towerAutoAction = 0;
        SetTowerAction(TowerCast, nullptr);
        towerActionNumber = static_cast<uint16_t>(kind);
    }
    else if (IsOneOf(number, {52, 55, 62, 63, 64, 65, 69, 72, 73}))
    {
        if (target == nullptr || CanCastMagicOn(kind, target) == 0)
            return;
        SetCurrentCommand(command);
        towerAutoAction = 0;
        SetTowerAction(TowerCastOn, target);
        towerActionNumber = static_cast<uint16_t>(kind);
    }
    else if (IsOneOf(number, {53, 54, 56, 57, 58, 59, 60, 61, 67, 74}))
    {
        const int32_t argument = command->m_pos2.x;
        if ((number == 74 ? CanCastMagicAtEx(kind, x, y, level, argument) : CanCastMagicAt(kind, x, y, level)) == 0)
            return;
        SetCurrentCommand(command);
        towerAutoAction = 0;
        SetTowerAction(number == 74 ? TowerCastAtEx : TowerCastAt, nullptr);
        setPoint();
        towerActionNumber = static_cast<uint16_t>(kind);
        // Only command 74 carries this extra value. RunTowerAction later moves it into shotsLeft.
        if (number == 74)
            towerActionArg = static_cast<uint16_t>(argument);
    }
}

// Empties the slot and tries its action. The answer is 1 when the action has begun or the unit has
// started turning for it, and 0 when the slot was empty or the action could not be done. An action
// that needs a turn leaves its data in the attack or ability fields, from which StepTowerTurning
// finishes it.
int32_t CMoveable::RunTowerAction()
{
    if (towerAction == 0)
        return 0;
    EndSpecialAction();
    const uint16_t action = towerAction;
    // The slot is consumed whatever happens; the target is held until the answer.
    CGeneric* target = towerActionTarget;
    // The slot's reference passes to the local variable without a release, and the release at the
    // end of the method balances it. Every case must therefore leave by break; a return inside the
    // switch would leak the target.
    towerActionTarget = nullptr;
    towerAction = 0;
    const int32_t x = towerActionPoint[0];
    const int32_t y = towerActionPoint[1];
    const int32_t level = towerActionPoint[2];
    // The point is held as signed 16-bit values. A coordinate of 40000 becomes -25536 here, and
    // StepTowerTurning casts it back to 40000.
    const CShort3 point(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
    int32_t answer = 0;
    switch (action)
    {
        case TowerStopA:
        case TowerStop:
            SetState(StateIdle);
            ReleaseField(m_pOrderTarget);
            answer = 1;
            break;
        case TowerAttackObject:
        {
            if (!IsLiveOnMap(target) || target == this)
                break;
            targetIsObject = 1;
            HoldField(attackTarget, target);
            HoldField(m_pOrderTarget, target);
            const CPlayer* own = GetPlayer();
            const CPlayer* other = target->GetPlayer();
            // An ordered attack on an ally gets a single shot and sets attackAllies, without which
            // IsTowerTargetKept would reject the target. In all other cases the count is -1, which
            // is not 0 and so passes the test for remaining shots in StepTowerAttack.
            if (towerAutoAction == 0 && own != nullptr && other != nullptr &&
                (other->GetIff() & own->GetAllianceMask()) != 0)
            {
                shotsLeft = 1;
                attackAllies = 1;
            }
            else
            {
                shotsLeft = -1;
                attackAllies = 0;
            }
            // There are three outcomes: the attack begins at once, the unit turns first and keeps
            // the target held for StepTowerTurning, or the attack is given up and both held
            // references are released.
            if (BeginAttackObject(target, shotsLeft) != 0)
                answer = 1;
            else if (WeaponRangeTest(target, 0, 0, 0) == RangeNotYet)
            {
                TurnInPlace(GetDirectionTo(target));
                answer = 1;
            }
            else
            {
                ReleaseField(attackTarget);
                ReleaseField(m_pOrderTarget);
            }
            break;
        }
        case TowerAttackPoint:
            if (IsInWorldRect(x, y, level) == 0)
                break;
            shotsLeft = 1;
            if (BeginAttackPoint(x, y, level, 1) != 0)
                answer = 1;
            else if (WeaponRangeTest(nullptr, x, y, level) == RangeNotYet)
            {
                // Makes StepTowerTurning attack actionPoint instead of attackTarget once the turn
                // ends.
                targetIsObject = 0;
                actionPoint = point;
                TurnInPlace(DirectionToCell(x, y));
                answer = 1;
            }
            break;
        case TowerCast:
            abilityNumber = static_cast<uint8_t>(towerActionNumber);
            answer = BeginAbility(abilityNumber) != 0 ? 1 : 0;
            break;
        case TowerCastOn:
            if (!IsLiveOnMap(target))
                break;
            // The ability begins only after the turn. StepTowerTurning reads the kind: 1 casts on
            // attackTarget, 2 casts at actionPoint, and 3 casts at actionPoint with shotsLeft as
            // an extra argument.
            abilityTargetKind = 1;
            abilityNumber = static_cast<uint8_t>(towerActionNumber);
            HoldField(attackTarget, target);
            TurnInPlace(GetDirectionTo(target));
            answer = 1;
            break;
        case TowerCastAt:
        case TowerCastAtEx:
            if (IsInWorldRect(x, y, level) == 0)
                break;
            if (action == TowerCastAtEx)
                shotsLeft = towerActionArg;
            abilityTargetKind = action == TowerCastAtEx ? 3 : 2;
            abilityNumber = static_cast<uint8_t>(towerActionNumber);
            actionPoint = point;
            TurnInPlace(DirectionToCell(x, y));
            answer = 1;
            break;
        default:
            break;
    }
    if (target != nullptr)
        target->Release();
    return answer;
}
