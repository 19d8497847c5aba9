// Casting with the unit's magic items: the test, the voice line, then either the cast at once or the cast
// animation in the ability state, casting when the animation reaches its action frame.
#include "objects/equipment/CMagic.h"
#include "objects/units/CMoveable.h"

#include <algorithm>

namespace
{

// The cast animation kind is added to both bases, so kind 4 plays animation 65 with pose 17.
constexpr int32_t CastAnimationBase = 61;
constexpr int32_t CastPoseBase = 13;
constexpr int32_t CastVoiceBase = 15;
constexpr int32_t TargetNone = 0;
constexpr int32_t TargetObject = 1;
constexpr int32_t TargetPoint = 2;
constexpr int32_t TargetPointWithArgument = 3;
// Stands in abilityNumber and abilityTargetKind for "nothing left to cast"; AbilityStep tests the
// target kind against it.
constexpr uint8_t NoAbility = 255;
// The casting effect's trace tags: no target, an object, a point.
constexpr int32_t CastEffectTags[3] = {11304, 11375, 11472};

} // namespace

// Returns 1 only when the unit has entered the ability state. A refused cast returns 0, and so
// does a cast made at once, so the result does not tell whether the magic was cast.
int32_t CMoveable::StartAbility(int32_t number, int32_t targetKind, CGeneric* target, int32_t x, int32_t y,
                                int32_t level, int32_t argument)
{
    const int32_t index = FindUsableMagic(number);
    if (index < 0)
        return 0;
    auto* magic = static_cast<CMagic*>(GetEquipment(index));
    int32_t allowed = 0;
    if (targetKind == TargetNone)
        allowed = magic->CanCast();
    else if (targetKind == TargetObject)
        allowed = magic->CanCastOn(target, 1);
    else if (targetKind == TargetPoint)
        allowed = magic->CanCastAt(x, y, level, 1);
    else
        allowed = magic->CanCastAtEx(x, y, level, argument, 1);
    if (allowed == 0 || (m_dwMoveFlags & (MoveOnWay | MoveAsleep | MoveCamouflaged)) != 0)
        return 0;
    // A voice below 1 is silent; voice 1 plays number 16.
    const int32_t voice = magic->GetCastVoice();
    if (voice >= 1)
        PlayVoice(voice + CastVoiceBase);
    attackKind = magic->GetCastAnimation();
    const auto prepare = [&]()
    {
        if (targetKind == TargetNone)
            magic->PrepareSummon();
        else if (targetKind == TargetObject)
            magic->ShowCastEffectOn(target);
        else if (targetKind == TargetPoint)
            magic->PrepareCastAt(x, y, level);
        else
            magic->PrepareCastAtEx(x, y, level, argument);
    };
    // Without an animation the cast is complete here, and the unit's state and the stored ability
    // fields stay as they were.
    if (attackKind == 0)
    {
        prepare();
        CastAbility(number, targetKind, target, x, y, level, argument);
        return 0;
    }
    abilityNumber = static_cast<uint8_t>(number);
    abilityTargetKind = static_cast<uint8_t>(targetKind);
    // shotsLeft carries the argument through the animation. For the other target kinds it keeps
    // its old value, which CastAbility then ignores.
    if (targetKind == TargetPointWithArgument)
        shotsLeft = argument;
    // The target is held from here until AbilityStep releases it on the last frame, because the
    // cast happens some ticks later.
    if (targetKind == TargetObject)
        HoldField(attackTarget, target);
    else if (targetKind != TargetNone)
        actionPoint = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
    prepare();
    StartAnimation(CastAnimationBase + attackKind);
    attackPose = CastPoseBase + attackKind;
    // Cut to 16 bits because AbilityStep compares it with a 16-bit frame number.
    actionFrame = GetActionFrame(attackPose) & 0xFFFF;
    // Kinds 2 and 3 share the third tag; without the minimum, kind 3 would index past the three
    // entries. attackPose must already be set, since a hook point placement reads it.
    MakeMuzzleEffect(magic->GetCastEffect(), magic->GetCastEffectPlacement(),
                     CastEffectTags[std::min(targetKind, TargetPoint)]);
    SetYielding(0);
    ClearRegenFlag();
    SetStateQuiet(StateAbility);
    return 1;
}

// The qualified calls run the base class casts directly, even where this class overrides them.
void CMoveable::CastAbility(int32_t number, int32_t targetKind, CGeneric* target, int32_t x, int32_t y,
                            int32_t level, int32_t argument)
{
    if (targetKind == TargetNone)
        CActive::CastMagic(number);
    else if (targetKind == TargetObject)
        CActive::CastMagicAt(number, target);
    else if (targetKind == TargetPoint)
        CActive::CastMagicAtPoint(number, x, y, level);
    else
        CActive::CastMagicWith(number, x, y, level, argument);
}

int32_t CMoveable::BeginAbility(int32_t number)
{
    return StartAbility(number, TargetNone, nullptr, 0, 0, 0, -1);
}

int32_t CMoveable::BeginAbilityOnObject(int32_t number, CGeneric* target)
{
    return StartAbility(number, TargetObject, target, 0, 0, 0, -1);
}

// A negative argument means none: -1 gives a plain point cast, while 0 is a real argument and
// gives kind 3.
int32_t CMoveable::BeginAbilityAtPoint(int32_t number, int32_t x, int32_t y, int32_t level, int32_t argument)
{
    return StartAbility(number, argument < 0 ? TargetPoint : TargetPointWithArgument, nullptr, x, y, level,
                        argument);
}

// Runs one tick of the cast animation. If the action frame is also the last one, the cast and the
// return to idle happen in the same call.
void CMoveable::AbilityStep()
{
    const uint16_t frame = GetAnimFrame(0);
    if (frame == actionFrame && abilityTargetKind != NoAbility)
    {
        // Copied and cleared before casting, so the cast is made once even if the frame is met
        // again.
        const int32_t number = abilityNumber;
        const int32_t targetKind = abilityTargetKind;
        abilityNumber = NoAbility;
        abilityTargetKind = NoAbility;
        CastAbility(number, targetKind, attackTarget, actionPoint.x, actionPoint.y, actionPoint.z, shotsLeft);
    }
    if (frame == m_wAnimLast)
    {
        // A cast whose action frame was not met is dropped here.
        abilityNumber = NoAbility;
        abilityTargetKind = NoAbility;
        ReleaseField(attackTarget);
        SetYielding(1);
        ResumeRegeneration();
        SetState(StateIdle);
        return;
    }
    AdvanceAnimationFrame();
}

// The four tests answer 0 when FindUsableMagic finds no item; otherwise the item itself decides.
int32_t CMoveable::CanCastMagic(int32_t number)
{
    const int32_t index = FindUsableMagic(number);
    return index >= 0 ? static_cast<CMagic*>(GetEquipment(index))->CanCast() : 0;
}

int32_t CMoveable::CanCastMagicOn(int32_t number, CGeneric* target)
{
    const int32_t index = FindUsableMagic(number);
    return index >= 0 ? static_cast<CMagic*>(GetEquipment(index))->CanCastOn(target, 1) : 0;
}

int32_t CMoveable::CanCastMagicAt(int32_t number, int32_t x, int32_t y, int32_t level)
{
    const int32_t index = FindUsableMagic(number);
    return index >= 0 ? static_cast<CMagic*>(GetEquipment(index))->CanCastAt(x, y, level, 1) : 0;
}

int32_t CMoveable::CanCastMagicAtEx(int32_t number, int32_t x, int32_t y, int32_t level, int32_t direction)
{
    const int32_t index = FindUsableMagic(number);
    return index >= 0 ? static_cast<CMagic*>(GetEquipment(index))->CanCastAtEx(x, y, level, direction, 1) : 0;
}
