/*
 * Plays one-shot sounds and keeps them in step with their sources. SoundPlay filters repeated and
 * surplus requests, loads the wave if needed, may free a voice, and has NewSound append the sound
 * to the shared list before volume and start position are set. UpdateNormalSounds then follows
 * that list, moving positioned sounds and removing finished ones. The removal hook is given list
 * indexes, so it is called before the list shrinks. The helpers for source life, play position and
 * volume also serve the looped sounds.
 */
#include "sound/SoundPlay.h"

#include "app/state/GameFlowValues.h"
#include "core/CObjectArchive.h"
#include "core/CTimerTable.h"
#include "core/MathTables.h"
#include "graphics/frame/FrameState.h"
#include "objects/CGeneric.h"
#include "platform/audio/SoundBatch.h"
#include "platform/audio/SoundBuffer.h"
#include "sound/CWave.h"
#include "sound/DXSound.h"
#include "sound/SoundSettings.h"
#include "sound/SoundTimers.h"
#include "sound/WAVESound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{

constexpr uint32_t ExplosionClassBits = 0x20411;
// Sources in the tunnels are heard at this height.
constexpr int32_t TunnelHeight = 2048;
// Age, in sound steps, up to which a running sound can make a new request count as a repeat.
constexpr int32_t RecentSteps = 3;
constexpr int32_t SoftwareVoiceLimit = 16;
// The test admits a request while the list holds 64 sounds and refuses it at 65; priority 255
// passes regardless.
constexpr int32_t NormalSoundLimit = 64;
constexpr int32_t SameVariantLimit = 3;
constexpr int32_t StartSpread = 22050;
// Turns the difference of the two side volumes into a pan: right 255 and left 0 give 8160.
constexpr int32_t PanPerLevel = 32;

bool IsUp()
{
    return (DXSoundState().m_dwFlags & DXSoundFlags::Up) != 0;
}

// The test is a square, not a circle: each axis must differ by less than the limit. Neither
// pointer may be null.
bool Near(const CGeneric* a, const CGeneric* b)
{
    const CShort3& p = a->GetPosition();
    const CShort3& q = b->GetPosition();
    return std::abs(p.x - q.x) < SoundNearDistance && std::abs(p.y - q.y) < SoundNearDistance;
}

// Names are compared rather than pointers, so two wave objects with the same name count as one
// sound. The wave must not be null.
bool SameWaveName(const WAVESound& sound, const CWave* wave)
{
    return sound.m_pWave != nullptr && std::strcmp(sound.m_pWave->m_strName.c_str(), wave->m_strName.c_str()) == 0;
}

// Drops a normal sound: stopped, the removal hook told, released.
void RemoveNormal(size_t index)
{
    SDXSoundState& state = DXSoundState();
    // Batched changes go out first, while the buffer they refer to still exists.
    DXSoundApplyChanges();
    WAVESound* sound = state.normalSounds[index];
    sound->Stop();
    // The hook runs while the sound is still in the list, so the index it gets matches the list at
    // that moment.
    if (state.removeHook != nullptr)
        state.removeHook(static_cast<int32_t>(index));
    state.normalSounds.erase(state.normalSounds.begin() + static_cast<ptrdiff_t>(index));
    sound->Release();
}

void TakeSourcePosition(WAVESound& sound, const CGeneric* source)
{
    if (source != nullptr)
    {
        const CShort3& p = source->GetPosition();
        sound.m_nX = p.x;
        sound.m_nY = p.y;
        sound.m_nZ = sound.m_nListenerLevel > 0 ? TunnelHeight : p.z;
    }
    else
    {
        // A negative x marks a sound without a place, and GetPosition3D leaves such a sound where
        // it is.
        sound.m_nX = -1;
        sound.m_nY = -1;
        sound.m_nZ = sound.m_nListenerLevel > 0 ? TunnelHeight : -1;
    }
}

// Keeps the position inside the playable part of the wave and writes it to both the field and the
// buffer. The inner max keeps the bounds in order for std::clamp when the end lies before the
// start.
void SetStartPosition(WAVESound& sound, uint32_t position)
{
    position = std::clamp(position, sound.m_dwStart, std::max(sound.m_dwStart, sound.m_dwEnd));
    sound.m_dwPos = position;
    if (sound.m_pBuffer != nullptr)
        sound.m_pBuffer->SetCurrentPosition(position);
}

int32_t GeneralVolume()
{
    return SoundSettings().volume[0];
}

} // namespace

void SoundRequestOptions::SetOptions(const SoundPlayOptions& options)
{
    variant = options.variant;
    // Two values share one word, priority in the low byte and extra above it: priority 5 and extra
    // 2 become 0x205.
    priority = static_cast<uint32_t>(options.priority) | static_cast<uint32_t>(options.extra) << 8;
    minDistance = options.minDistance;
    maxDistance = options.maxDistance;
    flags = options.flags;
}

const SoundPlayOptions& DefaultSoundPlayOptions()
{
    // Built at the first call and shared by later ones, so the returned reference stays valid
    // until the program ends.
    static const SoundPlayOptions options;
    return options;
}

bool IsSourceAlive(const CGeneric* source)
{
    return source != nullptr && source->IsActive();
}

bool IsExplosion(const CGeneric* source)
{
    // The whole mask must be present; a class with only some of the bits does not count.
    return source != nullptr && (source->GetClassId() & ExplosionClassBits) == ExplosionClassBits;
}

// A mono wave of 44100 bytes at 22050 Hz and 16 bits lasts 44100 * 8 / 352800 = 1 second, so the
// result is 1000. A bit count of 0 is read as 16, and a rate of 0 gives a duration of 0 instead of
// a division by zero.
uint32_t WaveDurationMs(const CWave* wave)
{
    if (wave == nullptr)
        return 0;
    const double channels = wave->m_bStereo != 0 ? 2.0 : 1.0;
    const double bits = wave->m_nBits == 0 ? 16.0 : static_cast<double>(wave->m_nBits);
    const double perSecond = channels * static_cast<double>(wave->m_nRate) * bits;
    if (perSecond <= 0.0)
        return 0;
    return static_cast<uint32_t>(static_cast<double>(wave->m_nDataBytes) * 8.0 / perSecond * 1000.0);
}

uint32_t SoundFrameStamp()
{
    return Frame().frameNumber;
}

// The buffer is asked at most once per frame; further calls in that frame return the stored
// position, so it does not advance between them. If the query fails or there is no buffer, the
// last known position is returned.
uint32_t WAVESound::GetActualPos()
{
    const auto stamp = static_cast<int32_t>(SoundFrameStamp());
    if (m_nPosStamp != stamp && m_pBuffer != nullptr)
    {
        CTimerScope timer(GetSoundTimers().getActualPos);
        uint32_t play = 0;
        if (m_pBuffer->GetCurrentPosition(&play, nullptr))
            m_dwPos = play;
        m_nPosStamp = stamp;
    }
    return m_dwPos;
}

int32_t WAVESound::GetVolumeLevel()
{
    if (m_pBuffer == nullptr)
        return 0;
    int32_t volume = m_lVolume;
    if (m_pBuffer->GetVolume(&volume))
        m_lVolume = volume;
    // The stored volume is an attenuation of zero or less, and its negative is the table index:
    // -2000 reads entry 2000. Anything quieter than -8000 reads the last entry used, which keeps
    // the index inside the range.
    return SoundVolumeInverse[std::clamp(-m_lVolume, 0, 8000)];
}

// Captures the listener once, so an update can place a whole list of sounds without looking up the
// angle for each.
SSoundListenerView SSoundListenerView::Current()
{
    const SDXSoundState& state = DXSoundState();
    SSoundListenerView view;
    view.x = state.listenerX;
    view.y = state.listenerY;
    view.z = state.listenerZ;
    const auto a = static_cast<uint8_t>(-static_cast<int32_t>(state.listenerHeading));
    view.c = CosTable[a];
    view.s = SinTable[a];
    view.swapChannels = SoundSettings().swapChannels != 0;
    return view;
}

// Sends the position straight to the buffer, while UpdateNormalSounds puts it in the batch.
void WAVESound::UpdatePosition3D(float scale)
{
    platform::SoundVector at;
    if (GetPosition3D(SSoundListenerView::Current(), scale, at))
        m_p3DBuffer->Set3DPosition(at.x, at.y, at.z);
}

bool WAVESound::GetPosition3D(const SSoundListenerView& listener, float scale, platform::SoundVector& at)
{
    if (m_p3DBuffer == nullptr)
        return false;
    // Only a living source refreshes the position. After it dies the sound stays at the last place
    // stored, so it can finish there.
    if (IsSourceAlive(m_pSource))
        TakeSourcePosition(*this, m_pSource);
    if (m_nX < 0)
        return false;
    const float dx = static_cast<float>(m_nX) - listener.x;
    const float dy = -(static_cast<float>(m_nY) - listener.y);
    const float dz = static_cast<float>(m_nZ) - listener.z;
    const float c = listener.c;
    const float s = listener.s;
    // Turns the offset into the listener's frame, x to the side and z ahead. With c = 1 and s = 0
    // the result is simply x = dx and z = dy.
    float x = s * dy + c * dx;
    float z = c * dy - s * dx;
    if (listener.swapChannels)
        x = -x;
    // Behind the listener counts twice as far: z + z, exactly 2z, for a negative z (no branch on the side).
    z += std::min(z, 0.0f);
    // Only explosions take the scale (a type test that a scale of 1 can skip).
    const float unit = scale != 1.0f && IsExplosion(m_pSource) ? scale * 256.0f : 256.0f;
    // The vertical axis is reversed, so a sound with a larger m_nZ than the listener gets a
    // negative second coordinate.
    at = platform::SoundVector{PerPositionUnit(x, unit), PerPositionUnit(-dz, unit), PerPositionUnit(z, unit)};
    return true;
}

// Makes the sound and appends it, but does not start it. SoundPlay relies on finding it at the end
// of the list. Returns 0 with nothing added when the system is down or the wave is refused.
int32_t NewSound(CGeneric* source, CWave* wave, int32_t minDistance, int32_t maxDistance, int32_t kind,
                 int32_t isStatic)
{
    SDXSoundState& state = DXSoundState();
    if (!IsUp())
        return 0;
    auto* sound = new WAVESound;
    if (sound->LoadCWave(wave, isStatic) == 0)
    {
        sound->Release();
        return 0;
    }
    // Set before TakeSourcePosition, which reads the level to choose the height.
    sound->m_nListenerLevel = SoundListenerLevel;
    // Only mono waves get a positioned buffer; a stereo wave takes the branch in SoundPlay that
    // works with distance and pan.
    if (wave->m_bStereo == 0)
        sound->Setup3DBuffer(minDistance, maxDistance, 1.0f, source != nullptr ? WAVESound::FarAway : 0.0f);
    TakeSourcePosition(*sound, source);
    sound->m_nKind = kind;
    // The new reference is taken before the old one is dropped, so the order is right even if both
    // are the same object.
    if (source != nullptr)
        source->AddRef();
    if (sound->m_pSource != nullptr)
        sound->m_pSource->Release();
    sound->m_pSource = source;
    state.normalSounds.push_back(sound);
    return 1;
}

// A result of 1 does not mean that a sound was made: requests refused by the limits or as repeats
// return it too. 0 comes only from a wave that cannot load or a sound that cannot be made.
int32_t SoundPlay(const SoundPlayParams& request)
{
    SDXSoundState& state = DXSoundState();
    CWave* wave = request.wave;
    if (!IsUp() || wave == nullptr)
        return 1;
    SoundTimers& timers = GetSoundTimers();
    CTimerScope whole(timers.playNormal);
    uint64_t* const section = timers.playNormalSection;
    const uint8_t priority = request.GetPriority();
    const uint8_t extra = request.GetExtra();
    const auto normal = static_cast<int32_t>(state.normalSounds.size());
    const auto looped = static_cast<int32_t>(state.loopedSounds.size());
    const bool hardware = (state.m_dwFlags & DXSoundFlags::Hardware) != 0;
    // Priority 255 skips both limits. For the rest, the software mixer allows 16 running sounds of
    // both kinds and hardware mixing lifts only that limit.
    if (priority != 255 && !((hardware || normal + looped <= SoftwareVoiceLimit) && normal <= NormalSoundLimit))
        return 1;
    CGeneric* source = request.source;
    const uint32_t duration = WaveDurationMs(wave);
    if (request.kind == SoundKind::Speech)
    {
        if (IsSourceAlive(source))
        {
            for (const WAVESound* sound : state.normalSounds)
            {
                // The same line from the same living speaker is not started twice while the first
                // is still in the list.
                if (sound->m_pSource == source && SameWaveName(*sound, wave))
                    return 1;
            }
        }
        // A speech request that would start at or beyond the end is dropped: an offset of 1500 ms
        // in a wave of 1200 ms. A negative offset means none was given.
        if (request.startOffsetMs >= 0 && static_cast<uint32_t>(request.startOffsetMs) >= duration)
            return 1;
    }
    // Stays -1 unless a recent sound of the same variant is found below; only then is the start
    // shifted.
    int64_t likePosition = -1;
    if (source != nullptr)
    {
        const uint32_t recent = state.stepCounter - RecentSteps;
        if (IsExplosion(source))
        {
            CTimerScope timer(section[0]);
            for (const WAVESound* sound : state.normalSounds)
            {
                // The comparison is strict here but not in the other branch: at step 100 the bound
                // is 97, so explosions compare with sounds from step 98 on, other sounds from 97
                // on.
                if (sound->m_pSource == nullptr || !(sound->m_dwStartStep > recent))
                    continue;
                // The same source is refused only for the same variant, so one explosion may play
                // several different sounds. Another source is refused when it is near and uses the
                // same wave.
                if (sound->m_pSource == source ? sound->m_pVariant == request.variant
                                               : SameWaveName(*sound, wave) && Near(sound->m_pSource, source))
                    return 1;
            }
        }
        else
        {
            CTimerScope timer(section[1]);
            int32_t count = 0;
            for (WAVESound* sound : state.normalSounds)
            {
                if (sound->m_pSource == nullptr || sound->m_dwStartStep < recent ||
                    sound->m_pVariant != request.variant)
                    continue;
                // A recent sound of this variant at the same or a near source already covers the
                // request. Those farther away are counted, and with four of them the request is
                // dropped.
                if (sound->m_pSource == source || Near(sound->m_pSource, source))
                    return 1;
                if (++count > SameVariantLimit)
                    return 1;
                likePosition = sound->GetActualPos();
            }
        }
    }
    {
        CTimerScope timer(section[2]);
        // Loading waits until the repeat tests are passed, so a dropped request does not cost a
        // load.
        if (wave->m_bLoaded == 0 && wave->Load(1, 0) == 0)
            return 0;
    }
    if (static_cast<int32_t>(state.normalSounds.size()) >= state.voiceTakeLimit)
    {
        CTimerScope timer(section[3]);
        size_t victim = state.normalSounds.size();
        uint8_t victimPriority = 0;
        int32_t victimLevel = 0;
        for (size_t i = 0; i < state.normalSounds.size(); ++i)
        {
            WAVESound* sound = state.normalSounds[i];
            if (sound->m_byPriority >= priority)
                continue;
            const int32_t level = sound->GetVolumeLevel();
            if (victim == state.normalSounds.size() || sound->m_byPriority < victimPriority ||
                (sound->m_byPriority == victimPriority && level < victimLevel))
            {
                victim = i;
                victimPriority = sound->m_byPriority;
                victimLevel = level;
            }
        }
        // Without a sound of lower priority nothing is removed and the new one is still made,
        // unlike a loop request, which is then dropped.
        if (victim < state.normalSounds.size())
            RemoveNormal(victim);
    }
    wave->m_nKeepAlive = CWave::KeepAliveRuns;
    CTimerScope making(section[4]);
    if (NewSound(source, wave, request.minDistance, request.maxDistance, request.kind, 0) == 0)
        return 0;
    // Taken after the removal and the append, since both can move the list's elements.
    WAVESound& sound = *state.normalSounds.back();
    sound.m_pVariant = request.variant;
    sound.m_byPriority = priority;
    sound.m_byExtra = extra;
    sound.m_nMinDistance = request.minDistance;
    sound.m_nMaxDistance = request.maxDistance;
    sound.m_dwSoundFlags = request.flags;
    const int32_t ducking = SoundSettings().duckingFactor;
    if (sound.m_p3DBuffer != nullptr)
    {
        CTimerScope timer(section[5]);
        int32_t level = GeneralVolume() * request.volume >> 8;
        // On this path ducking leaves sounds without a source at full level; the branch below
        // ducks them too.
        if (source != nullptr && g_bMenuScene.load() != 0)
            level = level * ducking >> 8;
        sound.SetVolumeLevel(level);
        if (likePosition >= 0 && wave->m_nDataBytes > 0)
        {
            // The start lies beyond the position of the similar sound, so the two do not overlap
            // exactly, and the remainder below wraps it into the wave. The sum is 64 bits wide.
            const int64_t start = SoundRandom() % StartSpread + StartSpread + likePosition;
            SetStartPosition(sound, static_cast<uint32_t>(start % wave->m_nDataBytes));
        }
    }
    else
    {
        CTimerScope timer(section[6]);
        int32_t volume = request.volume;
        if (source != nullptr)
        {
            const CShort3& p = source->GetPosition();
            sound.m_nX = p.x;
            sound.m_nY = p.y;
            float dx = std::fabs(static_cast<float>(p.x) - state.listenerX);
            float dy = std::fabs(static_cast<float>(p.y) - state.listenerY);
            // Estimates the distance without a square root as the longer side plus half the
            // shorter: 300 and 400 give 550, where the true value is 500.
            if (dx < dy)
                dx /= 2.0f;
            else
                dy /= 2.0f;
            const auto distance = static_cast<int32_t>(dx + dy);
            // The volume falls in a straight line to the audible radius. With volume 200 and
            // radius 10, a sound 5 cells away keeps 100; at 12 cells the result is -40, which the
            // max below turns into silence.
            if (state.audibleRadius > 0)
                volume -= (distance >> 8) * volume / state.audibleRadius;
        }
        if (g_bMenuScene.load() != 0)
            volume = volume * ducking >> 8;
        sound.SetVolumeLevel(std::max(0, GeneralVolume() * volume >> 8));
        if (sound.m_pBuffer != nullptr)
            sound.m_pBuffer->SetPan((request.rightVolume - request.leftVolume) * PanPerLevel);
    }
    if (request.startOffsetMs >= 0 && duration > 0)
    {
        CTimerScope timer(section[7]);
        // Scales milliseconds to bytes, with a 64-bit product to avoid overflow: 500 ms of 2000 in
        // a buffer of 88200 bytes gives 22050. This replaces a start position chosen above.
        const uint64_t at =
            static_cast<uint64_t>(sound.m_dwLength) * static_cast<uint32_t>(request.startOffsetMs) / duration;
        SetStartPosition(sound, static_cast<uint32_t>(std::min<uint64_t>(at, UINT32_MAX)));
    }
    // A held sound is in the list but not started. UpdateNormalSounds keeps a buffer that is not
    // playing only while m_bPaused is set.
    if (request.hold == 0)
    {
        sound.m_bPaused = 0;
        sound.Play(0);
    }
    // The repeat tests of later requests read this step to tell recent sounds from old ones.
    sound.m_dwStartStep = state.stepCounter;
    return 1;
}

void UpdateNormalSounds()
{
    SDXSoundState& state = DXSoundState();
    // While paused the list is left untouched, with no sound moved or removed.
    if (state.paused != 0)
        return;
    const std::vector<uint32_t>& statuses = DXSoundReadStatus(state.normalSounds);
    const SSoundListenerView listener = SSoundListenerView::Current();
    // The walk runs from the end because sounds are erased on the way, which would shift those
    // after them.
    for (size_t i = state.normalSounds.size(); i-- > 0;)
    {
        WAVESound* sound = state.normalSounds[i];
        // There is nothing to stop without a buffer, so the hook and the release are done here
        // instead of in RemoveNormal.
        if (sound->m_pBuffer == nullptr)
        {
            DXSoundApplyChanges();
            if (state.removeHook != nullptr)
                state.removeHook(static_cast<int32_t>(i));
            state.normalSounds.erase(state.normalSounds.begin() + static_cast<ptrdiff_t>(i));
            sound->Release();
            continue;
        }
        // Only sounds after this one have left the list: its status keeps its index.
        const uint32_t status = statuses[i];
        // Restore is tried only for a lost buffer. The sound must also be playing or paused, on
        // the listener's level and, if its flag ties it to the source, have a living source.
        const bool kept = ((status & platform::SoundStatus::BufferLost) == 0 || sound->m_pBuffer->Restore()) &&
                          ((status & platform::SoundStatus::Playing) != 0 || sound->m_bPaused != 0) &&
                          ((sound->m_dwSoundFlags & SoundFlagStopWithSource) == 0 || IsSourceAlive(sound->m_pSource)) &&
                          sound->m_nListenerLevel == SoundListenerLevel;
        if (kept)
        {
            platform::SoundVector at;
            if (sound->GetPosition3D(listener, state.oneShotScale, at))
                state.changes.Set3DPosition(sound->m_p3DBuffer, at.x, at.y, at.z);
            continue;
        }
        RemoveNormal(i);
    }
    DXSoundApplyChanges();
}

void StopNormalSounds()
{
    SDXSoundState& state = DXSoundState();
    if (!IsUp())
        return;
    for (size_t i = 0; i < state.normalSounds.size(); ++i)
    {
        state.normalSounds[i]->Stop();
        if (state.removeHook != nullptr)
            state.removeHook(static_cast<int32_t>(i));
    }
    // The list is emptied before the releases begin, so no entry in it points to a sound already
    // released.
    for (WAVESound* sound : std::exchange(state.normalSounds, {}))
        sound->Release();
}

void StopAllBuffers()
{
    if (!IsUp())
        return;
    StopNormalSounds();
    StopLoopedSounds();
}

// Writes the normal sounds and then the loops, each list as a count followed by a source and an
// owner reference per sound. Code that reads this back must keep the same order. Waves, volumes
// and positions are not written.
void SaveSoundState(CObjectArchive& archive)
{
    const SDXSoundState& state = DXSoundState();
    for (const std::vector<WAVESound*>* list : {&state.normalSounds, &state.loopedSounds})
    {
        archive.WriteInt(static_cast<int32_t>(list->size()));
        for (const WAVESound* sound : *list)
        {
            archive.WriteObjectRef(sound->m_pSource);
            archive.WriteObjectRef(sound->m_pOwner);
        }
    }
}
