// The trap: armed, it fires on an enemy unit stepping onto it, hurts the victim and what stands around it, may
// hold the victim (who may break free) and opens again.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/Format.h"
#include "core/GameRandom.h"
#include "core/Translation.h"
#include "objects/CExpl.h"
#include "objects/CExplosionSequence.h"
#include "objects/CPassive.h"
#include "objects/CParCategory.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/UnitStreams.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerQueueTables.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{

constexpr int32_t FiringEffectTag = 372;
constexpr uint8_t VisualClosing = 1;
constexpr uint8_t VisualOpening = 2;
// The kind of passive object that the area damage passes over.
constexpr int32_t PassiveKindBridgeBlock = 12;

// Approximates the straight distance without a square root: the longer side plus half the shorter.
// Offsets of 3 and -4 give 4 + 1 = 5, and 3 and 3 give 4. The unit is that of the arguments, cells
// for the area damage and the finer position units for the hold check.
int32_t TrapDistance(int32_t dx, int32_t dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// Replaces a counted reference; null clears the field. The new object is counted before the old
// one is released, so storing the same object again cannot drop its last reference in between.
void HoldCounted(CGeneric*& field, CGeneric* object)
{
    if (object != nullptr)
        object->AddRef();
    if (field != nullptr)
        field->Release();
    field = object;
}

bool IsAlive(CGeneric* object)
{
    return object != nullptr && object->IsActive();
}

} // namespace

// Only gives the references back. Freeing a held unit from its hold is the work of UnregisterNet,
// which has to run earlier.
CArtefactHolder::~CArtefactHolder()
{
    HoldCounted(m_pOwnerUnit, nullptr);
    HoldCounted(m_pVictim, nullptr);
}

int32_t CArtefactHolder::TypeValue(int32_t field, int32_t fallback) const
{
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(field, fallback) : fallback;
}

// Load reads these fields in exactly this order and width, so a change here needs the same change
// there.
int CArtefactHolder::Save(CStream& stream)
{
    if (C4040211::Save(stream) == 0)
        return 0;
    stream.WriteByte(m_nTrapKind).WriteByte(m_nTrapState).WriteByte(m_nOwnerPlayer).WriteInt(m_nHoldTicks);
    for (const int32_t value : m_anDamage)
        stream.WriteInt(value);
    stream.WriteInt(m_nHoldLeft);
    units::WriteRef(stream, m_pVictim);
    stream.WriteInt(m_nLifeTicks);
    units::WriteRef(stream, m_pOwnerUnit);
    return stream.IsGood() ? 1 : 0;
}

int CArtefactHolder::Load(CStream& stream)
{
    // Both references are given back before anything is read, so loading into a trap already in
    // use does not lose their counts. They stay empty when the base part fails.
    HoldCounted(m_pVictim, nullptr);
    HoldCounted(m_pOwnerUnit, nullptr);
    if (C4040211::Load(stream) == 0)
        return 0;
    stream.ReadByte(m_nTrapKind).ReadByte(m_nTrapState).ReadByte(m_nOwnerPlayer).ReadInt(m_nHoldTicks);
    for (int32_t& value : m_anDamage)
        stream.ReadInt(value);
    stream.ReadInt(m_nHoldLeft);
    units::ReadCountedRef(stream, m_pVictim);
    stream.ReadInt(m_nLifeTicks);
    units::ReadCountedRef(stream, m_pOwnerUnit);
    if (!stream.IsGood())
        return 0;
    // The owner byte indexes the sixteen game players: anything else is no owner.
    if (m_nOwnerPlayer >= CGamePlayer::Sides)
        m_nOwnerPlayer = NoOwner;
    return 1;
}

// A new trap is armed and without owner, and in that state OnTouched fires it for any moveable
// unit. A lifetime of 0 means that it never runs out.
int32_t CArtefactHolder::InitFromType(int32_t typeId)
{
    if (C4040211::InitFromType(typeId) == 0)
        return 0;
    m_nTrapKind = static_cast<uint8_t>(TypeValue(FieldTrapKind, 0));
    m_nTrapState = StateArmed;
    m_nOwnerPlayer = NoOwner;
    m_nHoldTicks = TypeValue(FieldHoldTicks, 0);
    for (int32_t i = 0; i < DamageKinds; ++i)
        m_anDamage[i] = TypeValue(FieldDamage + i, 0);
    m_nLifeTicks = TypeValue(FieldLifetime, 0);
    return 1;
}

// Ends the hold only for a unit that is still active and placed, but drops the reference in every
// case. Without a victim it does nothing, so it may be called repeatedly.
void CArtefactHolder::LetVictimGo()
{
    if (CMoveable* unit = m_pVictim != nullptr ? m_pVictim->AsMoveable() : nullptr;
        unit != nullptr && unit->IsActive() && unit->IsPlaced())
        unit->LeaveHoldTrap();
    HoldCounted(m_pVictim, nullptr);
}

int32_t CArtefactHolder::UnregisterNet(int32_t mode)
{
    // The victim goes first: once the trap is unregistered, its Step no longer ends the hold.
    LetVictimGo();
    return C4040211::UnregisterNet(mode);
}

void CArtefactHolder::ReleaseHeld(int32_t mode)
{
    C4040211::ReleaseHeld(mode);
    // Drops the references without calling LeaveHoldTrap, unlike LetVictimGo.
    HoldCounted(m_pVictim, nullptr);
    HoldCounted(m_pOwnerUnit, nullptr);
}

// A frame outside animation channel 1 is ignored and the current one stays. Step waits until the
// current frame equals the closed or open frame of the type record, so those values must lie
// inside the channel.
void CArtefactHolder::SetFrame(int32_t frame)
{
    if (frame >= 0 && frame < GetChannelLength(1))
        SetAnimFrame(1, static_cast<uint16_t>(frame));
}

// Moves one frame per call in either direction, so the target may lie before or after the current
// frame. From frame 5 to frame 8 takes three calls, and at the target nothing changes.
void CArtefactHolder::StepFrameToward(int32_t frame)
{
    const int32_t now = GetAnimFrame(1);
    if (now < frame)
        SetFrame(now + 1);
    else if (now > frame)
        SetFrame(now - 1);
}

// Only KindHold takes the caller's hold time; other kinds get 0. The damage stays as it was.
void CArtefactHolder::Arm(int32_t holdTicks, int32_t ownerPlayer)
{
    m_nOwnerPlayer = static_cast<uint8_t>(ownerPlayer);
    m_nHoldTicks = m_nTrapKind == KindHold ? holdTicks : 0;
    m_nTrapState = StateArmed;
    SetFrame(TypeValue(FieldArmedFrame, 0));
}

// A sprung trap ignores touches and stands still in Step until it is armed again.
void CArtefactHolder::Disarm()
{
    m_nOwnerPlayer = NoOwner;
    m_nHoldTicks = 0;
    m_nTrapState = StateSprung;
    SetFrame(TypeValue(FieldOpenFrame, 0));
}

// Makes this a damage trap whatever its type says. The damage must point to DamageKinds values,
// which are copied; null keeps the values already set.
void CArtefactHolder::ArmAsSpellTrap(const int32_t* damage, int32_t ownerPlayer)
{
    m_nTrapKind = KindDamage;
    m_nOwnerPlayer = static_cast<uint8_t>(ownerPlayer);
    if (damage != nullptr)
        std::copy(damage, damage + DamageKinds, m_anDamage);
    m_nTrapState = StateArmed;
    SetFrame(TypeValue(FieldArmedFrame, 0));
}

// The reference is counted, so the unit object outlives its death and RefindOwnerUnit can still
// read its character id.
void CArtefactHolder::SetOwnerUnit(CGeneric* unit)
{
    HoldCounted(m_pOwnerUnit, unit);
}

// Answers 1 whether or not the trap fires. Only an armed trap reacts, and only to a moveable unit,
// so a trap that is closing, holding or opening takes no second victim.
int32_t CArtefactHolder::OnTouched(CGeneric* object)
{
    CMoveable* unit = object != nullptr ? object->AsMoveable() : nullptr;
    if (m_nTrapState != StateArmed || unit == nullptr)
        return 1;
    // An owned trap fires only when the owner also has a player in the unit's world and the unit's
    // side is in the owner's enemy mask. With an enemy mask of 6, a unit whose side bit is 4 sets
    // it off and one with 1 does not.
    if (m_nOwnerPlayer != NoOwner)
    {
        CPlayer* theirs = unit->GetPlayer();
        CW* world = theirs != nullptr ? theirs->GetWorld() : nullptr;
        const CGamePlayer* owner = CGame::GetPlayer(m_nOwnerPlayer);
        CPlayer* ownerHere = owner != nullptr && theirs != nullptr ? owner->GetPlayer(theirs->GetWorldIndex()) : nullptr;
        if (world == nullptr || ownerHere == nullptr || (theirs->GetIff() & owner->m_enemy) == 0)
            return 1;
    }
    const int32_t firing = TypeValue(FieldFiringEffect, -1);
    if (firing != -1)
    {
        const CParRecord* effectType = GetParamRecord(firing);
        // The class of the effect's record decides how it is made: a sequence is started in a
        // world, anything else becomes a single effect that the victim's players see too. In both
        // cases the reference from its making is given back here.
        if (effectType != nullptr &&
            IsA(static_cast<uint32_t>(effectType->GetIntOr(CGeneric::FieldClassId, 0)), ClassIds::ExplosionSequence))
        {
            // A staged effect in the victim's world, seen by the trap's players.
            CPlayer* theirs = unit->GetPlayer();
            auto* sequence = new CExplosionSequence();
            sequence->Start(firing, theirs != nullptr ? theirs->GetWorld() : nullptr, m_ptLoc, m_dir, GetPlayerMask());
            sequence->Release();
        }
        else if (CExpl* effect = CExpl::MakeOfType(firing, FiringEffectTag, m_ptLoc, m_dir,
                                                   static_cast<uint16_t>(GetPlayerMask() | unit->GetPlayerMask())))
            effect->Release();
    }
    SetStateFlagsAndTick(VisualClosing);
    if (IsReusable())
    {
        // The countdown is loaded now but starts only in the holding state, so the closing
        // animation does not shorten the hold.
        m_nHoldLeft = m_nHoldTicks;
        SetFrame(TypeValue(FieldArmedFrame, 0));
        m_nTrapState = StateClosing;
        // The victim must be stored before ApplyTrapDamage, which takes its target from m_pVictim
        // and does nothing without one.
        HoldCounted(m_pVictim, unit);
        unit->EnterHoldTrap(m_ptLoc);
        // Modifiers alone do not count as damage. A trap with neither damage nor poison holds its
        // victim without hurting anyone.
        const bool anyDamage = std::any_of(std::begin(m_anDamage), std::end(m_anDamage), [](int32_t v) { return v > 0; });
        if (anyDamage || TypeValue(FieldPoison, 0) != 0)
            ApplyTrapDamage();
    }
    else
    {
        // A trap for one use never holds the unit. The victim is stored just for the damage and
        // dropped again, and Step removes the trap once its animation has ended.
        HoldCounted(m_pVictim, unit);
        ApplyTrapDamage();
        HoldCounted(m_pVictim, nullptr);
        SetFrame(TypeValue(FieldArmedFrame, 0));
        m_nTrapState = StateFiring;
    }
    return 1;
}

// Hurts one object, with full damage at distance 0 and less further out, then credits the owner's
// unit. A distance other than 0 comes only from the area branch of ApplyTrapDamage, where the
// range is at least 2, so the division below has a valid divisor.
void CArtefactHolder::HurtAt(CGeneric* object, int32_t distance)
{
    const int32_t range = TypeValue(FieldRange, 0);
    int32_t damage[DamageKinds];
    int32_t modifiers[ModifierKinds];
    for (int32_t i = 0; i < ModifierKinds; ++i)
        modifiers[i] = TypeValue(FieldModifiers + i, 0);
    int32_t poison = TypeValue(FieldPoison, 0);
    if (distance == 0)
        std::copy(std::begin(m_anDamage), std::end(m_anDamage), damage);
    else
    {
        // Falls off in a straight line, multiplying before dividing to keep precision. Damage 50
        // with range 4 gives 50 * 3 / 4 = 37 at distance 1 and 0 at distance 4. Poison shrinks the
        // same way, while its duration and the modifiers do not.
        const int32_t a = std::max(0, range - distance);
        for (int32_t i = 0; i < DamageKinds; ++i)
            damage[i] = m_anDamage[i] * a / range;
        poison = poison * a / range;
    }
    // Taken before the blow, because OnDamageDealt gets the earlier hit points along with the
    // object.
    const int32_t before = object->GetHitPoints();
    CGeneric* killed = nullptr;
    CMoveable* unit = object->AsMoveable();
    // Only moveable units are hurt with the damage modifiers; other map objects take the plain
    // damage through Hit.
    if (unit != nullptr)
        killed = unit->TakeUnitDamage(unit->GetPosition(), -1, damage, modifiers);
    else if (CMapObject* target = object->AsMapObject())
        killed = target->Hit(target->GetPosition(), -1, damage, 0);
    // A dead owner gets no credit. Damage is reported to a living one in role-playing games only,
    // a kill in every game.
    CMoveable* owner = m_pOwnerUnit != nullptr && IsAlive(m_pOwnerUnit) ? m_pOwnerUnit->AsMoveable() : nullptr;
    if (g_bRPGGame != 0 && owner != nullptr)
        owner->OnDamageDealt(object, before);
    if (killed != nullptr)
    {
        if (owner != nullptr)
            owner->HitSucs(killed);
    }
    else if (poison > 0 && unit != nullptr)
        unit->AddPoison(m_pOwnerUnit, poison, TypeValue(FieldPoisonTicks, 0), TypeValue(FieldPoisonEffect, -1));
}

// With a range of 0 or 1 only the victim is hurt. A larger range hurts whatever attackable stands
// around the trap, the owner's own units included, since sides are not compared here.
void CArtefactHolder::ApplyTrapDamage()
{
    CGeneric* victim = m_pVictim;
    if (victim == nullptr)
        return;
    const int32_t range = TypeValue(FieldRange, 0);
    if (range <= 1)
    {
        HurtAt(victim, 0);
        return;
    }
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    // The square is cut at the edges of the map so that the grid walk stays inside it.
    const int32_t x0 = std::max(0, x - range);
    const int32_t y0 = std::max(0, y - range);
    const int32_t x1 = std::min(CCellLayers::Size - 1, x + range);
    const int32_t y1 = std::min(CCellLayers::Size - 1, y + range);
    std::vector<std::pair<CGeneric*, int32_t>> hurt;
    // One grid square covers 4 by 4 cells. For x = 10 and range 3 the cells 7 to 13 give the
    // bounds 1 and 4. The squares reach beyond the range, so each object's own distance is checked
    // below.
    objectgrid::Walk(x0 >> 2, y0 >> 2, (x1 >> 2) + 1, (y1 >> 2) + 1, true,
                     [&](CGeneric* entry)
                     {
                         CMapObject* object = entry->AsMapObject();
                         if (object == nullptr || object == this || object->IsAttackable() == 0 ||
                             object->GetPosition().GetLevel() != level || !object->IsActive())
                             return;
                         // Flying units are out of the trap's reach.
                         if (CMoveable* unit = object->AsMoveable(); unit != nullptr && unit->IsFlying() != 0)
                             return;
                         if (IsA(object->GetClassId(), ClassIds::Passive) &&
                             static_cast<CPassive*>(object)->GetKind() == PassiveKindBridgeBlock)
                             return;
                         // An object met more than once during the walk must be hurt only once.
                         for (const auto& [seen, d] : hurt)
                         {
                             if (seen == object)
                                 return;
                         }
                         // The victim counts as distance 0 whatever its cell, so it takes the full
                         // damage.
                         const int32_t d = object == victim ? 0
                                                            : TrapDistance(object->GetPosition().GetCellX() - x,
                                                                           object->GetPosition().GetCellY() - y);
                         if (d <= range)
                         {
                             // Objects are collected first and hurt after the walk, because a blow
                             // can kill and so change what the grid holds. The reference keeps
                             // each one valid until its turn.
                             object->AddRef();
                             hurt.emplace_back(object, d);
                         }
                     });
    for (const auto& [object, d] : hurt)
    {
        // An earlier blow may have ended this object already. Its reference is given back either
        // way.
        if (object->IsActive())
            HurtAt(object, d);
        object->Release();
    }
}

// Needs an owner unit that is set but no longer alive, as Step checks before the call. An owner
// that is not a player's character is simply forgotten, and the trap works on without one.
void CArtefactHolder::RefindOwnerUnit()
{
    auto* dead = IsA(m_pOwnerUnit->GetClassId(), ClassIds::RPGUnit) ? static_cast<CRPGUnit*>(m_pOwnerUnit) : nullptr;
    if (dead == nullptr || dead->IsPlayerCharacter() == 0)
    {
        HoldCounted(m_pOwnerUnit, nullptr);
        return;
    }
    // A player's character that is made again (same character id) takes the trap over; until then the dead one
    // stays and is looked for again on the next tick.
    CPlayer* player = dead->GetPlayer();
    const CPlayerUnitList* units = player != nullptr ? *player->GetUnits() : nullptr;
    if (units == nullptr)
        return;
    for (CGeneric* unit : *units)
    {
        if (unit == nullptr || unit == dead || !IsAlive(unit) || !IsA(unit->GetClassId(), ClassIds::RPGUnit))
            continue;
        auto* character = static_cast<CRPGUnit*>(unit);
        if (character->IsPlayerCharacter() != 0 &&
            character->GetCharacterData().m_id == dead->GetCharacterData().m_id)
        {
            // This may release the last reference to the dead unit, so neither it nor the list is
            // used afterwards.
            HoldCounted(m_pOwnerUnit, character);
            return;
        }
    }
}

int32_t CArtefactHolder::Step(int32_t unused)
{
    // The lifetime runs in every state, and a trap that expires while holding lets its victim go
    // through UnregisterNet. Zero never counts down. Step answers 0 once the trap has been
    // unregistered.
    if (m_nLifeTicks > 0 && --m_nLifeTicks == 0)
    {
        UnregisterNet(0);
        return 0;
    }
    if (m_pOwnerUnit != nullptr && !IsAlive(m_pOwnerUnit))
        RefindOwnerUnit();
    // An armed trap takes the base class's step; the states below move the animation frame
    // themselves.
    if (m_nTrapState == StateArmed)
        return C4040211::Step(unused);
    if (StepAnimated() == 0)
        return 0;
    switch (m_nTrapState)
    {
    case StateClosing:
        StepFrameToward(TypeValue(FieldClosedFrame, 0));
        // Checked right after the step, so the trap starts holding in the tick that reaches the
        // closed frame, and at once if it is there already.
        if (GetAnimFrame(1) == TypeValue(FieldClosedFrame, 0))
            m_nTrapState = StateHolding;
        return 1;
    case StateHolding:
    {
        CMoveable* victim = m_pVictim != nullptr ? m_pVictim->AsMoveable() : nullptr;
        // A victim that died, left the map or was moved further than HoldReach is let go. Setting
        // the countdown to 0 makes the trap open in this same tick.
        if (victim != nullptr &&
            (!victim->IsActive() || !victim->IsPlaced() ||
             TrapDistance(victim->GetPosition().GetUX() - m_ptLoc.GetUX(),
                          victim->GetPosition().GetUY() - m_ptLoc.GetUY()) > HoldReach))
        {
            LetVictimGo();
            m_nHoldLeft = 0;
            victim = nullptr;
        }
        // Without an escape a count of 3 lasts three ticks: 3 and 2 return below, and 1 goes on to
        // the opening.
        const int32_t h = m_nHoldLeft;
        m_nHoldLeft = h - 1;
        if (h >= 2)
        {
            // The chance to escape comes up only when the ticks left are a multiple of
            // EscapePeriod.
            if ((h - 1) % EscapePeriod != 0)
                return 1;
            const CParRecord* type = victim != nullptr ? victim->GetTypeRecord() : nullptr;
            const int32_t chance = type != nullptr ? type->GetIntOr(FieldVictimEscapeChance, 0) : 0;
            // The chance is a percentage from the victim's type: 25 succeeds for remainders 0 to
            // 24. The roll comes last, so no random number is drawn without a victim or a chance,
            // and moving it would shift the game's random sequence.
            if (victim == nullptr || chance <= 0 || GameRand1(EscapeTag) % 100 >= chance)
                return 1;
            victim->LeaveHoldTrap();
            const int32_t percent = type->GetIntOr(FieldVictimEscapeDamage, 0);
            if (percent > 0)
            {
                // Breaking free costs a random share of the trap's damage, always below the given
                // percentage. With 50 the share is 0 to 49, so damage 40 costs at most 40 * 49 /
                // 100 = 19. Neither poison nor area damage applies.
                const int32_t f = GameRand1(EscapeDamageTag) % percent;
                int32_t damage[DamageKinds];
                int32_t modifiers[ModifierKinds];
                for (int32_t i = 0; i < DamageKinds; ++i)
                    damage[i] = m_anDamage[i] * f / 100;
                for (int32_t i = 0; i < ModifierKinds; ++i)
                    modifiers[i] = TypeValue(FieldModifiers + i, 0);
                if (std::any_of(std::begin(damage), std::end(damage), [](int32_t v) { return v > 0; }))
                {
                    const int32_t before = victim->GetHitPoints();
                    CMoveable* killed = victim->TakeUnitDamage(victim->GetPosition(), -1, damage, modifiers);
                    CMoveable* owner = IsAlive(m_pOwnerUnit) ? m_pOwnerUnit->AsMoveable() : nullptr;
                    if (g_bRPGGame != 0 && owner != nullptr)
                        owner->OnDamageDealt(victim, before);
                    if (killed != nullptr && owner != nullptr)
                        owner->HitSucs(killed);
                }
            }
            // The unit has left the hold above, so only the reference is dropped; LetVictimGo
            // would call LeaveHoldTrap a second time.
            HoldCounted(m_pVictim, nullptr);
            m_nHoldLeft = 0;
        }
        // Reached when the time is up, the victim is lost or it broke free. When the time is up
        // the unit stays held through the opening animation and is let go at the open frame.
        SetStateFlagsAndTick(VisualOpening);
        SetFrame(TypeValue(FieldOpeningFrame, 0));
        m_nTrapState = StateOpening;
        return 1;
    }
    case StateOpening:
        StepFrameToward(TypeValue(FieldOpenFrame, 0));
        if (GetAnimFrame(1) != TypeValue(FieldOpenFrame, 0))
            return 1;
        m_nTrapState = StateSprung;
        LetVictimGo();
        // A trap of this kind is removed after one hold, while others stay in place, sprung, until
        // Arm is called.
        if (m_nTrapKind == KindHoldOnce)
        {
            UnregisterNet(0);
            return 0;
        }
        return 1;
    case StateFiring:
        // Tested before the step, so the closed frame stands for a tick before the trap is
        // removed.
        if (GetAnimFrame(1) == TypeValue(FieldClosedFrame, 0))
        {
            UnregisterNet(0);
            return 0;
        }
        StepFrameToward(TypeValue(FieldClosedFrame, 0));
        return 1;
    default:
        return 1;
    }
}

// Finds a holding trap on exactly this cell and level, in whatever state it is; damage traps are
// passed over. The result is not counted for the caller, and null means no such trap or a cell
// outside the map.
CArtefactHolder* FindTrapAt(int32_t x, int32_t y, int32_t level)
{
    if (!IsCellInside(x, y))
        return nullptr;
    CArtefactHolder* found = nullptr;
    objectgrid::Walk(x >> 2, y >> 2, (x >> 2) + 1, (y >> 2) + 1, true,
                     [&](CGeneric* entry)
                     {
                         // The walk goes on after a hit, so this check keeps the first trap found.
                         if (found != nullptr || !IsA(entry->GetClassId(), ClassIds::ArtefactHolder))
                             return;
                         auto* trap = static_cast<CArtefactHolder*>(entry);
                         const CShort3& at = trap->GetPosition();
                         if ((trap->GetTrapKind() == CArtefactHolder::KindHold ||
                              trap->GetTrapKind() == CArtefactHolder::KindHoldOnce) &&
                             at.GetCellX() == x && at.GetCellY() == y && at.GetLevel() == level)
                             found = trap;
                     });
    return found;
}

namespace
{

constexpr int32_t TrapTicksPerSecond = 30;

// Looks for "<p" anywhere in the text, which marks it as markup where a line break has to be
// "<br>". Texts of fewer than two characters never match.
bool HasParagraph(const CWStr& text)
{
    const char16_t* chars = text.c_str();
    for (int32_t i = 0; i + 1 < text.GetLength(); ++i)
    {
        if (chars[i] == u'<' && chars[i + 1] == u'p')
            return true;
    }
    return false;
}

// The first key of the four that has a text: the record's own description, its category's first record's, then
// the two names.
CStr TrapDescriptionKey(const CParRecord& record, const CParRecord* first)
{
    // A record without a name gives an empty one, and a missing first record or name falls back to
    // the record's own, so all four keys can be formed.
    const char* name = record.GetName() != nullptr ? record.GetName() : "";
    const char* firstName = first != nullptr && first->GetName() != nullptr ? first->GetName() : name;
    const CStr keys[4] = {StrFormat("translateDescription%s", name), StrFormat("translateDescription%s", firstName),
                          StrFormat("translate%s", name), StrFormat("translate%s", firstName)};
    for (const CStr& key : keys)
    {
        if (HasTranslation(key.c_str()) != 0)
            return key;
    }
    // With no text for any key the last one is still returned, so the caller always has a key to
    // translate.
    return keys[3];
}

} // namespace

// Fills two forms of the same facts: a description with one fact per line and a parameter line
// that runs on. Both are emptied first and stay empty for an unknown type.
void BuildTrapDescription(int32_t typeId, CWStr& description, CWStr& parameterLine)
{
    description = CWStr();
    parameterLine = CWStr();
    const CParRecord* record = GetParamRecord(typeId);
    if (record == nullptr)
        return;
    const CParamDatabase& database = CParamDatabase::Instance();
    // The category sits above the lower 16 bits, so 0x00050003 gives 5. The mask removes the sign
    // bit, and the comparison below keeps the index inside the category table.
    const int32_t category = (typeId >> 16) & 0x7FFF;
    const CParRecord* first = category < database.GetCategories().GetSize()
                                  ? database.GetCategories()[category].GetRecord(0)
                                  : nullptr;
    TranslateHook(description, TrapDescriptionKey(*record, first).c_str());
    const CWStr separator(HasParagraph(description) ? u"<br>" : u"\n");
    CWStr comma;
    TranslateHook(comma, "translateRPGBuyParamsComma");
    CWStr line;
    const auto appendBoth = [&]()
    {
        description += separator;
        description += line;
        parameterLine += line;
    };
    for (int32_t i = 0; i < CArtefactHolder::DamageKinds; ++i)
    {
        const int32_t value = record->GetIntOr(CArtefactHolder::FieldDamage + i, 0);
        if (value == 0)
            continue;
        TranslateFormatF(line, StrFormat("translateDamage%d", i).c_str(), value);
        appendBoth();
    }
    for (int32_t j = 0; j < CArtefactHolder::ModifierKinds; ++j)
    {
        const int32_t value = record->GetIntOr(CArtefactHolder::FieldModifiers + j, 0);
        if (value == 0)
            continue;
        TranslateFormatF(line, StrFormat("translateRPGDamageClassModifier%d", j).c_str(), value);
        appendBoth();
    }
    // Used for poison and range, which put a comma before themselves in the parameter line unless
    // they come first there. The damage and modifier texts go in through appendBoth without one.
    const auto appendJoined = [&]()
    {
        description += separator;
        description += line;
        if (!parameterLine.IsEmpty())
            parameterLine += comma;
        parameterLine += line;
    };
    const int32_t poison = record->GetIntOr(CArtefactHolder::FieldPoison, 0);
    if (poison != 0)
    {
        // Whole seconds, with any rest dropped: 2700 ticks are 90 seconds, shown as 1 minute 30.
        const int32_t seconds = record->GetIntOr(CArtefactHolder::FieldPoisonTicks, 0) / TrapTicksPerSecond;
        if (seconds < 60)
            TranslateFormatF(line, "translateRPGPoissonHPSec", poison, seconds);
        else
            TranslateFormatF(line, "translateRPGPoissonHPMinSec", poison, seconds / 60, seconds % 60);
        appendJoined();
    }
    const int32_t range = record->GetIntOr(CArtefactHolder::FieldRange, 0);
    // A range of 1 or less is not shown, matching ApplyTrapDamage, where such a trap hurts only
    // its victim.
    if (range > 1)
    {
        TranslateFormatF(line, "translateRPGRange", range);
        appendJoined();
    }
    // The weight goes into the description only, and is shown even when it is 0.
    TranslateFormatF(line, "translateRPGArtefactWeight", record->GetIntOr(CArtefactHolder::FieldWeight, 0));
    description += separator;
    description += line;
}
