/*
 * Starts looping sounds for game objects, then moves, pans, fades and removes them step by step. A
 * request enters through SoundPlayLooped, which may refill or retarget a running loop, drop the
 * request, or take a voice from a less important loop before MakeLooped appends a new sound to the
 * shared list. UpdateLoopedSounds later walks that list and decides from source, owner signal and
 * buffer status what stays. Its changes gather in one batch, which is applied before a sound
 * leaves the list. Each loop holds counted references to its source and owner.
 */
#include "sound/SoundLooped.h"

#include "app/state/GameFlowValues.h"
#include "core/CTimerTable.h"
#include "core/MathTables.h"
#include "objects/CGeneric.h"
#include "platform/audio/SoundBatch.h"
#include "platform/audio/SoundBuffer.h"
#include "sound/CWave.h"
#include "sound/DXSound.h"
#include "sound/SoundPlay.h"
#include "sound/SoundSettings.h"
#include "sound/SoundTimers.h"
#include "sound/WAVESound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{

constexpr int32_t TunnelHeight = 2048;
// The count is raised before it is compared, so three running loops of a variant still admit a
// fourth; with four running, the next request is dropped.
constexpr int32_t SameVariantLimit = 3;
constexpr int32_t StartSpread = 22050;
constexpr int32_t SoftwareVoiceLimit = 16;
constexpr int32_t VoiceTakingHardwareBuffers = 24;
// Margins (bytes) around the middle of a double buffer before its other half is refilled.
constexpr uint32_t RefillBeforeHalf = 2048;
constexpr uint32_t RefillAfterHalf = 1024;
// A fading loop is removed once its computed volume is at or below this, so it does not linger
// almost silent.
constexpr int32_t FadeEndVolume = 4;
constexpr int32_t PanRange = 10000;
constexpr int32_t FxVolumeKind = 4;

bool IsUp()
{
    return (DXSoundState().m_dwFlags & DXSoundFlags::Up) != 0;
}

// Square of the distance (1/256 cell) of a point from the listener in the ground plane.
int64_t GroundDistanceSquare(int32_t x, int32_t y)
{
    // The differences are widened to 64 bits before squaring, since a 32-bit product could
    // overflow. The sign of dy has no effect on the square.
    const SDXSoundState& state = DXSoundState();
    const auto dx = static_cast<int64_t>(x - static_cast<int32_t>(state.listenerX));
    const auto dy = -static_cast<int64_t>(y - static_cast<int32_t>(state.listenerY));
    return dx * dx + dy * dy;
}

// The radius square is in whole cells while distances are in 1/256 cell, so it is scaled by 256 *
// 256, a shift of 16. A radius of 10 cells gives 100 << 16 = 6553600, which is 2560 squared.
int64_t AudibleSquare()
{
    return static_cast<int64_t>(DXSoundState().audibleRadiusSquare) << 16;
}

// Unlike the ground distance this includes height. It serves only to rank the two loops of a pair
// against a new source, and the source must not be null.
int64_t DistanceSquare3D(const CGeneric* source)
{
    const SDXSoundState& state = DXSoundState();
    const CShort3& p = source->GetPosition();
    const double dx = p.x - static_cast<double>(state.listenerX);
    const double dy = p.y - static_cast<double>(state.listenerY);
    const double dz = p.z - static_cast<double>(state.listenerZ);
    return static_cast<int64_t>(dx * dx + dy * dy + dz * dz);
}

void RemoveLooped(size_t index)
{
    SDXSoundState& state = DXSoundState();
    // Waiting changes are applied while the buffer still exists; after the Release below the batch
    // could refer to a buffer that is gone.
    DXSoundApplyChanges();
    WAVESound* sound = state.loopedSounds[index];
    sound->Stop();
    state.loopedSounds.erase(state.loopedSounds.begin() + static_cast<ptrdiff_t>(index));
    // This gives up the list's reference, so it comes last, after the sound is stopped and out of
    // the list.
    sound->Release();
}

void Retarget(WAVESound& sound, CGeneric* source, CGeneric* owner)
{
    // Both new references are taken before the old ones are dropped. When source or owner is the
    // object already held, releasing first could destroy it while it is being stored again.
    if (source != nullptr)
        source->AddRef();
    if (owner != nullptr)
        owner->AddRef();
    if (CGeneric* old = std::exchange(sound.m_pSource, source))
        old->Release();
    if (CGeneric* old = std::exchange(sound.m_pOwner, owner))
        old->Release();
}

// Copies the wave into the half of a double buffer that is not playing.
void ServiceDoubleBuffer(WAVESound& sound, CWave* wave)
{
    const uint32_t cursor = sound.GetActualPos();
    const uint32_t half = sound.m_dwLength / 2;
    // m_nHalf tells which half is due: 1 for the second, 2 for the first, so each is filled once
    // per pass. With a half of 40000 bytes, the second is refilled while the cursor is below 37952
    // and the first once it is beyond 41024. Between those points nothing is copied, which keeps
    // the write away from the playing position.
    if (cursor + RefillBeforeHalf < half && sound.m_nHalf == 1)
    {
        DXSoundReadDataPart(sound.m_pBuffer, half, wave, half);
        sound.m_nHalf = 2;
    }
    else if (cursor > half + RefillAfterHalf && sound.m_nHalf == 2)
    {
        DXSoundReadDataPart(sound.m_pBuffer, 0, wave, half);
        sound.m_nHalf = 1;
    }
}

// Common path of both kinds of loop. On success the new sound is the last in the list, and
// SoundPlayLooped relies on that to find it. The owner stays empty here and is set by
// SoundPlayLooped.
int32_t MakeLooped(CGeneric* source, CWave* wave, int32_t minDistance, int32_t maxDistance, int32_t isStatic,
                   bool isDouble)
{
    SDXSoundState& state = DXSoundState();
    if (!IsUp())
        return 0;
    auto* sound = new WAVESound;
    const int32_t loaded = isDouble ? sound->LoadCWaveDouble(wave, isStatic) : sound->LoadCWave(wave, isStatic);
    if (loaded == 0)
    {
        sound->Release();
        return 0;
    }
    sound->Setup3DBuffer(minDistance, maxDistance, isDouble ? -1.0f : 1.0f, WAVESound::FarAway);
    // The loop remembers the level it was made on; UpdateLoopedSounds removes it as soon as the
    // listener's level differs.
    sound->m_nListenerLevel = SoundListenerLevel;
    Retarget(*sound, source, nullptr);
    state.loopedSounds.push_back(sound);
    return 1;
}

} // namespace

int32_t LoopPanForOffset(float lateral)
{
    const float radius = static_cast<float>(DXSoundState().audibleRadius) * 256.0f;
    // Without an audible radius the pan stays central, which also avoids a division by zero.
    if (radius <= 0.0f)
        return 0;
    // With a radius of 10 cells the divisor is 2560, so a lateral offset of 1280 gives 0.5 and a
    // pan of 5000. Offsets beyond the radius stay at the full 10000.
    const auto pan = static_cast<int32_t>(std::lround(std::clamp(lateral / radius, -1.0f, 1.0f) * PanRange));
    return std::clamp(pan, -PanRange, PanRange);
}

int32_t SoundSignal(const CGeneric* owner)
{
    // The stale momentary bits are cleared in this local copy only. They still count at exactly
    // MomentaryFlagTicks after the flag tick and drop out one tick later; the other bits do not
    // age.
    uint8_t flags = owner->GetStateFlags();
    if ((flags & CGeneric::MomentaryFlagMask) != 0 &&
        g_nGameTick.load() > owner->GetFlagTick() + CGeneric::MomentaryFlagTicks)
        flags = static_cast<uint8_t>(flags & ~CGeneric::MomentaryFlagMask);
    return flags;
}

// Returns 1 even when no buffer could be made or filled. The sound then has a null m_pBuffer, and
// UpdateLoopedSounds takes it off the list.
int32_t WAVESound::LoadCWaveDouble(CWave* wave, int32_t isStatic)
{
    if (!IsUp() || wave == nullptr)
        return 0;
    CTimerScope timer(GetSoundTimers().loadWave);
    ReleaseBuffers();
    const uint32_t bytes = wave->m_nDataBytes;
    const auto channels = static_cast<uint16_t>(wave->m_bStereo + 1);
    m_dwLength = bytes * 2;
    m_dwRate = wave->m_nRate;
    m_wChannels = channels;
    m_dwBytesPerSec = m_dwRate * channels * 2;
    m_wBits = static_cast<uint16_t>(wave->m_nBits == 0 ? 16 : wave->m_nBits);
    // The size test comes first because doubling more than half the 32-bit range would wrap and
    // ask for a buffer that is too small.
    if (bytes <= UINT32_MAX / 2 &&
        DXSoundCreateBuffer(&m_pBuffer, m_dwLength, m_dwRate, m_wBits, channels * 2u, wave->m_bStereo, isStatic) != 0)
    {
        // Both halves start with the same data, so playback can cross the middle before the first
        // refill. If either copy fails, the buffer is given up and the pointer cleared.
        if (DXSoundReadDataPart(m_pBuffer, 0, wave, bytes) == 0 ||
            DXSoundReadDataPart(m_pBuffer, bytes, wave, bytes) == 0)
            std::exchange(m_pBuffer, nullptr)->Release();
    }
    AdoptWave(wave);
    return 1;
}

int32_t NewSoundLooped(CGeneric* source, CWave* wave, int32_t minDistance, int32_t maxDistance, int32_t isStatic)
{
    return MakeLooped(source, wave, minDistance, maxDistance, isStatic, false);
}

int32_t NewDoubleSoundLooped(CGeneric* source, CWave* wave, int32_t minDistance, int32_t maxDistance, int32_t isStatic)
{
    CTimerScope timer(GetSoundTimers().newDoubleLooped);
    return MakeLooped(source, wave, minDistance, maxDistance, isStatic, true);
}

int32_t SoundPlayLooped(const SoundPlayLoopedParams& request)
{
    SDXSoundState& state = DXSoundState();
    CGeneric* source = request.source;
    CWave* wave = request.wave;
    if (source == nullptr || wave == nullptr)
        return 0;
    SoundTimers& timers = GetSoundTimers();
    CTimerScope whole(timers.playLooped);
    uint64_t* const section = timers.playLoopedSection;
    if (wave->m_bLoaded == 0 && wave->Load(1, 0) == 0)
        return 0;
    const CShort3& at = source->GetPosition();
    // Requests from outside the audible circle end here, matching the test by which
    // UpdateLoopedSounds removes loops that move out of it.
    if (GroundDistanceSquare(at.x, at.y) >= AudibleSquare())
        return 0;
    const uint8_t priority = request.GetPriority();
    const uint8_t extra = request.GetExtra();
    uint32_t startOffset = 0;
    std::vector<WAVESound*>& looped = state.loopedSounds;
    if ((request.flags & LoopedFlags::Double) != 0)
    {
        {
            CTimerScope timer(section[0]);
            for (WAVESound* sound : looped)
            {
                // A source has one double loop. A repeated request ends here, after the chance to
                // refill the half that is due.
                if (sound->m_pSource == source)
                {
                    if (sound->m_pBuffer != nullptr)
                        ServiceDoubleBuffer(*sound, wave);
                    return 1;
                }
            }
        }
        CTimerScope timer(section[1]);
        int32_t count = 0;
        uint32_t like = 0;
        for (WAVESound* sound : looped)
        {
            if (sound->m_pVariant != request.variant)
                continue;
            if (++count > SameVariantLimit)
                return 1;
            like = sound->GetActualPos();
        }
        // A loop that joins others of its variant starts 22050 or more bytes beyond the last one
        // found, so they do not run in unison. The sum may pass the end of the wave; it is wrapped
        // further down.
        if (count > 0)
            startOffset = static_cast<uint32_t>(SoundRandom() % StartSpread + StartSpread) + like;
    }
    else
    {
        if ((request.flags & LoopedFlags::PairMode) != 0)
        {
            CTimerScope timer(section[2]);
            WAVESound* pair[2] = {};
            int32_t found = 0;
            for (WAVESound* sound : looped)
            {
                // A loop without a source cannot join the pair, because its distance is measured
                // from that source.
                if (found < 2 && sound->m_pWave != nullptr && sound->m_pSource != nullptr &&
                    std::strcmp(sound->m_pWave->m_strName.c_str(), wave->m_strName.c_str()) == 0)
                    pair[found++] = sound;
            }
            if (found == 2)
            {
                const int64_t d1 = DistanceSquare3D(pair[0]->m_pSource);
                const int64_t d2 = DistanceSquare3D(pair[1]->m_pSource);
                const int64_t dn = DistanceSquare3D(source);
                WAVESound* taker = nullptr;
                // With squares d1 = 100 and d2 = 400, a new source at 50 takes the nearer loop,
                // one at 200 takes the farther, and one at 900 takes none. A source that already
                // has one of the loops gets it again unless both distances are equal, so its
                // repeated request only renews the owner.
                if (d2 <= d1)
                    taker = dn <= d2 ? pair[1] : dn <= d1 ? pair[0] : nullptr;
                else
                    taker = dn <= d1 ? pair[0] : dn <= d2 ? pair[1] : nullptr;
                if (taker != nullptr)
                    Retarget(*taker, source, request.owner);
                return 1;
            }
        }
        CTimerScope timer(section[3]);
        int32_t count = 0;
        uint32_t like = 0;
        uint32_t likeLength = 0;
        for (WAVESound* sound : looped)
        {
            // This scan runs to the end before variants are counted, so a source that already has
            // a loop is recognised whatever its variant.
            if (sound->m_pSource == source)
                return 1;
        }
        for (WAVESound* sound : looped)
        {
            if (sound->m_pVariant != request.variant)
                continue;
            if (++count > SameVariantLimit)
                return 1;
            like = sound->GetActualPos();
            likeLength = sound->m_dwLength;
        }
        if (count > 0)
        {
            const uint32_t spread = likeLength / 2;
            // An empty or one-byte length gives a spread of 0, and the test keeps the remainder
            // from dividing by it.
            startOffset = (spread > 0 ? static_cast<uint32_t>(SoundRandom()) % spread : 0) + StartSpread + like;
        }
    }
    const bool hardware = (state.m_dwFlags & DXSoundFlags::Hardware) != 0;
    const auto all = static_cast<int32_t>(state.normalSounds.size() + looped.size());
    // Without hardware mixing, 17 running sounds of both kinds are already too many. The limit on
    // loops applies in both cases.
    if ((!hardware && all > SoftwareVoiceLimit) || static_cast<int32_t>(looped.size()) >= state.maxLooped)
    {
        if (state.maxHwMixingAllBuffers < VoiceTakingHardwareBuffers)
            return 1;
        CTimerScope timer(section[4]);
        size_t victim = looped.size();
        uint8_t victimPriority = 0;
        int32_t victimLevel = 0;
        for (size_t i = 0; i < looped.size(); ++i)
        {
            WAVESound* sound = looped[i];
            // Only loops of strictly lower priority can lose their voice. Among these the lowest
            // priority goes first, and at equal priority the quietest; an index equal to the list
            // size means none is chosen yet.
            if (sound->m_byPriority >= priority)
                continue;
            const int32_t level = sound->GetVolumeLevel();
            if (victim == looped.size() || sound->m_byPriority < victimPriority ||
                (sound->m_byPriority == victimPriority && level < victimLevel))
            {
                victim = i;
                victimPriority = sound->m_byPriority;
                victimLevel = level;
            }
        }
        if (victim == looped.size())
            return 1;
        RemoveLooped(victim);
    }
    wave->m_nKeepAlive = CWave::KeepAliveRuns;
    const bool isDouble = (request.flags & LoopedFlags::Double) != 0;
    if ((isDouble ? NewDoubleSoundLooped(source, wave, request.minDistance, request.maxDistance, 0)
                  : NewSoundLooped(source, wave, request.minDistance, request.maxDistance, 0)) == 0)
        return 0;
    WAVESound& sound = *looped.back();
    // Levels are fractions of 256: a general volume of 200 and a request of 128 give 25600 >> 8 =
    // 100.
    int32_t level = SoundSettings().volume[0] * request.volume >> 8;
    int32_t baseVolume = request.baseVolume;
    if (g_bMenuScene.load() != 0)
    {
        level = level * SoundSettings().duckingFactor >> 8;
        // The base volume is ducked as well, because UpdateLoopedSounds computes the level anew
        // from it and would otherwise undo the ducking.
        baseVolume = baseVolume * SoundSettings().duckingFactor >> 8;
    }
    sound.SetVolumeLevel(level);
    sound.m_nBaseVolume = baseVolume;
    sound.m_pVariant = request.variant;
    sound.m_nMinDistance = request.minDistance;
    sound.m_nMaxDistance = request.maxDistance;
    sound.m_byPriority = priority;
    sound.m_byExtra = extra;
    sound.m_dwSoundFlags = request.flags;
    sound.m_nHalf = 1;
    // The remainder brings the offset back into one copy of the wave: 120000 in a wave of 100000
    // bytes becomes 20000. An empty wave starts at 0 and avoids the division.
    uint32_t position = wave->m_nDataBytes > 0 ? startOffset % wave->m_nDataBytes : 0;
    // std::clamp needs a lower bound that is not above the upper one, so the end is raised to the
    // start if it lies before it.
    position = std::clamp(position, sound.m_dwStart, std::max(sound.m_dwStart, sound.m_dwEnd));
    sound.m_dwPos = position;
    sound.m_bPaused = 0;
    sound.Play((request.flags & LoopedFlags::PlayOnce) != 0 ? 0 : SoundPlayLooping);
    if (request.owner != nullptr)
        request.owner->AddRef();
    if (CGeneric* old = std::exchange(sound.m_pOwner, request.owner))
        old->Release();
    return 1;
}

void UpdateLoopedSounds()
{
    SDXSoundState& state = DXSoundState();
    // The heading counts 256 steps to a turn. Negating it and keeping the low byte wraps it into
    // the tables: heading 64 becomes index 192.
    const auto a = static_cast<uint8_t>(-static_cast<int32_t>(state.listenerHeading));
    const float c = CosTable[a];
    const float s = SinTable[a];
    const int32_t fxVolume = SoundSettings().volume[FxVolumeKind];
    const int32_t general = SoundSettings().volume[0];
    const std::vector<uint32_t>& statuses = DXSoundReadStatus(state.loopedSounds);
    platform::SoundBatch& changes = state.changes;
    // Walking backwards lets a loop be erased without moving those still to be visited.
    for (size_t i = state.loopedSounds.size(); i-- > 0;)
    {
        WAVESound* sound = state.loopedSounds[i];
        if (sound->m_pBuffer == nullptr)
        {
            DXSoundApplyChanges();
            state.loopedSounds.erase(state.loopedSounds.begin() + static_cast<ptrdiff_t>(i));
            sound->Release();
            continue;
        }
        if (!IsSourceAlive(sound->m_pSource) || sound->m_nListenerLevel != SoundListenerLevel)
        {
            RemoveLooped(i);
            continue;
        }
        // Only sounds after this one have left the list: its status keeps its index.
        const uint32_t status = statuses[i];
        // A lost buffer is kept if it can be restored, but the loop must also be playing or
        // paused; a PlayOnce sound that has ended leaves the list here.
        if (((status & platform::SoundStatus::BufferLost) != 0 && !sound->m_pBuffer->Restore()) ||
            ((status & platform::SoundStatus::Playing) == 0 && sound->m_bPaused == 0))
        {
            RemoveLooped(i);
            continue;
        }
        // The fade starts once and is not taken back here if the signal returns.
        if ((sound->m_pOwner == nullptr || SoundSignal(sound->m_pOwner) == 0) && sound->m_bFading == 0)
        {
            sound->m_bFading = 1;
            // A base volume of 100 starts the fade counter at 6, so the first step already lowers
            // the volume by 36.
            sound->m_nFade = sound->m_nBaseVolume >> 4;
        }
        const CShort3& p = sound->m_pSource->GetPosition();
        sound->m_nX = p.x;
        sound->m_nY = p.y;
        sound->m_nZ = sound->m_nListenerLevel > 0 ? TunnelHeight : p.z;
        if (GroundDistanceSquare(sound->m_nX, sound->m_nY) >= AudibleSquare())
        {
            RemoveLooped(i);
            continue;
        }
        const float dx = static_cast<float>(sound->m_nX) - state.listenerX;
        const float dy = -(static_cast<float>(sound->m_nY) - state.listenerY);
        if (sound->m_p3DBuffer != nullptr)
        {
            float z = c * dy - s * dx;
            z += std::min(z, 0.0f);
            const float unit = state.loopedScale * 256.0f;
            changes.Set3DPosition(sound->m_p3DBuffer, PerPositionUnit(s * dy + c * dx, unit),
                                  PerPositionUnit(-(static_cast<float>(sound->m_nZ) - state.listenerZ), unit),
                                  PerPositionUnit(z, unit));
        }
        else
            changes.SetPan(sound->m_pBuffer, LoopPanForOffset(c * dx + s * dy));
        int32_t v = fxVolume * sound->m_nBaseVolume / 100;
        if (sound->m_bFading != 0)
        {
            // The volume is computed afresh each step and the square of the growing counter taken
            // off, so the fade speeds up. From 255 with a counter of 6 it goes 219, 206, 191, and
            // at 16 it is below the end volume.
            v -= sound->m_nFade * sound->m_nFade;
            ++sound->m_nFade;
            if (v <= FadeEndVolume)
            {
                RemoveLooped(i);
                continue;
            }
        }
        // The general volume is applied after the fade, so a quieter setting does not shorten it.
        sound->SetVolumeLevel((general * v >> 8) + state.loopJitter, changes);
    }
    DXSoundApplyChanges();
}
