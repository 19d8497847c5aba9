/*
 * Gives placed passives their life on the spot: looping frames or a particle effect, attached
 * smokes and lights, state flags that alternate by day and by night, and a slow collapse in place
 * of sudden destruction. CreatePos adds the attachments after placing, StepAnimated advances
 * frames, lights, flags and collapse, and Destroy may merely start the collapse that StepCollapse
 * finishes by removing the object. Smokes and lights share m_aChildren with the lights last; the
 * size of m_chLights counts them and its sign says whether they are lit, and several methods rely
 * on that order.
 */
#include "app/state/GameFlowValues.h"
#include "core/CHashStream.h"
#include "core/CStream.h"
#include "core/CTimerTable.h"
#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CParticleSet.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/effects/CSmoke.h"
#include "world/ObjectGrid.h"
#include "world/WorldTimers.h"

#include <algorithm>

namespace
{

// The time of day in 0..255: lights are dark by day (81..194), lit at night (below 70, above 205) and switch one
// object at a time in the dawn and dusk bands; the animation states count 75..200 as day.
constexpr int32_t LightsNightBelow = 70;
constexpr int32_t LightsDawnEnd = 80;
constexpr int32_t LightsDuskStart = 195;
constexpr int32_t LightsNightAbove = 205;
constexpr int32_t AnimDayStart = 75;
constexpr int32_t AnimDayEnd = 200;
constexpr int32_t SwitchBand = 11;
// Timer values below zero are marks: -1 waits for night because the day has no animation, -2 waits
// for day.
constexpr int16_t NoDayAnim = -1;
constexpr int16_t NoNightAnim = -2;
constexpr int16_t FirstAnimCheck = 30;
constexpr int16_t NoTopHeight = -10;

bool IsAnimDay(int32_t t)
{
    return t >= AnimDayStart && t <= AnimDayEnd;
}

bool IsLightsNight(int32_t t)
{
    return t < LightsNightBelow || t > LightsNightAbove;
}

// Keeps the cell in the high byte and sets the fraction to the middle: 0x1234 gives 0x1280.
uint16_t CellCentre(uint16_t value)
{
    return static_cast<uint16_t>((value & 0xFF00) | 0x80);
}

} // namespace

CArtefact::~CArtefact()
{
    delete m_pParticles;
}

CGeneric* CArtefact::GetChild(int32_t index) const
{
    return index >= 0 && index < m_aChildren.GetSize() ? static_cast<CGeneric*>(m_aChildren[index]) : nullptr;
}

int32_t CArtefact::TypeInt(int32_t field, int32_t fallback) const
{
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(field, fallback) : fallback;
}

// Also serves to restart a finished effect, so the old set is deleted first. Meshes of other kinds
// end with a null pointer, which sends StepAnimated down its frame branch.
void CArtefact::SetupParticles()
{
    delete m_pParticles;
    m_pParticles = m_pMesh != nullptr && m_pMesh->m_kind == CMeshInfo::KindParticleEmitter
                       ? ParticlesSetup(this, m_pMesh)
                       : nullptr;
}

int32_t CArtefact::InitFromType(int32_t typeId)
{
    const int32_t result = CPassive::InitFromType(typeId);
    if (result != 0)
        SetupParticles();
    return result;
}

int CArtefact::Save(CStream& stream)
{
    if (CPassive::Save(stream) == 0)
        return 0;
    // What this machine drew and its particle option differ between peers by design: the state hash leaves out
    // the particle object and the on-screen counter, which no decision of the simulation reads.
    const bool hashing = IsWritingStateHash();
    // The hash gets a null set and a zero counter in the same places, so the fields around them
    // keep their order.
    if (!WriteOwnedParticles(stream, hashing ? nullptr : m_pParticles))
        return 0;
    stream.WriteInt(m_bCollapsing).WriteShort(m_nCollapseTicks).WriteShort(m_nSinkTicks);
    stream.WriteInt(m_nExcessDamage).WriteShort(m_nSinkDepth);
    if (m_aChildren.Save(stream) == 0)
        return 0;
    stream.WriteByte(static_cast<uint8_t>(m_chLights)).WriteShort(m_nDayAnimTimer).WriteShort(m_nDayAnimCheck);
    stream.WriteByte(hashing ? 0 : m_byOnScreen);
    return stream.IsGood() ? 1 : 0;
}

int CArtefact::Load(CStream& stream)
{
    if (CPassive::Load(stream) == 0)
        return 0;
    delete m_pParticles;
    if (!ReadOwnedParticles(this, m_pMesh, stream, m_pParticles))
        return 0;
    // An emitter whose stream held no particle set gets a fresh one.
    if (m_pParticles == nullptr)
        SetupParticles();
    uint8_t lights = 0;
    stream.ReadInt(m_bCollapsing).ReadShort(m_nCollapseTicks).ReadShort(m_nSinkTicks);
    stream.ReadInt(m_nExcessDamage).ReadShort(m_nSinkDepth);
    if (!stream.IsGood())
        return 0;
    ReleaseChildren();
    if (m_aChildren.Load(stream) == 0)
        stream.SetState(2);
    stream.ReadByte(lights).ReadShort(m_nDayAnimTimer).ReadShort(m_nDayAnimCheck).ReadByte(m_byOnScreen);
    m_chLights = static_cast<int8_t>(lights);
    // The lights are the last children: more than there are children would switch the smoke.
    if (std::abs(static_cast<int32_t>(m_chLights)) > m_aChildren.GetSize())
        m_chLights = 0;
    return stream.IsGood() ? 1 : 0;
}

int32_t CArtefact::CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                             int32_t registerFlag)
{
    const int32_t result = CPassive::CreatePos(cellX, cellY, level, alpha, value, registerFlag);
    if (!IsPlaced())
        return result;
    CreateAttachments();
    if ((TypeInt(FieldPassiveKind, 0) & DayNightStatesBit) != 0)
    {
        m_nDayAnimCheck = FirstAnimCheck;
        const bool day = IsAnimDay(GetDayTimeFraction());
        const auto pause = static_cast<uint32_t>(TypeInt(day ? FieldDayPause : FieldNightPause, 0));
        // A pause of 0 stands for no animation at that time of day. Otherwise the first wait is
        // drawn from 0 to pause - 1, so objects placed together need not start in step.
        if (pause == 0)
            m_nDayAnimTimer = day ? NoDayAnim : NoNightAnim;
        else
            m_nDayAnimTimer = static_cast<int16_t>(static_cast<uint32_t>(GameRand2(day ? 144 : 156)) % pause);
    }
    return result;
}

void CArtefact::CreateAttachments()
{
    m_chLights = 0;
    if (HasAttachments() == 0 || m_pMesh == nullptr)
        return;
    const bool editor = g_nGameState.load() == GameStateEditor;
    auto attach = [&](int32_t typeId, int32_t slot, int32_t traceId, bool shown) -> bool
    {
        // The offset is asked for the quarter the object faces: m_dir.x & 0xC0 is 0, 64, 128 or
        // 192. An unused slot yields no attachment.
        CShort3 offset;
        if (m_pMesh->GetSlotPosQuarter(slot, m_dir.x & 0xC0, offset) == 0 || offset.x == CMeshInfo::UnusedSlot)
            return false;
        auto* smoke = new CSmoke(traceId, m_ptLoc);
        if (!smoke->InitFromType(typeId))
        {
            smoke->Release();
            return false;
        }
        smoke->SetLoop();
        smoke->SetPlayerMask(shown ? (editor ? uint16_t{0xFFFF} : GetPlayerMask()) : uint16_t{0});
        const CShort3 at(static_cast<int16_t>(m_ptLoc.GetUX() + offset.GetUX()),
                         static_cast<int16_t>(m_ptLoc.GetUY() + offset.GetUY()),
                         static_cast<int16_t>(m_ptLoc.GetUZ() + offset.GetUZ()));
        smoke->SetPosition(at, m_dir, PositionEnter);
        smoke->RandomizeFromPos();
        // An attachment that starts hidden is created all the same, stopped and with mask 0, so
        // switching it on later needs no new object.
        if (!shown)
            smoke->Stop();
        // The list takes the creation reference.
        m_aChildren.Add(smoke);
        return true;
    };
    // Smokes are attached before lights, which puts the lights at the end of m_aChildren;
    // PassMaskToChildren and SwitchLights find them by that.
    const int32_t smokeType = TypeInt(FieldSmokeType, -1);
    if (smokeType != -1 && CParamDatabase::Instance().GetRecord(smokeType) != nullptr)
    {
        const bool shown = SmokesActive() != 0;
        for (int32_t slot = FirstSmokeSlot; slot < FirstSmokeSlot + SlotsPerKind; ++slot)
            attach(smokeType, slot, AttachedSmokeTraceId, shown);
    }
    const int32_t lightType = TypeInt(FieldLightType, -1);
    if (lightType == -1 || editor || CParamDatabase::Instance().GetRecord(lightType) == nullptr)
        return;
    const bool night = IsLightsNight(GetDayTimeFraction());
    for (int32_t slot = FirstLightSlot; slot < FirstLightSlot + SlotsPerKind; ++slot)
    {
        // Counts just the slots that really got a light: three give 3 at night and -3 otherwise.
        if (attach(lightType, slot, LightTraceId, night))
            m_chLights = static_cast<int8_t>(m_chLights + (night ? 1 : -1));
    }
}

void CArtefact::ReleaseChildren()
{
    m_aChildren.SetSize(0, -1, 0);
}

void CArtefact::ReleaseHeld(int32_t mode)
{
    // Placed children are unregistered while the list still holds them. The light count falls to 0
    // with the list, or it would point at children that are gone.
    for (int32_t i = 0; i < m_aChildren.GetSize(); ++i)
    {
        auto* child = static_cast<CGeneric*>(m_aChildren[i]);
        if (child != nullptr && child->IsPlaced())
            child->UnregisterNet(0);
    }
    ReleaseChildren();
    m_chLights = 0;
    CPassive::ReleaseHeld(mode);
}

int32_t CArtefact::UnregisterNet(int32_t mode)
{
    return CPassive::UnregisterNet(mode);
}

void CArtefact::PassMaskToChildren()
{
    const uint16_t mask = GetPlayerMask();
    const int32_t count = m_aChildren.GetSize();
    const int32_t lights = std::abs(static_cast<int32_t>(m_chLights));
    const bool smokes = SmokesActive() != 0;
    for (int32_t i = 0; i < count; ++i)
    {
        auto* child = static_cast<CGeneric*>(m_aChildren[i]);
        // With five children and m_chLights at -2, children 3 and 4 are dark lights and keep the
        // mask they have, as do smokes that are not active.
        const bool isLight = i >= count - lights;
        if (child == nullptr || (isLight && m_chLights < 0) || (!isLight && !smokes))
            continue;
        if (CMapObject* object = child->AsMapObject())
            object->SetPlayerMask(mask);
    }
}

void CArtefact::UpdateSeenMasks(int32_t bit)
{
    CPassive::UpdateSeenMasks(bit);
    PassMaskToChildren();
}

void CArtefact::SetPlayerMask(uint16_t mask)
{
    CPassive::SetPlayerMask(mask);
    PassMaskToChildren();
}

int32_t CArtefact::EditorStep()
{
    if (m_pParticles != nullptr && !m_pParticles->IsEndlessRunning() && m_pParticles->GetPendingCount() <= 0)
        SetupParticles();
    return 1;
}

int32_t CArtefact::Step(int32_t)
{
    return StepAnimated();
}

int32_t CArtefact::StepAnimated()
{
    CTimerScope timer(GetWorldTimers().animatedPassive);
    if (m_pParticles != nullptr)
    {
        // While the on-screen counter runs, a finished effect may restart; after that only one
        // whose mesh sets no positive m_emitTicks.
        bool restartTest = false;
        if (m_byOnScreen > 0)
        {
            --m_byOnScreen;
            restartTest = true;
        }
        else
            restartTest = m_pMesh == nullptr || m_pMesh->m_emitTicks <= 0;
        // Presentation only: a finished effect starts again.
        if (restartTest && !m_pParticles->IsEndlessRunning() && m_pParticles->GetPendingCount() <= 0)
            SetupParticles();
    }
    else
    {
        // At least 1, so a mesh without frames stays on frame 0.
        const uint16_t length = m_pMesh != nullptr && m_pMesh->m_frameCounts[0] != 0 ? m_pMesh->m_frameCounts[0] : 1;
        uint16_t frame = static_cast<uint16_t>(GetAnimFrame(0) + 1);
        if (frame >= length)
            frame = 0;
        SetAnimFrame(0, frame);
        if (m_chLights != 0)
            StepLights();
    }
    if ((TypeInt(FieldPassiveKind, 0) & DayNightStatesBit) != 0)
        StepDayAnimation();
    // Comes last because it may unregister the object; its 0 tells the caller to stop.
    if (m_bCollapsing != 0)
        return StepCollapse();
    return 1;
}

// Each branch switches only on a change of state. In the bands an object's remainder 0..10 picks
// its moment: with 4 it goes dark at 75, when 4 < 75 - 70, and is lit at 200. Remainder 10 waits
// for the full day or night branch, at 81 or 206.
void CArtefact::StepLights()
{
    const int32_t t = GetDayTimeFraction();
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const bool lit = m_chLights > 0;
    if (t > LightsDawnEnd && t < LightsDuskStart)
    {
        if (lit)
            SwitchLights(false);
    }
    else if (IsLightsNight(t))
    {
        if (!lit)
            SwitchLights(true);
    }
    else if (t <= LightsDawnEnd)
    {
        // Each cell has its own moment in the band, the same on every peer.
        if (lit && NoiseByteTable[(y + x * (y + 1)) & 0xFF] % SwitchBand < t - LightsNightBelow)
            SwitchLights(false);
    }
    else if (!lit && NoiseByteTable[(x + y * (x + 1)) & 0xFF] % SwitchBand < t - LightsDuskStart)
        SwitchLights(true);
}

void CArtefact::SwitchLights(bool on)
{
    const int32_t lights = std::abs(static_cast<int32_t>(m_chLights));
    const int32_t count = m_aChildren.GetSize();
    // Lights are the tail of the list; the lower bound keeps the index valid should the count
    // exceed the children.
    for (int32_t i = std::max(0, count - lights); i < count; ++i)
    {
        auto* smoke = dynamic_cast<CSmoke*>(static_cast<CRefObject*>(m_aChildren[i]));
        if (smoke == nullptr)
            continue;
        if (on)
        {
            smoke->Resume();
            smoke->SetPlayerMask(GetPlayerMask());
        }
        else
        {
            smoke->Stop();
            smoke->SetPlayerMask(0);
        }
    }
    // The size is kept and the sign alone changes, so the next StepLights sees the new state.
    m_chLights = static_cast<int8_t>(on ? lights : -lights);
}

void CArtefact::StepDayAnimation()
{
    if (m_nDayAnimCheck > 0)
    {
        --m_nDayAnimCheck;
        return;
    }
    // The timer below therefore counts these checks, not ticks: one comes after every g_nGameRate
    // ticks of waiting.
    m_nDayAnimCheck = static_cast<int16_t>(g_nGameRate.load());
    const bool day = IsAnimDay(GetDayTimeFraction());
    const auto dayLength = static_cast<uint32_t>(TypeInt(FieldDayLength, 0));
    const auto dayPause = static_cast<uint32_t>(TypeInt(FieldDayPause, 0));
    const auto nightLength = static_cast<uint32_t>(TypeInt(FieldNightLength, 0));
    const auto nightPause = static_cast<uint32_t>(TypeInt(FieldNightPause, 0));
    auto draw = [](int32_t tag, uint32_t divisor)
    {
        return static_cast<uint32_t>(GameRand2(tag)) % divisor;
    };
    if (m_nDayAnimTimer == 0)
    {
        const uint8_t states = TakeStateFlags();
        if ((states & (DayState | NightState)) != 0)
        {
            // The running flag is cleared by what it is, but the pause is drawn by the hour: a day
            // animation that ends after dusk is followed by a night pause. A pause of 20 gives 10
            // to 29 checks, and lengths are spread the same way.
            ClearStateFlags((states & DayState) != 0 ? DayState : NightState);
            if (day)
                m_nDayAnimTimer = dayPause != 0 ? static_cast<int16_t>(draw(243, dayPause) + dayPause / 2) : NoDayAnim;
            else
                m_nDayAnimTimer =
                    nightPause != 0 ? static_cast<int16_t>(draw(255, nightPause) + nightPause / 2) : NoNightAnim;
            // A pause of 1 gives 0 + 0, and the next animation starts in this same check.
            if (m_nDayAnimTimer != 0)
                return;
        }
        if (day)
        {
            if (dayLength != 0)
            {
                SetStateFlags(DayState);
                m_nDayAnimTimer = static_cast<int16_t>(draw(284, dayLength) + dayLength / 2);
            }
            else
                m_nDayAnimTimer = NoDayAnim;
        }
        else if (nightLength != 0)
        {
            SetStateFlags(NightState);
            m_nDayAnimTimer = static_cast<int16_t>(draw(296, nightLength) + nightLength / 2);
        }
        else
            m_nDayAnimTimer = NoNightAnim;
    }
    else if (m_nDayAnimTimer > 0)
        --m_nDayAnimTimer;
    else if (m_nDayAnimTimer == NoDayAnim)
    {
        // Coming out of the other half of the day, the wait has no fixed part: a pause of 20 gives
        // 0 to 19.
        if (!day)
            m_nDayAnimTimer = nightPause != 0 ? static_cast<int16_t>(draw(317, nightPause)) : NoNightAnim;
    }
    else if (m_nDayAnimTimer == NoNightAnim && day)
        m_nDayAnimTimer = dayPause != 0 ? static_cast<int16_t>(draw(334, dayPause)) : NoDayAnim;
}

int32_t CArtefact::GetMeshTopHeight() const
{
    if (m_pMesh == nullptr)
        return NoTopHeight;
    const int32_t quarter = (m_dir.x >> 6) & 3;
    const uint32_t mask = m_pMesh->m_footprints[quarter] & 0xFFFF;
    int32_t top = NoTopHeight;
    bool any = false;
    for (int32_t cell = 0; cell < 16; ++cell)
    {
        if ((mask & (1u << cell)) == 0)
            continue;
        const int32_t height = m_pMesh->m_cornerHeights[quarter][cell];
        // The first occupied cell replaces the starting value, so heights below -10 are returned
        // as they are.
        top = any ? std::max(top, height) : height;
        any = true;
    }
    return top;
}

int32_t CArtefact::Destroy(int32_t overkill)
{
    const int32_t sequenceType = TypeInt(FieldDeathEffect, -1);
    const CParRecord* sequence = sequenceType != -1 ? CParamDatabase::Instance().GetRecord(sequenceType) : nullptr;
    // Only a death effect of class ExplosionSequence with its collapse flag set leads to the slow
    // way; everything else goes straight to the base.
    if (sequence == nullptr || static_cast<uint32_t>(sequence->GetInt(FieldClassId)) != ClassIds::ExplosionSequence ||
        sequence->GetIntOr(FieldCollapseFlag, 0) == 0)
        return CPassive::Destroy(overkill);
    // A second blow during the collapse changes neither its ticks nor the stored damage.
    if (m_bCollapsing != 0)
        return 1;
    m_flags &= ~FlagActive;
    CreateDeathEffect();
    const int32_t sink = sequence->GetIntOr(FieldSinkTime, 0);
    m_bCollapsing = 1;
    // Delay and sinking are one countdown: delay 40 and sink 20 give 60 ticks, of which the last
    // 20 sink.
    m_nCollapseTicks = static_cast<int16_t>(sequence->GetIntOr(FieldCollapseDelay, 0) + sink);
    m_nSinkTicks = static_cast<int16_t>(sink);
    m_nExcessDamage = overkill;
    m_nSinkDepth = static_cast<int16_t>(GetMeshTopHeight());
    return 1;
}

int32_t CArtefact::StepCollapse()
{
    if (m_nCollapseTicks > 0)
    {
        // The remains appear as the sinking begins, while the object still stands there.
        if (m_nCollapseTicks == m_nSinkTicks)
            CPassive::CreateRemains(m_nExcessDamage);
        if (m_nCollapseTicks <= m_nSinkTicks && m_nSinkTicks > 0)
        {
            CShort3 at = m_ptLoc;
            const int32_t level = static_cast<uint16_t>(at.z) & 0xE000;
            // The level bits are kept aside and the height stops at 0, so sinking cannot borrow
            // from the level. A depth of 100 over 20 ticks takes 5 a tick; the division rounds
            // down.
            const int32_t z = std::max(0, (static_cast<uint16_t>(at.z) & 0x1FFF) - m_nSinkDepth / m_nSinkTicks);
            at.z = static_cast<int16_t>(level | z);
            // A shake: from the middle the object jumps by -16 to 15 on each axis, and the tick
            // after it returns. The jump stays inside the cell, since the fraction runs from 112
            // to 143.
            if ((at.GetUX() & 0x7F) != 0 || (at.GetUY() & 0x7F) != 0)
            {
                at.x = static_cast<int16_t>(CellCentre(at.GetUX()));
                at.y = static_cast<int16_t>(CellCentre(at.GetUY()));
            }
            else
            {
                at.x = static_cast<int16_t>(at.GetUX() + (GameRand1(418) & 31) - 16);
                at.y = static_cast<int16_t>(at.GetUY() + (GameRand1(419) & 31) - 16);
            }
            SetPosition(at, m_dir, PositionLeave | PositionEnter);
        }
        --m_nCollapseTicks;
        return 1;
    }
    // Without a sinking time the ticks never meet it on the way: the remains come as the object goes.
    if (m_nSinkTicks <= 0)
        CPassive::CreateRemains(m_nExcessDamage);
    CShort3 at = m_ptLoc;
    at.x = static_cast<int16_t>(CellCentre(at.GetUX()));
    at.y = static_cast<int16_t>(CellCentre(at.GetUY()));
    SetPosition(at, m_dir, PositionLeave | PositionEnter);
    // Unregistering may drop the last reference, and the members are still needed below, so a
    // reference is held until the final Release.
    AddRef();
    UnregisterNet(0);
    const int32_t remainsType = TypeInt(FieldRemainsType, -1);
    const int32_t x = at.GetCellX();
    const int32_t y = at.GetCellY();
    const int32_t level = at.GetLevel();
    CMapObject* remains = nullptr;
    objectgrid::Walk(x >> 2, y >> 2, (x >> 2) + 1, (y >> 2) + 1, false,
                     [&](CGeneric* object)
                     {
                         // The walk cannot be ended, so the first match is kept. It must have the
                         // remains type and share cell and level with the fallen object.
                         if (remains != nullptr || object == this || !IsA(object->GetClassId(), ClassIds::Passive) ||
                             object->GetTypeId() != remainsType)
                             return;
                         const CShort3& p = object->GetPosition();
                         if (p.GetCellX() == x && p.GetCellY() == y && p.GetLevel() == level)
                             remains = object->AsMapObject();
                     });
    if (remains != nullptr && !IsA(remains->GetClassId(), ClassIds::C4040211))
        remains->SetOccupancy(4, -1, -1, -1, -1);
    m_bCollapsing = 0;
    Release();
    return 0;
}
