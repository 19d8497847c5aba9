/*
 * Sets up and tears down the state shared by walking and flying units, and answers where a pose's
 * attachment point lies. InitFromType runs the active object's set-up, finds the animation record,
 * builds the hook points and then gives the fields their start values. Hook points are kept per
 * type name in HookPointCache, so units of one type name share an array. The destructor lets go of
 * the counted references and the owned arrays.
 */
#include "objects/units/CMoveable.h"

#include "core/MathTables.h"
#include "core/TraceLog.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "objects/units/HookPointCache.h"
#include "players/CPlayer.h"

#include <cmath>

namespace
{
constexpr uint8_t NoAbility = 255;
constexpr uint8_t NoHomePlayer = 255;
constexpr uint8_t AllWalkVariants = 255;

void Drop(CGeneric*& object)
{
    if (object != nullptr)
        object->Release();
    // Nulling the field makes a second release of the same reference harmless.
    object = nullptr;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int16_t Nearest(float value)
{
    return static_cast<int16_t>(std::lround(value));
}
} // namespace

CMoveable::CMoveable()
{
    s_alive.fetch_add(1, std::memory_order_relaxed);
}

CMoveable::~CMoveable()
{
    ForgetLoadedRegionPath();
    ReleaseReferences();
    delete[] m_pSpecialRecord;
    m_pSpecialRecord = nullptr;
    delete[] m_pAuraMax;
    delete[] m_pAuraMin;
    // Past here the object answers AsMoveable no more (the base classes' destructors run as theirs).
    s_alive.fetch_sub(1, std::memory_order_relaxed);
}

void CMoveable::OnCreate()
{
    if (CPlayer* owner = GetPlayer())
    {
        CWStr name;
        owner->NextUnitName(m_pTypeRecord != nullptr ? m_pTypeRecord->GetInt(UnitTypeFields::NameList) : 0, name);
        SetName(name);
    }
    CScriptedActive::OnCreate();
}

void CMoveable::ReleaseReferences()
{
    // The doorway building is counted too, but has its own field type and so is not in the list
    // below.
    EndDoorwayWalk();
    for (CGeneric** reference :
         {&paralysisEffect, &conversionEffect, &frenzyEffect, &lifeEffect, &master, &timedStateSource,
          &towerActionTarget, &attackTarget, &weapon, &magicWeapon, &m_pAuraDamageSource, &m_pAuraPoisonSource,
          &m_pSpecialObject, &m_pLinkedObject, &m_pOrderTarget, &m_effectPairA[0], &m_effectPairA[1],
          &m_effectPairB[0], &m_effectPairB[1]})
        Drop(*reference);
    // Each poison entry holds a counted poisoner, which clearing the list alone might not release.
    for (PoisonEntry& entry : poisonList)
        Drop(entry.poisoner);
    poisonList.clear();
}

uint32_t CMoveable::GetClassId() const
{
    return ClassIds::Moveable;
}

int32_t CMoveable::InitFromType(int32_t typeId)
{
    if (CActive::InitFromType(typeId) == 0)
        return 0;
    m_wHeightOffset = m_pMesh != nullptr ? static_cast<uint16_t>(m_pMesh->m_height) : 0;
    const int32_t animationId =
        m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(UnitTypeFields::AnimationRecord, -1) : -1;
    m_pAnimRec = animationId >= 0 ? GetParamRecord(animationId) : nullptr;
    // The active object's set-up has already run here; only the unit's own start values are left
    // undone.
    if (m_pAnimRec == nullptr)
    {
        TraceLog("Unit type %s refused: its animation record %d does not exist\n",
                 m_pTypeRecord != nullptr && m_pTypeRecord->GetName() != nullptr ? m_pTypeRecord->GetName() : "?",
                 animationId);
        return 0;
    }
    // Must follow the animation record's assignment, since the pose frames are read from it.
    BuildHookPoints();
    m_nReserved = -1;
    fallTicks = -1;
    // -1 means not running. The queries test for >= 0, so a start value of 0 in frenzyTicks would
    // make the unit refuse every command.
    conversionTicks = conversionTotal = lifeTicks = lifeTotal = paralysisTicks = frenzyTicks = -1;
    lifeEndEffectType = -1;
    m_actionTypeId = -1;
    abilityNumber = abilityTargetKind = NoAbility;
    m_nSpecialMode = -1;
    pendingSpecialAnim = -1;
    homePlayer = NoHomePlayer;
    m_walkVariants = AllWalkVariants;
    m_talk[0] = m_talk[1] = 255;
    m_talk[2] = 1;
    m_talk[3] = 0;
    m_wRouteGroup = m_wGroupWaitSeq = 0;
    m_waitCount = m_nRouteGroupFails = 0;
    m_wAnimDelta = 0;
    m_wSpinRate = 0;
    m_wAnimLast = m_wAnimFirst = 0;
    m_specialPosture = 0;
    towerAction = 0;
    towerScriptMode = towerAutoAction = towerLookTicks = 0;
    attackAllies = 0;
    m_tAnimStart = 0;
    m_idleLimit = m_idleTime = 0;
    delete[] m_pSpecialRecord;
    m_pSpecialRecord = nullptr;
    attackPose = 0;
    m_scriptValue = 0;
    poisonCarry = 0.0f;
    reloadTicks = 0;
    // A negative first frame wraps to a large value (-1 becomes 65535), so the length test below
    // normally rejects it as well.
    const uint16_t first = static_cast<uint16_t>(GetAnimation(0).first);
    if (first < GetChannelLength(0))
        m_awFrames[0] = first;
    // Fills the unit's own word; the roll mode adjusted below is in the map object's hidden word
    // of the same name, where 0x19 would become 0x1A.
    TakeMovementKindFromType();
    // A hovering body stays level where its type has its pitch and roll follow the ground.
    if (GetBodyKind() == 1 && GetRollMode() == RollFollowsGround)
        CMapObject::m_wMovementKind =
            static_cast<uint16_t>((CMapObject::m_wMovementKind & ~RollModeBits) | RollLevel);
    return 1;
}

void CMoveable::TakeMovementKindFromType()
{
    m_wMovementKind =
        m_pTypeRecord != nullptr ? static_cast<uint16_t>(m_pTypeRecord->GetInt(CMapObject::FieldMovementKind)) : 0;
}

void CMoveable::BuildHookPoints()
{
    const char* name = m_pTypeRecord != nullptr ? m_pTypeRecord->GetName() : nullptr;
    if (const CShort3* cached = HookPointCache::Find(name))
    {
        // The array belongs to the cache, so the unit never deletes it.
        m_pFirePoints = cached;
        return;
    }
    CShort3 points[HookPointCount];
    CShort3 atFirstFrame(0, 0, 0);
    if (m_pMesh != nullptr && m_pMesh->GetPoint(HookSlot, 0, atFirstFrame) == 0)
        atFirstFrame = CShort3(0, 0, 0);
    const int32_t frames = GetChannelLength(0);
    for (int32_t pose = 0; pose < HookPointCount; ++pose)
    {
        // Frame 0 takes the first frame's point; a negative frame or one past the channel's end
        // leaves (0, 0, 0).
        const int32_t frame = GetActionFrame(pose);
        CShort3 point(0, 0, 0);
        if (frame == 0)
            point = atFirstFrame;
        else if (frame > 0 && frame < frames && m_pMesh != nullptr && m_pMesh->GetPoint(HookSlot, frame, point) == 0)
            point = CShort3(0, 0, 0);
        points[pose] = point;
    }
    m_pFirePoints = HookPointCache::Insert(name, points);
}

void CMoveable::GetHookPoint(int32_t pose, CShort3& out) const
{
    out = m_pFirePoints != nullptr && pose >= 0 && pose < HookPointCount ? m_pFirePoints[pose] : CShort3(0, 0, 0);
}

void CMoveable::GetRotatedHookPoint(int32_t pose, CShort3& out) const
{
    CShort3 point;
    GetHookPoint(pose, point);
    const uint8_t facing = m_dir.x;
    const float c = CosTable[facing];
    const float s = SinTable[facing];
    // Each product is rounded before they are combined: 1.4 and 0.6 give 1 - 1 = 0, not the 1 that
    // rounding 0.8 would give.
    out.x = static_cast<int16_t>(Nearest(point.x * c) - Nearest(point.y * s));
    out.y = static_cast<int16_t>(Nearest(point.x * s) + Nearest(point.y * c));
    out.z = point.z;
}
