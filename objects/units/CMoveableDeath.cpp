// A unit's preliminaries before its state machine (poison, timed armour, shot exposure, dying, falling, the mode
// change of flyers, the four timed states and the master), and how it dies: the death animation, the fall of a
// flyer, the moment it leaves its cell and its remains.
#include "app/state/CGame.h"
#include "core/CRefPtr.h"
#include "core/GameRandom.h"
#include "objects/CCommand.h"
#include "objects/CExpl.h"
#include "objects/CMoveable.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitCells.h"
#include "objects/units/UnitCurves.h"
#include "objects/units/UnitRoute.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"

namespace
{

constexpr int32_t TagDeathAsleep = 9593;
constexpr int32_t TagDeath = 9598;
constexpr int32_t TagCrash = 7033;
constexpr int32_t LifeEndEffectTag = 7162;
// Each tick of a fall adds this much to the drop.
constexpr int32_t FallAcceleration = 7;
// The first action-frame entry of the crash animations, and the offset of the death poses to their animations.
constexpr int32_t CrashPoseBase = 21;
constexpr int32_t DeathPoseOffset = 48;
// A level-0 cell of this type swallows a dying unit at its action frame.
constexpr uint32_t SwallowingCellType = 5;
constexpr int32_t CommandStop = 5;
constexpr int32_t CommandEndConversion = 327;
constexpr int32_t AnimTakeOff = 30;
constexpr int32_t AnimLanding = 31;
constexpr int32_t AnimGroundIdle = 5;
constexpr int32_t AnimCamouflagedStand = 4;
constexpr int32_t AnimCamouflagedGround = 16;
constexpr uint32_t DestLanded = 0x3000000;
constexpr uint32_t DestFlightA = 0x20000000;
constexpr uint32_t DestFlightB = 0x10000000;
constexpr uint32_t MoveFlightHeld = 0x400;
constexpr uint32_t ActiveClassBits = 0x111;

bool IsGone(CGeneric* object)
{
    return object != nullptr && !object->IsActive();
}

void SendCommand(CActive* receiver, int32_t number)
{
    auto* command = new CCommand(static_cast<uint16_t>(number));
    receiver->SetCommand(command);
    command->Release();
}

// Takes a timed state's effect off the map and lets it go.
void EndTimedEffect(CGeneric*& effect)
{
    if (effect == nullptr)
        return;
    if (effect->IsPlaced())
        effect->UnregisterNet(0);
    // Leaving the map may already have let the effect go through its owner.
    if (effect != nullptr)
        effect->Release();
    effect = nullptr;
}

} // namespace

int32_t CMoveable::Destroy(int32_t overkill)
{
    CRefPtr<CGeneric> self(this);
    CallScriptEvent0(EventDeath);
    PlayVoice(VoiceDeath);
    // Nothing steps a dead unit through the end of its attack: it lets its target and its weapon's aim go now, as a
    // stop does, and dies idle. Otherwise it would hold its target (and two who killed each other, one another)
    // for good.
    if (m_nState >= StateAttackFirst && m_nState <= StateAttackLast)
    {
        ReleaseField(attackTarget);
        ReleaseField(m_pOrderTarget);
        m_dwMoveFlags &= ~(MoveAlternateStance | MoveFireFlag);
        StopWeaponAiming();
        SetStateQuiet(StateIdle);
    }
    const UnitAnimation death = GetAnimation(AnimDeath);
    if (death.first == death.last || IsTowerUnit() != 0)
    {
        DropAllEquipment(0, death.first == death.last ? 1 : 0);
        return CGeneric::Destroy(overkill);
    }
    if (IsDying() != 0)
        return 0;
    shotsLeft = overkill;
    CreateDeathEffect();
    attackPose = 0;
    int32_t animation = AnimDeath;
    // A flyer on its way or holding a band of the air falls.
    if (IsFlying() != 0 && ((m_dwMoveFlags & MoveOnItsWay) != 0 || (m_airRoute & 0xF0) != 0))
        animation = AnimFalling;
    else if ((m_dwMoveFlags & MoveAsleep) != 0)
    {
        GameRand3(TagDeathAsleep);
        animation = AnimDeathAsleep;
    }
    else
        animation = AnimDeath + GameRand3(TagDeath) % (m_wMovementKind == MovementFlying ? 3 : 4);
    attackPose = animation;
    actionFrame = GetActionFrame(animation - DeathPoseOffset) & 0xFFFF;
    StartAnimation(animation);
    m_dwMoveFlags |= MoveInDeath;
    m_dwMoveFlags &= ~MoveModeChanging;
    fallTicks = 0;
    return 0;
}

void CMoveable::OnKilled(int32_t flag)
{
    CRefPtr<CMapObject> guideHolder;
    if ((m_dwMoveFlags & MoveGuided) != 0 && IsTowerUnit() == 0)
    {
        // The guide stands in the unit's own blocked cell, else next to it along the route (or against it).
        int32_t x = m_ptLoc.GetCellX();
        int32_t y = m_ptLoc.GetCellY();
        const int32_t level = m_ptLoc.GetLevel();
        if (unitcells::MarkAt(x, y, level) != static_cast<uint32_t>(MarkBlocked))
        {
            const int32_t head = unitroute::Head(m_route);
            const int32_t look = (m_route & unitroute::FlagA) != 0 ? head : unitwalk::Opposite[head];
            x += unitwalk::DirectionDx[look];
            y += unitwalk::DirectionDy[look];
        }
        if (CMapObject* guide = unitcells::ObjectAt(x, y, level, guideHolder, this))
            guide->OnGuidedUnitLeaves(this);
    }
    CScriptedActive::OnKilled(flag);
}

CGeneric* CMoveable::CreateRemains(int32_t overkill)
{
    if (IsTowerUnit() != 0)
        return nullptr;
    return CGeneric::CreateRemains(overkill);
}

void CMoveable::SetFlyingOnGround(int32_t onGround)
{
    if (onGround != 0)
        m_dwMoveFlags |= MoveSecondMode;
    else
        m_dwMoveFlags &= ~MoveSecondMode;
    if (IsPlaced())
    {
        m_dwMoveFlags |= MoveModeChanging;
        StartAnimation(onGround != 0 ? AnimLanding : AnimTakeOff);
        ForgetRegionPath();
        if (onGround != 0)
        {
            if (m_ptLoc.GetLevel() > 0)
                m_dwDestFlags |= DestLanded;
            else
                m_dwDestFlags &= ~DestLanded;
            SetYielding(0);
            m_dwMoveFlags &= ~MoveFlightHeld;
        }
        else
        {
            m_dwDestFlags &= ~DestFlightA;
            m_dwDestFlags |= DestFlightB;
            m_dwMoveFlags |= MoveFlightHeld;
        }
        return;
    }
    int32_t animation = 0;
    if (onGround != 0)
        animation = (m_dwMoveFlags & MoveCamouflaged) != 0 ? AnimCamouflagedGround : AnimGroundIdle;
    else if ((m_dwMoveFlags & MoveCamouflaged) != 0)
        animation = AnimCamouflagedStand;
    else
    {
        for (int32_t bit = 0; bit < 4; ++bit)
        {
            if ((m_walkVariants & (1u << bit)) != 0)
            {
                animation = bit;
                break;
            }
        }
    }
    const auto first = static_cast<uint16_t>(GetAnimation(animation).first);
    if (first < GetChannelLength(0))
        SetAnimFrame(0, first);
}

void CMoveable::SetSecondMode(int32_t on)
{
    SetFlyingOnGround(on);
}

void CMoveable::FinishDeath()
{
    // The unit holds itself: the removal may take the last of the others' references.
    CRefPtr<CGeneric> self(this);
    if ((m_dwMoveFlags & MoveInDeath) != 0)
    {
        DropAllEquipment(1, 1);
        LeaveGrid(0, 1);
        m_dwMoveFlags = (m_dwMoveFlags & ~MoveInDeath) | MoveRemainsPending;
    }
    CreateRemains(0);
    UnregisterNet(0);
    m_dwMoveFlags &= ~(MoveInDeath | MoveRemainsPending);
}

void CMoveable::StepDying()
{
    if ((m_dwMoveFlags & MoveModeChanging) != 0)
    {
        if (GetAnimFrame(0) == m_wAnimLast)
            m_dwMoveFlags &= ~MoveModeChanging;
        else
            AdvanceAnimationFrame();
        return;
    }
    if (GetMovementKindNow() == MovementFlying && attackPose == AnimFalling)
    {
        CShort3 ground = m_ptLoc;
        const int32_t floor = SnapToGround(ground) & 0x1FFF;
        const int32_t height = m_ptLoc.GetUZ() & 0x1FFF;
        if (height > floor)
        {
            ++fallTicks;
            const int32_t dropped = std::max(height - FallAcceleration * fallTicks, floor);
            m_ptLoc.SetU(m_ptLoc.GetUX(), m_ptLoc.GetUY(),
                         static_cast<uint16_t>((m_ptLoc.GetUZ() & 0xE000) | static_cast<uint32_t>(dropped)));
            if (GetAnimFrame(0) == m_wAnimLast)
            {
                const auto first = static_cast<uint16_t>(GetAnimation(AnimFalling).first);
                if (first < GetChannelLength(0))
                    SetAnimFrame(0, first);
            }
            else
                AdvanceAnimationFrame();
            if (dropped > floor)
                return;
            const int32_t d = GameRand3(TagCrash) % 3;
            actionFrame = GetActionFrame(CrashPoseBase + d) & 0xFFFF;
            // The crash animation plays through: its own frames decide when it ends.
            attackPose = AnimDeath + d;
            StartAnimation(AnimDeath + d);
            return;
        }
    }
    const UnitAnimation playing = GetAnimation(attackPose);
    const int32_t frame = GetAnimFrame(0);
    const int32_t low = std::min(playing.first, playing.last);
    const int32_t high = std::max(playing.first, playing.last);
    const bool outOfRange = frame < low || frame > high;
    bool endsNow = false;
    if ((m_dwMoveFlags & MoveInDeath) != 0 && (frame == actionFrame || outOfRange))
    {
        DropAllEquipment(1, 1);
        LeaveGrid(0, 1);
        m_dwMoveFlags = (m_dwMoveFlags & ~MoveInDeath) | MoveRemainsPending;
        const uint32_t cellType = CellLayers().cellWord[CellIndex(m_ptLoc.GetCellX(), m_ptLoc.GetCellY())] &
                                  CCellLayers::CellTypeMask;
        endsNow = m_ptLoc.GetLevel() == 0 && cellType == SwallowingCellType;
    }
    if (frame == m_wAnimLast || endsNow || outOfRange)
    {
        FinishDeath();
        return;
    }
    AdvanceAnimationFrame();
}

int32_t CMoveable::PrepareStep()
{
    if (StepPoison() == 0)
        return 0;
    if (timedArmourTicks > 0 && --timedArmourTicks == 0)
    {
        for (int8_t& percent : timedArmourPercent)
            percent = 0;
    }
    int32_t& exposed = m_modifiers[ModifierShotExposedTicks];
    if (exposed > 0 && --exposed == 0)
        SetDeferredFlag();
    if ((m_dwMoveFlags & (MoveInDeath | MoveRemainsPending | MoveModeChanging)) != 0)
    {
        StepDying();
        return 0;
    }
    StepDoorway();
    return StepTimedStates();
}

int32_t CMoveable::StepTimedStates()
{
    CRefPtr<CGeneric> self(this);
    // Each running state (ticks above 0) ends when its count runs out or its source died.
    const bool sourceGone = IsGone(timedStateSource);
    StepConversion(sourceGone);
    if (StepLimitedLife(sourceGone))
    {
        OnKilled(0);
        UnregisterNet(0);
        return 0;
    }
    // C: paralysis; the unit only lets its items step.
    if (StepParalysis(sourceGone))
    {
        CGeneric::Step(0);
        for (int32_t i = 0; i < GetEquipmentCount();)
        {
            CGeneric* item = GetEquipment(i);
            item->Step(0);
            if (i < GetEquipmentCount() && GetEquipment(i) == item)
                ++i;
        }
        return 0;
    }
    StepFrenzy(sourceGone);
    // The master: a dead one is let go, unless it is a player's character that came back.
    if (IsGone(master))
        RebindOrDrop(master);
    return 1;
}

bool CMoveable::TimedStateSourceGone() const
{
    return IsGone(timedStateSource);
}

void CMoveable::StepConversion(bool sourceGone)
{
    // A: the timed change of owner; a tower unit changes the owner of its building.
    if (conversionTicks > 0 && (--conversionTicks == 0 || sourceGone))
    {
        conversionTotal = -1;
        conversionTicks = -1;
        const auto home = static_cast<int8_t>(homePlayer);
        CGamePlayer* gamePlayer = home >= 0 ? CGame::GetPlayer(home) : nullptr;
        CPlayer* own = GetPlayer();
        CPlayer* target = gamePlayer != nullptr && own != nullptr ? gamePlayer->GetPlayer(own->GetWorldIndex()) : nullptr;
        if (target != nullptr)
        {
            if (GetCurrentCommand() != nullptr || HasCurrentCommand() != 0)
                SendCommand(this, CommandEndConversion);
            CBuilding* building = IsTowerUnit() != 0 ? GetBuildingEntered() : nullptr;
            if (building != nullptr)
            {
                building->ChangeOwner(target);
                SendCommand(building, CommandStop);
            }
            else
            {
                ChangeOwner(target);
                SendCommand(this, CommandStop);
            }
            homePlayer = 0xFF;
        }
        EndTimedEffect(conversionEffect);
    }
}

bool CMoveable::StepLimitedLife(bool sourceGone)
{
    // B: the limited life; true when it ended now (the caller takes the unit away).
    if (lifeTicks > 0 && (--lifeTicks == 0 || sourceGone))
    {
        lifeTotal = -1;
        lifeTicks = -1;
        EndTimedEffect(lifeEffect);
        if (lifeEndEffectType != -1)
        {
            if (CExpl* explosion = CExpl::MakeOfType(lifeEndEffectType, LifeEndEffectTag, m_ptLoc, m_dir, GetPlayerMask()))
                explosion->Release();
        }
        return true;
    }
    return false;
}

bool CMoveable::StepParalysis(bool sourceGone)
{
    // C: paralysis; true while it counted this tick.
    const bool paralysed = paralysisTicks > 0;
    if (paralysisTicks > 0 && (--paralysisTicks == 0 || sourceGone))
    {
        paralysisTicks = -1;
        EndTimedEffect(paralysisEffect);
    }
    return paralysed;
}

void CMoveable::StepFrenzy(bool sourceGone)
{
    // D: frenzy; at its end an attack on a friend stops (a tower unit's building gets the stop).
    if (frenzyTicks > 0 && (--frenzyTicks == 0 || sourceGone))
    {
        frenzyTicks = -1;
        EndTimedEffect(frenzyEffect);
        const auto isFriend = [this](CGeneric* object)
        {
            if (object == nullptr || (object->GetClassId() & ActiveClassBits) != ActiveClassBits)
                return false;
            CPlayer* theirs = object->GetPlayer();
            CPlayer* own = GetPlayer();
            const CGamePlayer* side = own != nullptr ? own->GetGamePlayer() : nullptr;
            return theirs == nullptr || side == nullptr || (theirs->GetIff() & side->m_enemy) == 0;
        };
        if (isFriend(attackTarget) || isFriend(m_pOrderTarget))
        {
            CBuilding* building = IsTowerUnit() != 0 ? GetBuildingEntered() : nullptr;
            SendCommand(building != nullptr ? static_cast<CActive*>(building) : this, CommandStop);
        }
    }
}

void CMoveable::RebindOrDrop(CGeneric*& field)
{
    if (field == nullptr)
        return;
    CGeneric* successor = nullptr;
    auto* character = dynamic_cast<CRPGUnit*>(field);
    CPlayer* player = field->GetPlayer();
    if (character != nullptr && character->IsPlayerCharacter() != 0 && player != nullptr &&
        *player->GetUnits() != nullptr)
    {
        for (CGeneric* unit : **player->GetUnits())
        {
            auto* other = dynamic_cast<CRPGUnit*>(unit);
            if (other != nullptr && other != character && other->IsActive() && other->IsPlayerCharacter() != 0 &&
                other->GetCharacterData().m_id == character->GetCharacterData().m_id)
            {
                successor = other;
                break;
            }
        }
    }
    if (successor != nullptr)
        successor->AddRef();
    field->Release();
    field = successor;
}
