/*
 * Runs smoke that comes either from a particle set or from puffs kept in a list, and the burning
 * kind that also damages what stands in its cell. InitFromType settles which form is used, and
 * StepSmoke first follows the attached object, then hands over to StepEmitter or works the puffs
 * itself. Puff smoke passes through fade-in, full and fade-out, driven by one timer for the phase
 * and another for the next puff. Stop can be undone by Resume, while End lets what is left run out
 * before the object removes itself. CSmokeFire wraps the same step, adding a lifetime and its
 * claim on the cell.
 */
#include "objects/effects/CSmoke.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CStream.h"
#include "core/MathTables.h"
#include "core/NetTraceLog.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "graphics/services/CParticleSet.h"
#include "objects/CExpl.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/units/UnitStreams.h"
#include "objects/CellLookups.h"
#include "objects/units/CMoveable.h"
#include "objects/CCommand.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"
#include "world/ObjectGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{

int32_t Tick()
{
    return static_cast<int32_t>(g_nGameTick.load());
}

// Gives the same byte for the same value, so looks and drift derived from it repeat without
// drawing a random number. Only the low 8 bits count: -1 reads entry 255.
uint8_t Noise(int32_t value)
{
    return NoiseByteTable[static_cast<uint32_t>(value) & 0xFFu];
}

int16_t Wrap16(int32_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
}

} // namespace

CSmoke::CSmoke() = default;

// Writes no trace line itself, so that the public constructors of both classes can each write
// their own.
CSmoke::CSmoke(Quiet, int32_t traceTag, const CShort3* position) : m_nTraceTag(traceTag)
{
    if (position != nullptr)
        m_ptLoc = *position;
}

CSmoke::CSmoke(int32_t traceTag, const CShort3& position) : CSmoke(Quiet{}, traceTag, &position)
{
    NetTraceLog6("CSm: %d 0x%x0x%x0x%x %d\n", traceTag, position.GetUX(), position.GetUY(), position.GetUZ(), Tick());
}

CSmoke::CSmoke(int32_t traceTag) : CSmoke(Quiet{}, traceTag, nullptr)
{
    NetTraceLog6("CSm: %d %d\n", traceTag, Tick());
}

CSmoke::~CSmoke()
{
    m_puffs.clear();
    ReleasePuffMeshes();
}

uint32_t CSmoke::GetClassId() const
{
    return ClassIds::Smoke;
}

int32_t CSmoke::TypeValue(int32_t field, int32_t fallback) const
{
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(field, fallback) : fallback;
}

// Clears each pointer after the release, so it can run again without releasing a mesh twice.
void CSmoke::ReleasePuffMeshes()
{
    for (CMeshInfo*& mesh : m_apPuffMesh)
    {
        if (mesh != nullptr)
            MeshRelease(mesh);
        mesh = nullptr;
    }
}

// Lets go of the old meshes first, since a second set-up or a load would otherwise keep their
// references. A missing or empty name falls back to the default mesh.
void CSmoke::LoadPuffMeshes()
{
    ReleasePuffMeshes();
    const CParRecord* record = m_pTypeRecord;
    for (int32_t i = 0; i < PuffMeshes; ++i)
    {
        const char* name = record != nullptr ? record->GetText(FieldPuffMesh + i) : nullptr;
        if (name == nullptr || name[0] == '\0')
            name = DefaultPuffMesh;
        m_apPuffMesh[i] = MeshGet(name, -1);
    }
}

int32_t CSmoke::InitFromType(int32_t typeId)
{
    if (C411::InitFromType(typeId) == 0)
        return 0;
    m_nSmokeFlags = 0;
    m_nRandomByte = 0;
    m_puffs.clear();
    // With a particle set the puff machinery is idle: the phase only tells running from ending,
    // and a variant period of 0 switches the variant off.
    if (m_pParticleSet != nullptr)
    {
        m_nPhase = PhaseFull;
        m_nPhaseTicks = 0;
        m_nEmitTicks = 0;
        m_nVariantPeriod = 0;
        ReleasePuffMeshes();
        return 1;
    }
    m_nPhase = PhaseFadeIn;
    m_nPhaseTicks = TypeValue(FieldFadeIn, 0);
    m_nEmitTicks = 0;
    const int32_t period = TypeValue(FieldVariantPeriod, 0);
    // A period of 0 in the record becomes 2, because 0 is kept for smoke that has no variants.
    m_nVariantPeriod = period == 0 ? 2 : period;
    LoadPuffMeshes();
    return 1;
}

int32_t CSmoke::CreatePos(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}

uint32_t CSmoke::Unlink()
{
    m_pFollowed.Clear();
    return C411::Unlink();
}

void CSmoke::UpdateSeenMasks(int32_t bit)
{
    C411::UpdateSeenMasks(bit);
    CGeneric* followed = m_pFollowed.Get();
    // The base has just worked out a mask of its own; with this flag the followed object's mask
    // replaces it, so the smoke is seen exactly when that object is.
    if ((m_nSmokeFlags & FlagFollowVisibility) != 0 && followed != nullptr)
        SetPlayerMask(followed->GetPlayerMask());
}

void CSmoke::PickVariant()
{
    RandomizeFromPos();
}

// Draws variant and random byte from the place alone, so smoke at the same spot looks the same
// again. With x = 784 and y = 519, a1 is 1 + 2 = 3 and b1 is 5 + 3 = 8, so the variant comes from
// noise entry 3 + 8 * 4 = 35. The position has to be set beforehand.
void CSmoke::RandomizeFromPos()
{
    if (m_pParticleSet != nullptr)
        return;
    const int32_t x = m_ptLoc.GetUX();
    const int32_t y = m_ptLoc.GetUY();
    const int32_t a1 = (y & 0xFF) / 7 + y / 256;
    const int32_t b1 = (x & 0xFF) / 3 + x / 256;
    if (m_nVariantPeriod != 0)
        m_bVariant = static_cast<uint8_t>(Noise(a1 + b1 * (a1 + 1)) % m_nVariantPeriod);
    // The same sum with x and y exchanged, so that the random byte does not simply repeat the
    // variant's noise.
    const int32_t a2 = (x & 0xFF) / 7 + x / 256;
    const int32_t b2 = (y & 0xFF) / 3 + y / 256;
    m_nRandomByte = Noise(b2 + a2 * (b2 + 1));
}

// The follow flags must be set before this call: the last position and the offset are recorded
// only for flags that are on at this moment.
void CSmoke::Follow(CGeneric* object)
{
    m_pFollowed = object;
    if (object == nullptr)
        return;
    const CShort3& at = object->GetPosition();
    if ((m_nSmokeFlags & FlagFollowPosition) != 0)
        m_ptFollowedLast = at;
    if ((m_nSmokeFlags & FlagFollowFacing) != 0)
    {
        // Taking the differences in 16 bits keeps them short where coordinates pass from 65535 to
        // 0.
        const int32_t dx = std::abs(static_cast<int32_t>(Wrap16(m_ptLoc.x - at.x)));
        const int32_t dy = std::abs(static_cast<int32_t>(Wrap16(m_ptLoc.y - at.y)));
        const int32_t angle = DirectionAngle(Wrap16(m_ptLoc.x - at.x), Wrap16(m_ptLoc.y - at.y));
        // The angle is stored relative to the object's facing, so the smoke swings round with the
        // object when it turns.
        m_nFollowAngle = static_cast<uint8_t>(angle - object->GetDirection().x);
        // Estimates the distance without a square root: 300 by 400 gives 400 + 150 = 550, where
        // the true length is 500.
        m_wFollowDistance = static_cast<uint16_t>(std::max(dx, dy) + std::min(dx, dy) / 2);
        m_wFollowHeight = Wrap16(m_ptLoc.z - at.z);
    }
}

// Moves the smoke and leaves a puff when it has come far enough from the last one. A non-zero
// quiet suppresses the puff, and smoke made of particles has none to leave.
void CSmoke::MoveTo(const CShort3& position, int32_t quiet)
{
    SetPosition(position, m_dir, PositionEnter | PositionLeave);
    if (quiet != 0 || m_pParticleSet != nullptr)
        return;
    int32_t d[3] = {std::abs(static_cast<int32_t>(Wrap16(position.x - m_ptLastEmit.x))),
                    std::abs(static_cast<int32_t>(Wrap16(position.y - m_ptLastEmit.y))),
                    std::abs(static_cast<int32_t>(Wrap16(position.z - m_ptLastEmit.z)))};
    // Sorting lets the largest difference count in full, the middle one by half and the smallest
    // by a quarter: 40, 100 and 20 give 100 + 20 + 5 = 125. The distance is taken from the last
    // puff, not the last move, so short moves add up.
    std::sort(d, d + 3);
    if (d[2] + d[1] / 2 + d[0] / 4 > TypeValue(FieldEmitDistance, 0))
        EmitPuff();
}

// Smoke still fading in stops at once, while full or fading smoke gets a whole fade-out first. The
// stopping flag then makes StepSmoke settle in the stopped phase instead of the ended one, so
// Resume can start it again.
void CSmoke::Stop()
{
    if (m_pParticleSet != nullptr)
        m_pParticleSet->Stop();
    else if (m_nPhase == PhaseFadeIn)
        m_nPhase = PhaseStopped;
    else if (m_nPhase == PhaseFull || m_nPhase == PhaseFadeOut)
    {
        // An ended or stopped smoke stays as it is: it must not come back to keep its cell for ever.
        m_nPhase = PhaseFadeOut;
        m_nPhaseTicks = TypeValue(FieldFadeOut, 0);
    }
    m_nSmokeFlags |= FlagStopping;
}

void CSmoke::Resume()
{
    m_nSmokeFlags &= static_cast<uint8_t>(~FlagStopping);
    if (m_pParticleSet != nullptr)
    {
        // A stopped set is not restarted; a fresh one is made from the main mesh.
        SetParticleSet(ParticlesSetup(this, GetMainMesh()));
        return;
    }
    m_nPhase = PhaseFadeIn;
    m_nPhaseTicks = TypeValue(FieldFadeIn, 0);
    // The first puff waits for the period plus half the fade-in: a period of 6 and a fade-in of 20
    // give 16 ticks.
    m_nEmitTicks = TypeValue(FieldEmitPeriod, 0) + m_nPhaseTicks / 2;
}

// Ends the smoke for good but does not remove it. Particles are left to die and puffs to run out,
// and the next steps remove the object when nothing remains. The tag only goes into the trace.
void CSmoke::End(int32_t tag)
{
    if (m_pParticleSet != nullptr)
    {
        m_nPhase = PhaseFadeOut;
        m_pParticleSet->Stop();
    }
    else
    {
        // Dropping the loop and stopping flags keeps the smoke from being taken for one that
        // starts again or waits for Resume.
        m_nPhase = PhaseEnded;
        m_nSmokeFlags &= static_cast<uint8_t>(~(FlagLoop | FlagStopping));
        m_nPhaseTicks = EndedTicks;
        m_nEmitTicks = EndedTicks;
    }
    NetTraceLog6("EndSm: l=%d, t=%d\n", tag, Tick());
}

// Has an effect only on looping smoke whose particle set is endless and still running; in other
// cases the flag stays as it was.
void CSmoke::ArmEmitterWait()
{
    if ((m_nSmokeFlags & FlagLoop) != 0 && m_pParticleSet != nullptr && m_pParticleSet->IsEndlessRunning())
    {
        m_nEmitterWait = 0;
        m_nSmokeFlags |= FlagEmitterWait;
    }
}

void CSmoke::EmitPuff()
{
    m_nPuffMesh = (m_nPuffMesh + 1) % PuffMeshes;
    Puff puff;
    puff.position = m_ptLoc;
    puff.facing = (m_nSmokeFlags & FlagFollowFacing) != 0 ? m_dir.x : 0;
    puff.meshIndex = static_cast<uint8_t>(m_nPuffMesh);
    // The mesh number also picks the life field, so a puff lasts as long as the type gives for its
    // own mesh.
    puff.life = static_cast<uint16_t>(TypeValue(FieldPuffLife + m_nPuffMesh, 0));
    puff.initialLife = puff.life;
    // New puffs go to the back, which keeps the list oldest first; Save and Load depend on that
    // order.
    m_puffs.push_back(puff);
    m_ptLastEmit = m_ptLoc;
}

// Starts the next smoke of a chain at this one's place, with the same direction and player mask. A
// type that is missing or not of the smoke class ends the chain.
void CSmoke::MakeFollowUp()
{
    const int32_t type = TypeValue(FieldFollowUp, -1);
    const CParRecord* record = type != -1 ? GetParamRecord(type) : nullptr;
    if (record == nullptr || !IsA(static_cast<uint32_t>(record->GetInt(FieldClassId)), ClassIds::Smoke))
        return;
    auto* next = new CSmoke(FollowUpTag, m_ptLoc);
    if (next == nullptr)
        return;
    if (next->InitFromType(type) != 0)
    {
        next->SetPlayerMask(GetPlayerMask());
        next->SetPosition(m_ptLoc, m_dir, PositionEnter);
        next->RandomizeFromPos();
    }
    next->Release();
}

// StepSmoke calls this at the end of a fade-in, so looping smoke sets off an explosion in every
// round.
void CSmoke::MakeExplosion()
{
    const int32_t wanted = TypeValue(FieldExplosion, -1);
    if (wanted == -1 || GetParamRecord(wanted) == nullptr)
        return;
    int32_t type = wanted;
    if (!PickExplosionType(wanted, m_ptLoc, type))
        return;
    if (CExpl* explosion = CExpl::MakeOfType(type, ExplosionTag, m_ptLoc, m_dir, GetPlayerMask()))
        explosion->Release();
}

// Answers 0 once the smoke has been removed and 1 otherwise. The set is stepped on full ticks
// only; on other ticks nothing can finish.
int32_t CSmoke::StepEmitter()
{
    const bool full = g_bFullTick != 0;
    // Stopped smoke keeps its object even after the last particle has died, because Resume may
    // need it.
    if ((m_nSmokeFlags & FlagStopping) != 0)
    {
        if (full)
            m_pParticleSet->Step();
        return 1;
    }
    // End has been called: the object goes as soon as the set reports that nothing is running,
    // without follow-up smoke.
    if (m_nPhase == PhaseFadeOut)
    {
        if (!full || m_pParticleSet->Step() != 0)
            return 1;
        UnregisterNet(0);
        return 0;
    }
    // With the wait armed, the counter runs down first, on full ticks or not; after that the set
    // is left alone while particles are still pending.
    if ((m_nSmokeFlags & FlagEmitterWait) != 0)
    {
        if (m_nEmitterWait != 0)
        {
            --m_nEmitterWait;
            return 1;
        }
        if (m_pParticleSet->GetPendingCount() > 0)
            return 1;
    }
    if (!full || m_pParticleSet->Step() != 0)
        return 1;
    // A loop replaces the finished set with a new one. Without it the follow-up is made before the
    // removal, while position and mask still hold.
    if ((m_nSmokeFlags & FlagLoop) != 0)
    {
        SetParticleSet(ParticlesSetup(this, GetMainMesh()));
        return 1;
    }
    MakeFollowUp();
    UnregisterNet(0);
    return 0;
}

// Follows the object first, so that puffs given off in this tick start from the new place. Answers
// 0 when the smoke has been removed.
int32_t CSmoke::StepSmoke()
{
    if (CGeneric* followed = m_pFollowed.Get())
    {
        if (followed->IsActive() && followed->IsPlaced())
        {
            const CShort3 at = followed->GetPosition();
            const uint8_t facing = followed->GetDirection().x;
            const bool withFacing = (m_nSmokeFlags & FlagFollowFacing) != 0;
            if ((m_nSmokeFlags & FlagFollowPosition) != 0 &&
                (!(at == m_ptFollowedLast) || (withFacing && facing != m_dir.x)))
            {
                if (withFacing)
                {
                    // Rebuilds the place from the recorded offset: with a follow angle of 64 and
                    // the object facing 32, the smoke lies in direction 96 at the stored distance
                    // and height.
                    const uint8_t a = static_cast<uint8_t>(facing + m_nFollowAngle);
                    const double d = m_wFollowDistance;
                    CShort3 to(Wrap16(at.x + std::lround(d * SinTable[a])), Wrap16(at.y - std::lround(d * CosTable[a])),
                               Wrap16(at.z + m_wFollowHeight));
                    SetPosition(to, CByte3(facing, m_dir.y, m_dir.z), PositionEnter | PositionLeave);
                }
                else
                {
                    // Without facing, the smoke is shifted by as much as the object has moved
                    // since the last time, so the offset between them stays as it was.
                    CShort3 to(Wrap16(m_ptLoc.x + at.x - m_ptFollowedLast.x),
                               Wrap16(m_ptLoc.y + at.y - m_ptFollowedLast.y),
                               Wrap16(m_ptLoc.z + at.z - m_ptFollowedLast.z));
                    SetPosition(to, m_dir, PositionEnter | PositionLeave);
                }
                m_ptFollowedLast = at;
            }
        }
        else
        {
            // The object is no longer active or placed: the smoke lets go of it and runs out where
            // it is.
            m_pFollowed.Clear();
            End(FollowedGoneTag);
        }
    }

    if (m_pParticleSet != nullptr)
        return StepEmitter();

    if (m_nVariantPeriod != 0)
    {
        const int32_t counter = m_bVariant - 1;
        // Counts down and starts again at the period: with 3 the variant runs 3, 2, 1, 3.
        m_bVariant = static_cast<uint8_t>(counter < 1 ? m_nVariantPeriod : counter);
    }
    // The stopped phase freezes both timers, so the smoke stays as it is until Resume or End
    // changes the phase.
    if (m_nPhase != PhaseStopped && --m_nPhaseTicks < 1)
    {
        switch (m_nPhase)
        {
        case PhaseFadeIn:
            m_nPhase = PhaseFull;
            m_nPhaseTicks = TypeValue(FieldFull, 0);
            MakeExplosion();
            break;
        case PhaseFull:
            m_nPhase = PhaseFadeOut;
            m_nPhaseTicks = TypeValue(FieldFadeOut, 0);
            break;
        case PhaseFadeOut:
            // Three ways out of a fade-out, tested in this order: a requested stop outranks the
            // loop, and only smoke with neither makes its follow-up and ends. The follow-up
            // therefore starts while the last puffs may still be in the air.
            if ((m_nSmokeFlags & FlagStopping) != 0)
            {
                m_nPhase = PhaseStopped;
                m_nEmitTicks = std::max(m_nEmitTicks, 2);
            }
            else if ((m_nSmokeFlags & FlagLoop) != 0)
            {
                m_nPhase = PhaseFadeIn;
                m_nPhaseTicks = TypeValue(FieldFadeIn, 0);
            }
            else
            {
                MakeFollowUp();
                m_nPhase = PhaseEnded;
                m_nPhaseTicks = EndedTicks;
                m_nEmitTicks = EndedTicks;
            }
            break;
        default:
            m_nPhaseTicks = EndedTicks;
            break;
        }
    }
    if (m_nPhase != PhaseStopped && --m_nEmitTicks < 1)
    {
        EmitPuff();
        const int32_t period = TypeValue(FieldEmitPeriod, 0);
        switch (m_nPhase)
        {
        case PhaseFadeIn:
            // Puffs come more often as the fade-in goes on: with a period of 4, the next follows
            // after 14 ticks when 20 are left and after 7 when 6 are left.
            m_nEmitTicks = period + m_nPhaseTicks / 2;
            break;
        case PhaseFull:
            m_nEmitTicks = period;
            break;
        case PhaseFadeOut:
            // The reverse of the fade-in: halfway through a fade-out of 20, a period of 4 becomes
            // 4 + 5 = 9.
            m_nEmitTicks = period + (TypeValue(FieldFadeOut, 0) - m_nPhaseTicks) / 2;
            break;
        default:
            m_nEmitTicks = INT_MAX;
            break;
        }
    }

    // A puff of life 0 goes with this tick's decrease as one of life 1 does.
    std::erase_if(m_puffs, [](Puff& puff) { return puff.life <= 1 ? true : (--puff.life, false); });
    // Ageing has come first, so only the puffs that remain are moved. Without a world there is no
    // wind, just the jitter and the rise.
    if ((m_nSmokeFlags & FlagNoDrift) == 0 && !m_puffs.empty())
    {
        CW* world = CGame::GetCurrentWorld();
        const int32_t wx = world != nullptr ? world->m_vWind.ix : 0;
        const int32_t wy = world != nullptr ? world->m_vWind.iy : 0;
        const int32_t rise = TypeValue(FieldRise, 0);
        for (Puff& puff : m_puffs)
        {
            // Both old coordinates are read before either changes, as each jitter depends on the
            // other axis. The masked noise is 0 or 4, so it shifts the puff by 2 one way or the
            // other, on top of the wind.
            const int32_t oldX = puff.position.GetUX();
            const int32_t oldY = puff.position.GetUY();
            puff.position.x = Wrap16(oldX + (Noise(oldY) & 4) + wx - 2);
            puff.position.y = Wrap16(oldY + (Noise(oldX) & 4) + wy - 2);
            puff.position.z = Wrap16(puff.position.z + rise);
        }
    }

    // Ended smoke stays until its last puff has gone; only then is it removed.
    if (m_puffs.empty() && m_nPhase == PhaseEnded)
    {
        NetTraceLog6("CSmoke::Step: last: pos=(0x%x, 0x%x, 0x%x), tick=%d\n", m_ptLoc.GetUX(), m_ptLoc.GetUY(),
                     m_ptLoc.GetUZ(), Tick());
        UnregisterNet(0);
        return 0;
    }
    return 1;
}

int32_t CSmoke::Step(int32_t)
{
    // The removal may let go of the last reference: the smoke holds itself through its step.
    AddRef();
    const int32_t answer = StepSmoke();
    Release();
    return answer;
}

// Only smoke with a particle set is stepped here. If the followed object is gone, the smoke is
// removed at once instead of running out as it does in StepSmoke.
int32_t CSmoke::StepInEditor()
{
    if (m_pParticleSet == nullptr)
        return 0;
    // Holds a reference through the step, since the removal may let go of the last one.
    AddRef();
    CGeneric* followed = m_pFollowed.Get();
    int32_t answer = 0;
    if (followed != nullptr && !(followed->IsActive() && followed->IsPlaced()))
    {
        m_pFollowed.Clear();
        UnregisterNet(0);
    }
    else
        answer = StepEmitter();
    Release();
    return answer;
}

int CSmoke::Save(CStream& stream)
{
    if (C411::Save(stream) == 0)
        return 0;
    stream.WriteInt(m_puffs.empty() ? 0 : 1);
    // Writes the puffs newest first, with a flag after each that tells whether another follows.
    // Two puffs give 1, newer, 1, older, 0; an empty list is a single 0.
    for (auto it = m_puffs.rbegin(); it != m_puffs.rend(); ++it)
    {
        it->position.Save(stream);
        stream.WriteByte(it->facing).WriteByte(it->meshIndex);
        stream.WriteUShort(it->life).WriteUShort(it->initialLife);
        stream.WriteInt(it + 1 != m_puffs.rend() ? 1 : 0);
    }
    stream.WriteByte(m_nSmokeFlags).WriteByte(m_nRandomByte);
    stream.WriteInt(m_nPhase).WriteInt(m_nPhaseTicks).WriteInt(m_nEmitTicks);
    m_ptLastEmit.Save(stream);
    units::WriteRef(stream, m_pFollowed.Get());
    stream.WriteInt(m_nPuffMesh);
    m_ptFollowedLast.Save(stream);
    stream.WriteByte(m_nFollowAngle);
    stream.WriteUShort(m_wFollowDistance).WriteShort(m_wFollowHeight);
    stream.WriteByte(m_nEmitterWait);
    stream.WriteUShort(m_wDrawKey);
    m_ptDrawOffset.Save(stream);
    return stream.IsGood() ? 1 : 0;
}

int CSmoke::Load(CStream& stream)
{
    m_puffs.clear();
    m_pFollowed.Clear();
    ReleasePuffMeshes();
    if (C411::Load(stream) == 0)
        return 0;
    // Which form the smoke has is known only after the base has loaded. The puff meshes and the
    // variant period are not read from the stream here but taken from the type again.
    if (m_pParticleSet == nullptr)
    {
        LoadPuffMeshes();
        const int32_t period = TypeValue(FieldVariantPeriod, 0);
        m_nVariantPeriod = period == 0 ? 2 : period;
    }
    else
        m_nVariantPeriod = 0;
    // Marks the stream as failed as well as answering 0, so that a caller who checks only the
    // stream notices too.
    const auto refuse = [&stream]()
    {
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    };
    int32_t more = 0;
    stream.ReadInt(more);
    std::vector<Puff> newestFirst;
    while (more != 0 && stream.IsGood())
    {
        // The chain of puffs has no count in front, so the bytes left are checked before each one.
        if (stream.GetReadableBound() < PuffBytes)
            return refuse();
        Puff puff;
        if (puff.position.Load(stream) == 0)
            return refuse();
        stream.ReadByte(puff.facing).ReadByte(puff.meshIndex);
        stream.ReadUShort(puff.life).ReadUShort(puff.initialLife);
        stream.ReadInt(more);
        // The number indexes the mesh array, so one out of range is refused here.
        if (puff.meshIndex >= PuffMeshes)
            return refuse();
        newestFirst.push_back(puff);
    }
    // Turns the list back to oldest first.
    m_puffs.assign(newestFirst.rbegin(), newestFirst.rend());
    stream.ReadByte(m_nSmokeFlags).ReadByte(m_nRandomByte);
    stream.ReadInt(m_nPhase).ReadInt(m_nPhaseTicks).ReadInt(m_nEmitTicks);
    if (m_ptLastEmit.Load(stream) == 0)
        return refuse();
    units::ReadRef(stream, m_pFollowed);
    stream.ReadInt(m_nPuffMesh);
    // A negative number would stay negative through the remainder in EmitPuff and index in front
    // of the arrays.
    if (m_nPuffMesh < 0 || m_nPuffMesh >= PuffMeshes)
        return refuse();
    if (m_ptFollowedLast.Load(stream) == 0)
        return refuse();
    stream.ReadByte(m_nFollowAngle);
    stream.ReadUShort(m_wFollowDistance).ReadShort(m_wFollowHeight);
    stream.ReadByte(m_nEmitterWait);
    stream.ReadUShort(m_wDrawKey);
    if (m_ptDrawOffset.Load(stream) == 0)
        return refuse();
    return stream.IsGood() ? 1 : 0;
}

CSmokeFire::CSmokeFire(int32_t traceTag, const CShort3& position) : CSmoke(Quiet{}, traceTag, &position)
{
    NetTraceLog6("CSmFr: %d 0x%x0x%x0x%x %d\n", traceTag, position.GetUX(), position.GetUY(), position.GetUZ(),
                 Tick());
}

CSmokeFire::CSmokeFire(int32_t traceTag) : CSmoke(Quiet{}, traceTag, nullptr)
{
    NetTraceLog6("CSmFr: %d %d\n", traceTag, Tick());
}

uint32_t CSmokeFire::GetClassId() const
{
    return ClassIds::SmokeFire;
}

int32_t CSmokeFire::InitFromType(int32_t typeId)
{
    if (CSmoke::InitFromType(typeId) == 0)
        return 0;
    // The damage is copied into the object and saved with it, so a loaded fire keeps the values it
    // had, not those of its type.
    for (int32_t i = 0; i < DamageKinds; ++i)
        m_anDamage[i] = TypeValue(FieldDamage + i, 0);
    m_nLifeTicks = TypeValue(FieldLife, 0);
    return 1;
}

int CSmokeFire::Save(CStream& stream)
{
    if (CSmoke::Save(stream) == 0)
        return 0;
    stream.WriteInt(m_bHoldsCell).WriteInt(m_nDamageTicks).WriteInt(m_nLifeTicks);
    for (const int32_t value : m_anDamage)
        stream.WriteInt(value);
    return stream.IsGood() ? 1 : 0;
}

int CSmokeFire::Load(CStream& stream)
{
    if (CSmoke::Load(stream) == 0)
        return 0;
    stream.ReadInt(m_bHoldsCell).ReadInt(m_nDamageTicks).ReadInt(m_nLifeTicks);
    for (int32_t& value : m_anDamage)
        stream.ReadInt(value);
    // Reduces the stored value to 0 or 1, whatever number the stream held.
    m_bHoldsCell = m_bHoldsCell != 0 ? 1 : 0;
    return stream.IsGood() ? 1 : 0;
}

// A level beyond the layers reads as 0, the code Burn takes for free.
uint32_t CSmokeFire::GetCellCode() const
{
    const int32_t level = m_ptLoc.GetLevel();
    if (level >= CCellLayers::Levels)
        return 0;
    return CellOccupancy(CellLayers().cellWord[CellIndex(m_ptLoc.GetCellX(), m_ptLoc.GetCellY())], level);
}

void CSmokeFire::SetCellCode(uint32_t code) const
{
    const int32_t level = m_ptLoc.GetLevel();
    if (level >= CCellLayers::Levels)
        return;
    uint32_t& word = CellLayers().cellWord[CellIndex(m_ptLoc.GetCellX(), m_ptLoc.GetCellY())];
    word = WithCellOccupancy(word, level, code);
}

// Frees the cell only if this fire holds it, so that another object's code is left alone. It comes
// before the base removal, while the position still names the cell.
int32_t CSmokeFire::UnregisterNet(int32_t mode)
{
    if (m_bHoldsCell != 0)
    {
        SetCellCode(0);
        m_bHoldsCell = 0;
    }
    return CSmoke::UnregisterNet(mode);
}

int32_t CSmokeFire::SetPosition(const CShort3& position, const CByte3& direction, int32_t flags)
{
    // Without the enter flag there is no cell to settle in, so the position goes to the base
    // unchanged.
    if ((flags & PositionEnter) == 0)
        return CSmoke::SetPosition(position, direction, flags & (PositionEnter | PositionLeave));
    CShort3 at = position;
    const int32_t cellX = at.GetCellX();
    const int32_t cellY = at.GetCellY();
    if ((m_nSmokeFlags & FlagExactPosition) == 0)
    {
        at.x = static_cast<int16_t>(CellCentre(cellX));
        at.y = static_cast<int16_t>(CellCentre(cellY));
    }
    static constexpr int32_t Ranges[4] = {0, 16, 32, 64};
    // Bits 8 and 9 of the flags choose the spread around the spot: 0x200 picks 32.
    const int32_t range = Ranges[(flags >> 8) & 3];
    if (range != 0)
    {
        const int32_t m = cellX + cellY * (cellX + 1);
        // Noise from 0 to 255 is spread over the range on both sides: with 32, a byte of 0 gives
        // -32 and 255 gives +32. It depends on the cell alone, so the same cell gives the same
        // shift.
        const int32_t x = at.GetUX() + (2 * range * Noise(m)) / 255 - range;
        at.x = Wrap16(x);
        // Mixes in the x that has just been shifted, so y must be worked out after it.
        const int32_t pick = static_cast<int32_t>(
            (static_cast<uint32_t>(at.GetUX() & 0xFF) * static_cast<uint32_t>(m + 1) +
             static_cast<uint32_t>(cellX * cellY + cellY + cellX)) %
            255u);
        at.y = Wrap16(at.GetUY() + (2 * range * Noise(pick)) / 255 - range);
    }
    // The ground can differ within the cell, so the height is taken only after the sideways
    // shifts.
    SnapToGround(at);
    if (at.GetLevel() == 0)
    {
        // On level 0 a fire whose ground lies below the water surface is lifted on to it.
        const int32_t water = CellLayers().water[CellIndex(at.GetCellX(), at.GetCellY())] & 0x1FFF;
        if (at.GetHeight() < water)
            at.z = static_cast<int16_t>(water);
    }
    NetTraceLog6("CSmFrSetPos: 0x%x0x%x0x%x %d\n", at.GetUX(), at.GetUY(), at.GetUZ(), Tick());
    // One burning smoke to a cell and level: the older ones end.
    const int32_t bucketX = objectgrid::BucketOf(at.GetUX());
    const int32_t bucketY = objectgrid::BucketOf(at.GetUY());
    objectgrid::Walk(bucketX, bucketY, bucketX + 1, bucketY + 1, false, [&](CGeneric* object) {
        // The class test comes first because the cast below relies on it. The fire itself is
        // skipped, or it would end itself when placed again in the same cell.
        if (object == this || !IsA(object->GetClassId(), ClassIds::SmokeFire) || !object->IsPlaced())
            return;
        const CShort3& other = object->GetPosition();
        if (other.GetCellX() == at.GetCellX() && other.GetCellY() == at.GetCellY() &&
            other.GetLevel() == at.GetLevel())
            static_cast<CSmokeFire*>(object)->End(ReplacedTag);
    });
    // The spread bits mean something only here and are not passed on.
    return CSmoke::SetPosition(at, direction, flags & (PositionEnter | PositionLeave));
}

// Looks for a free cell at the place itself and then in square rings around it, so a nearer ring
// wins. When nothing is found it answers false and leaves the outputs untouched.
bool CSmokeFire::FindEscapeCell(int32_t x, int32_t y, int32_t level, int32_t& outX, int32_t& outY)
{
    const CCellLayers& layers = CellLayers();
    const auto isFree = [&](int32_t cx, int32_t cy)
    {
        // Has to come first: the index is valid only for a cell inside the map, and the shift by
        // level only for a level that exists.
        if (!IsCellInside(cx, cy) || level >= CCellLayers::Levels)
            return false;
        const int32_t index = CellIndex(cx, cy);
        const uint32_t word = layers.cellWord[index];
        if (CellOccupancy(word, level) != 0)
            return false;
        // On level 0 the type of cell and a flag decide whether it can be entered; on the other
        // levels the cell must have that level at all.
        if (level == 0)
            return (word & CCellLayers::CellTypeMask) <= 7 && (layers.flags[index] & 0x8) == 0;
        return (word & (1u << (CCellLayers::LevelPresentShift + level))) != 0;
    };
    const auto take = [&](int32_t cx, int32_t cy)
    {
        if (!isFree(cx, cy))
            return false;
        outX = cx;
        outY = cy;
        return true;
    };
    if (take(x, y))
        return true;
    for (int32_t d = 1; d <= EscapeRings; ++d)
    {
        for (int32_t cx = x - d; cx <= x + d; ++cx)
        {
            if (take(cx, y - d))
                return true;
        }
        // The side columns leave out the corners, which the top and bottom rows cover, so the
        // first ring tests eight cells, each once.
        for (int32_t cy = y - d + 1; cy <= y + d - 1; ++cy)
        {
            if (take(x - d, cy) || take(x + d, cy))
                return true;
        }
        for (int32_t cx = x - d; cx <= x + d; ++cx)
        {
            if (take(cx, y + d))
                return true;
        }
    }
    return false;
}

// Claims the cell with code 3 when it is free. While something else occupies it, the fire damages
// the occupant at intervals instead and sends a standing unit away.
void CSmokeFire::Burn()
{
    const uint32_t code = GetCellCode();
    if (m_bHoldsCell != 0)
    {
        // Another code means that something else has taken the cell over. Giving up the claim
        // keeps UnregisterNet from clearing that entry.
        if (code != 3)
            m_bHoldsCell = 0;
        return;
    }
    if (code == 0)
    {
        SetCellCode(3);
        m_bHoldsCell = 1;
        return;
    }
    if (--m_nDamageTicks >= 1)
        return;
    m_nDamageTicks = TypeValue(FieldDamagePeriod, 0);
    const int32_t cellX = m_ptLoc.GetCellX();
    const int32_t cellY = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    CRefPtr<CMapObject> victim;
    if (GetObjectInCellFiltered(cellX, cellY, level, victim, this) == 0 || victim.Get() == nullptr)
        return;
    victim->HitAt(nullptr, victim->GetPosition(), -1, m_anDamage, 0);
    // The hit may have finished the victim, so only one that is still active is asked for its
    // unit. The reference held in victim keeps the object valid up to here.
    CMoveable* unit = victim->IsActive() ? victim->AsMoveable() : nullptr;
    // A unit already on the move is not given a new order.
    if (unit == nullptr || unit->IsStandingStill() == 0)
        return;
    int32_t escapeX = 0;
    int32_t escapeY = 0;
    if (!FindEscapeCell(cellX, cellY, level, escapeX, escapeY))
        return;
    auto* command = new CCommand(CommandEscape);
    command->m_pos1 = CByte3(static_cast<uint8_t>(escapeX), static_cast<uint8_t>(escapeY), static_cast<uint8_t>(level));
    unit->SetCommand(command);
    command->Release();
}

int32_t CSmokeFire::Step(int32_t)
{
    AddRef();
    // After an answer of 0 the fire has been removed and its cell released, so it must not burn
    // again.
    const int32_t answer = StepSmoke();
    if (answer != 0)
    {
        // The test comes before the decrease: a life of 3 ends the fire on its fourth step. The
        // counter then goes below 0, so End is not called from here again.
        if (m_nLifeTicks-- == 0)
            End(LifeEndTag);
        // Burning goes on after End, until the last of the smoke has gone and the object is
        // removed.
        Burn();
    }
    Release();
    return answer;
}
