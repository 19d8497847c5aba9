/*
 * Brings the sound device up and down and runs the per-step upkeep, pausing and capture, all on
 * the one SDXSoundState that DXSoundState returns. DXSoundProbe finds out whether 3D buffers work,
 * and DXSoundInit creates a listener only after a probe said so. DXSoundInit then makes the
 * ambient loops, the volume tables, the music stream and the music thread, in that order.
 * DXSoundStep does the regular work, including the delayed restart after a pause, and
 * DXSoundShutdown joins the thread before it releases the stream and the device.
 */
#include "sound/DXSound.h"

#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CSettingsKey.h"
#include "core/CStr.h"
#include "core/CTimerTable.h"
#include "core/TraceLog.h"
#include "graphics/CDebugScreen.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundDevice.h"
#include "platform/audio/SoundListener.h"
#include "platform/audio/SoundMixer.h"
#include "sound/CWave.h"
#include "sound/CWavePack.h"
#include "sound/Music.h"
#include "sound/SoundLooped.h"
#include "sound/SoundPlay.h"
#include "sound/SoundTimers.h"
#include "sound/WAVESound.h"
#include "sound/WaveFileWriter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

using platform::SoundBuffer;
namespace BufferFlags = platform::SoundBufferFlags;

int32_t SoundListenerLevel = 0;
int32_t SoundVolumeTable[256];
// Indexed by the negated table value, hence 0 to 8000 inclusive.
int32_t SoundVolumeInverse[8001];

namespace
{

constexpr int32_t InterfacePrefixLength = 9;
constexpr std::chrono::milliseconds MusicPeriod{5};

// The runtime rule, on a seed of its own.
uint32_t& SoundSeed()
{
    static uint32_t seed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return seed;
}

// Compares the first nine characters, ignoring case, so "Interface\click.wav" matches. A shorter
// name fails at its terminating zero, before anything past it is read. A sound without a wave
// counts as not interface. The length constant has to match the prefix text.
bool IsInterfaceSound(const WAVESound& sound)
{
    if (sound.m_pWave == nullptr)
        return false;
    const char* name = sound.m_pWave->m_strName.c_str();
    const char* prefix = "interface";
    for (int32_t i = 0; i < InterfacePrefixLength; ++i)
    {
        if (std::tolower(static_cast<unsigned char>(name[i])) != prefix[i])
            return false;
    }
    return true;
}

// The pointer is cleared before Release runs, so the shared state never points at a sound that has
// just been freed.
void ReleaseSound(WAVESound*& sound)
{
    if (sound != nullptr)
        std::exchange(sound, nullptr)->Release();
}

// Stops a sound, rewinding it when the stop succeeds.
void StopSound(WAVESound& sound)
{
    sound.Stop();
}

bool ChooseDevice(SDXSoundState& state, int32_t level)
{
    CStr setting;
    CSettingsKey soundKey(CSettingsKey::Root(), "Sound");
    soundKey.QueryString("Output", setting);
    std::unique_ptr<platform::AudioOutput> output =
        platform::CreateAudioOutput(platform::ChooseAudioOutputName(setting.c_str()));
    // The list has to be read before the output is moved into SoundDevice::Open. An empty list
    // fails here, and otherwise device 0 is opened.
    state.devices = output->ListDevices(SDXSoundState::MaxDevices);
    if (state.devices.empty())
        return false;
    state.device = platform::SoundDevice::Open(std::move(output), 0);
    if (state.device == nullptr)
        return false;
    state.device->SetCooperativeLevel(level);
    state.caps = state.device->GetCaps();
    return true;
}

void ReleaseDevice(SDXSoundState& state)
{
    // Goes from the dependent objects to their source: the listener came from the primary buffer,
    // and that came from the device.
    if (state.listener != nullptr)
        std::exchange(state.listener, nullptr)->Release();
    if (state.primary != nullptr)
        std::exchange(state.primary, nullptr)->Release();
    state.device.reset();
}

void MusicThreadMain()
{
    SDXSoundState& state = DXSoundState();
    std::unique_lock hold(state.musicLock);
    while (state.musicRun.load())
    {
        ++state.musicWakeUps;
        // Wakes after 5 ms, or at once when musicRun is cleared and signalled. The flag is tested
        // again below so that no further music call starts after a stop.
        state.musicWake.wait_for(hold, MusicPeriod, [&state] { return !state.musicRun.load(); });
        if (!state.musicRun.load())
            break;
        // The music has a semaphore of its own: callers wait on that, never on this lock.
        hold.unlock();
        MusicThreadWakeUp();
        hold.lock();
    }
}

// The ambient loop of a wave: a plain buffer, head-relative in 3D where the listener exists. The loop lets go of
// the wave once its buffer holds the samples.
WAVESound* MakeAmbientLoop(CWave* wave, float y, float z)
{
    SDXSoundState& state = DXSoundState();
    auto* loop = new WAVESound;
    if (wave == nullptr || loop->LoadCWave(wave, 0) == 0)
    {
        loop->Release();
        return nullptr;
    }
    // Only a mono wave gets a 3D buffer; a stereo one keeps playing through its plain buffer.
    if ((state.m_dwFlags & DXSoundFlags::Listener) != 0 && loop->m_p3DBuffer == nullptr && loop->m_wChannels == 1)
    {
        {
            CTimerScope timer(GetSoundTimers().createBuffer3D);
            loop->m_p3DBuffer = loop->m_pBuffer->Query3D();
        }
        if (SoundBuffer* b = loop->m_p3DBuffer)
        {
            b->SetConeAngles(360, 360);
            b->SetConeOrientation(0.0f, 0.0f, -1.0f);
            b->SetConeOutsideVolume(0);
            // Both distance settings are multiplied by 256 for the buffer, so an
            // ambientMinDistance of 4 becomes 1024.
            b->SetMinDistance(static_cast<float>(state.ambientMinDistance * 256));
            b->SetMaxDistance(static_cast<float>(state.audibleRadius * 256));
            b->Set3DVelocity(0.0f, 0.0f, 0.0f);
            b->Set3DMode(platform::Sound3DMode::HeadRelative);
            b->Set3DPosition(0.0f, y, z);
        }
    }
    loop->DropWave();
    return loop;
}

// Writes "LABEL:COUNT  " at column 20 of a row of the debug screen. The step writes three such lines every time,
// so they skip the formatter.
void PrintStepCount(int32_t row, std::string_view label, int32_t count)
{
    constexpr int32_t Column = 20;
    char text[48];
    char* at = std::copy(label.begin(), label.end(), text);
    // The limit keeps two bytes free for the spaces. The label copy has no limit of its own, so
    // labels must stay short: "AllUsedBuffers:" takes 15 characters and the longest int32_t 11,
    // which makes 28 of 48 with the spaces.
    at = std::to_chars(at, text + sizeof(text) - 2, count).ptr;
    *at++ = ' ';
    *at++ = ' ';
    CDebugScreen::PutTextAt(Column, row, std::string_view(text, static_cast<size_t>(at - text)));
}

void WriteCapture(SDXSoundState& state)
{
    // Runs in every step but does nothing until the mixer reports the capture as finished.
    if (state.captureFile.empty() || state.device == nullptr || !state.device->GetMixer()->IsCaptureDone())
        return;
    const std::vector<int16_t> frames = state.device->GetMixer()->TakeCapture();
    // Taking the name out ends the request, so a file that cannot be written is reported once and
    // not tried again in the next step.
    const std::string name = std::exchange(state.captureFile, std::string());
    SWaveFileFormat format;
    format.rate = state.device->GetMixer()->GetOutputRate();
    format.channels = 2;
    if (!WriteWaveFile(name.c_str(), format, frames.data(), frames.size()))
        TraceLog("Sound.Capture: %s cannot be written\n", name.c_str());
    else
    {
        // The level over the whole capture: the root mean square of every sample, in dB below full scale.
        double sum = 0.0;
        for (int16_t sample : frames)
            sum += static_cast<double>(sample) * sample;
        // A constant sample of 16384 gives 16384 / 32768 = 0.5, which is about -6.0 dB. An empty
        // or silent capture is reported as -200, since the logarithm of 0 is not finite.
        const double rms = frames.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(frames.size())) / 32768.0;
        const double level = rms > 0.0 ? 20.0 * std::log10(rms) : -200.0;
        TraceLog("Sound.Capture: %s written (%d frames, level %.1f dBFS)\n", name.c_str(),
                 static_cast<int32_t>(frames.size() / 2), level);
    }
}

} // namespace

SDXSoundState::~SDXSoundState()
{
    // Destroying a std::thread that is still joinable ends the program, so the thread is stopped
    // here too in case DXSoundShutdown did not run.
    musicRun = false;
    if (musicThread.joinable())
    {
        {
            // Taking the lock once makes sure the thread is not between testing musicRun and
            // falling asleep, where it would miss the notification.
            const std::lock_guard hold(musicLock);
        }
        musicWake.notify_all();
        musicThread.join();
    }
}

SDXSoundState& DXSoundState()
{
    static SDXSoundState state;
    return state;
}

void SoundRandomSeed(uint32_t seed)
{
    SoundSeed() = seed;
}

// DXSoundStep does not call UpdateNormalSounds itself but goes through the step hook, so a hook
// that replaces this one has to make the call.
void DXSoundDefaultStepHook(int32_t /*argument*/)
{
    UpdateNormalSounds();
}

void DXSoundApplyChanges()
{
    SDXSoundState& state = DXSoundState();
    if (!state.changes.IsEmpty())
        state.changes.Apply();
}

// Entry i of the result belongs to sounds[i], whose pointer must not be null. The reference is to
// a vector in the shared state, which the next call overwrites.
const std::vector<uint32_t>& DXSoundReadStatus(const std::vector<WAVESound*>& sounds)
{
    SDXSoundState& state = DXSoundState();
    state.statusBuffers.resize(sounds.size());
    state.statuses.resize(sounds.size());
    for (size_t i = 0; i < sounds.size(); ++i)
        state.statusBuffers[i] = sounds[i]->m_pBuffer;
    platform::SoundBatch::GetStatus(state.statusBuffers.data(), sounds.size(), state.statuses.data());
    return state.statuses;
}

int32_t SoundRandom()
{
    uint32_t& seed = SoundSeed();
    // The unsigned arithmetic wraps by design. Seed 1 becomes 2745024, and its bits 16 to 30 give
    // 41. Results range from 0 to 32767.
    seed = seed * 214013u + 2531011u;
    return static_cast<int32_t>((seed >> 16) & 0x7FFF);
}

void BuildSoundVolumeTables()
{
    SoundVolumeTable[0] = -8000;
    // The curve rises steeply, then gently: level 1 is -4939, 49 is -2011, 50 is -2000 and 249 is
    // -10. From 250 on it is 0.
    for (int32_t level = 1; level < 50; ++level)
        SoundVolumeTable[level] = -4939 + 61 * (level - 1);
    for (int32_t level = 50; level < 250; ++level)
        SoundVolumeTable[level] = -2000 + 10 * (level - 50);
    for (int32_t level = 250; level < 256; ++level)
        SoundVolumeTable[level] = 0;
    std::fill(std::begin(SoundVolumeInverse), std::end(SoundVolumeInverse), 0);
    // Only exact table values get an entry: 2000 gives 50, while 2005 stays 0. Levels 250 to 255
    // share index 0, and as the loop ascends the last one wins, so index 0 gives 255.
    for (int32_t level = 0; level < 256; ++level)
        SoundVolumeInverse[-SoundVolumeTable[level]] = level;
    SoundVolumeInverse[8000] = 0;
}

int32_t DXSoundGetOutputRate()
{
    return DXSoundState().outputRate;
}

// The rate counts only when the primary buffer is made. An existing buffer keeps its format, and
// the call just replaces the listener.
int32_t DXSoundCreatePrimary(int32_t rate)
{
    SDXSoundState& state = DXSoundState();
    if (state.listener != nullptr)
        std::exchange(state.listener, nullptr)->Release();
    if (state.device == nullptr)
        return 0;
    if (state.primary == nullptr)
    {
        platform::SoundBufferDesc desc;
        desc.flags = BufferFlags::Primary | BufferFlags::Ctrl3D;
        state.primary = state.device->CreateSoundBuffer(desc);
        if (state.primary == nullptr)
            return 0;
        platform::SoundFormat format;
        format.rate = static_cast<uint32_t>(rate);
        format.channels = 2;
        format.bits = 16;
        if (!state.primary->SetFormat(format))
            return 0;
    }
    state.listener = state.primary->QueryListener();
    return state.listener != nullptr ? 1 : 0;
}

int32_t DXSoundFlushCache()
{
    SDXSoundState& state = DXSoundState();
    while (!state.cache.empty())
    {
        CSoundBufferCacheEntry* entry = state.cache.back();
        // The entry leaves the list before it is released, so the list holds no freed entry at any
        // point.
        state.cache.pop_back();
        if (entry->m_pBuffer != nullptr)
            std::exchange(entry->m_pBuffer, nullptr)->Release();
        entry->Release();
    }
    return 1;
}

// Clears every flag, Up included, and replaces the device, so it belongs before DXSoundInit. The
// rate is only checked, as the trial itself runs at 22050. What remains afterwards is can3D, since
// the device is released again.
int32_t DXSoundProbe(platform::Window* /*window*/, int32_t level, int32_t rate)
{
    SDXSoundState& state = DXSoundState();
    state.can3D = 0;
    state.m_dwFlags = 0;
    if (rate != 22050 && rate != 44100)
        return 0;
    if (!ChooseDevice(state, level))
        return 0;
    if (DXSoundCreatePrimary(22050) != 0)
    {
        auto* trial = new WAVESound;
        trial->CreateEmpty(22050, 1, 16, 1, 0,
                           BufferFlags::Ctrl3D | BufferFlags::CtrlVolume | BufferFlags::Mute3DAtMaxDistance);
        // The real test is whether a mono buffer made with the 3D flag hands out its 3D interface.
        if (trial->m_pBuffer != nullptr && trial->m_p3DBuffer == nullptr && trial->m_wChannels == 1)
        {
            {
                CTimerScope timer(GetSoundTimers().createBuffer3D);
                trial->m_p3DBuffer = trial->m_pBuffer->Query3D();
            }
            if (trial->m_p3DBuffer != nullptr)
                state.can3D = 1;
        }
        trial->Release();
    }
    DXSoundFlushCache();
    ReleaseDevice(state);
    return state.can3D;
}

int32_t DXSoundInit(platform::Window* /*window*/, int32_t level, int32_t rate, int32_t use3D)
{
    SDXSoundState& state = DXSoundState();
    // When sound is already up, the new rate and 3D choice are ignored. DXSoundStart shuts down
    // first for that reason.
    if ((state.m_dwFlags & DXSoundFlags::Up) != 0)
        return 1;
    state.m_dwFlags = 0;
    state.outputRate = 0;
    state.paused = 0;
    if (rate != 44100 && rate != 22050)
        return 0;
    state.outputRate = rate;
    if (!ChooseDevice(state, level))
        return 0;
    const uint32_t needed = platform::SoundCapsFlags::PrimaryStereo | platform::SoundCapsFlags::Primary16Bit;
    // Both primary buffer capabilities must be present and the driver must not be emulated. Up is
    // set only after this test, so a refused device leaves no flags behind.
    if ((state.caps.flags & needed) != needed || (state.caps.flags & platform::SoundCapsFlags::EmulatedDriver) != 0)
    {
        ReleaseDevice(state);
        state.m_dwFlags = 0;
        return 0;
    }
    state.m_dwFlags |= DXSoundFlags::Up;
    state.maxLooped = state.startLoopedLimit;
    state.voiceTakeLimit = state.startVoiceTakeLimit;
    state.maxHwMixingAllBuffers = state.caps.maxHwMixingAllBuffers;
    // The mix always runs at the primary buffer's 22050 Hz, also when the output rate is 44100.
    if (state.can3D == 1 && use3D != 0 && DXSoundCreatePrimary(22050) != 0)
    {
        // MakeAmbientLoop tests this flag, so it has to be set before the rain and wind loops are
        // made.
        state.m_dwFlags |= DXSoundFlags::Listener;
        platform::SoundListener* l = state.listener;
        l->SetOrientation(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
        l->SetPosition(0.0f, 0.0f, 0.0f);
        l->SetRolloffFactor(1.0f);
        l->SetDopplerFactor(0.0f);
        l->SetVelocity(0.0f, 0.0f, 0.0f);
        l->SetDistanceFactor(1.0f);
    }
    state.stepCounter = 0;
    CWave* rain = WaveGet("special\\rain.wav", 1, 0);
    CWave* wind = WaveGet("special\\wind.wav", 1, 0);
    ReleaseSound(state.rain);
    state.rain = MakeAmbientLoop(rain, -2.0f, 3.0f);
    ReleaseSound(state.wind);
    state.wind = MakeAmbientLoop(wind, 0.0f, 3.0f);
    BuildSoundVolumeTables();
    ReleaseSound(state.musicStream);
    state.musicStream = new WAVESound;
    // 12 is 2 channels times 2 bytes times the 3 passed to CreateEmpty below, so these values must
    // change together. At 22050 this is 264600 bytes.
    state.musicBufferBytes = static_cast<uint32_t>(rate) * 12;
    state.musicStream->CreateEmpty(rate, 2, 16, 3, 0,
                                   BufferFlags::GetCurrentPosition2 | BufferFlags::CtrlVolume |
                                       BufferFlags::LocSoftware | BufferFlags::Static);
    // Must be set before the thread starts, or MusicThreadMain would find it false and return at
    // once.
    state.musicRun = true;
    state.musicThread = std::thread(&MusicThreadMain);
    // The loops have already let go of their waves, so these are the last references taken by the
    // start-up.
    if (rain != nullptr)
        rain->Release();
    if (wind != nullptr)
        wind->Release();
    return 1;
}

int32_t DXSoundStart(int32_t rate, int32_t use3D)
{
    DXSoundShutdown();
    return DXSoundInit(nullptr, 2, rate, use3D);
}

// Call it after DXSoundInit: a start clears all flags, and so does a shutdown.
void DXSoundUseHardware()
{
    DXSoundState().m_dwFlags |= DXSoundFlags::Hardware;
}

void DXSoundStop()
{
    if ((DXSoundState().m_dwFlags & DXSoundFlags::Up) != 0)
        DXSoundShutdown();
}

void StopLoopedSounds()
{
    SDXSoundState& state = DXSoundState();
    if ((state.m_dwFlags & DXSoundFlags::Up) == 0)
        return;
    for (WAVESound* sound : state.loopedSounds)
        StopSound(*sound);
    // The list is swapped for an empty one before the first Release, so no released sound can be
    // reached through it. Wind and rain are only stopped and remain available.
    for (WAVESound* sound : std::exchange(state.loopedSounds, {}))
        sound->Release();
    if (state.wind != nullptr)
        StopSound(*state.wind);
    if (state.rain != nullptr)
        StopSound(*state.rain);
}

void DXSoundShutdown()
{
    SDXSoundState& state = DXSoundState();
    state.musicReleaseOnStop = 1;
    if ((state.m_dwFlags & DXSoundFlags::Up) != 0)
    {
        // The sounds are released only after this loop, so the index given to the remove hook
        // still matches the sound's place in the list.
        for (size_t i = 0; i < state.normalSounds.size(); ++i)
        {
            StopSound(*state.normalSounds[i]);
            if (state.removeHook != nullptr)
                state.removeHook(static_cast<int32_t>(i));
        }
        for (WAVESound* sound : std::exchange(state.normalSounds, {}))
            sound->Release();
        StopLoopedSounds();
    }
    state.musicRun = false;
    if (state.musicThread.joinable())
    {
        // Locking and joining can throw std::system_error; it is caught so that the rest of the
        // shutdown still runs.
        try
        {
            {
                const std::lock_guard hold(state.musicLock);
            }
            state.musicWake.notify_all();
            state.musicThread.join();
        }
        catch (...)
        {
            TraceLog("Sound: the music thread could not be joined\n");
        }
    }
    // With Up set these lists were emptied above. The loops matter when the flag is clear but
    // sounds remain.
    for (WAVESound* sound : std::exchange(state.normalSounds, {}))
        sound->Release();
    for (WAVESound* sound : std::exchange(state.loopedSounds, {}))
        sound->Release();
    MusicDeviceDown();
    ReleaseSound(state.musicStream);
    ReleaseSound(state.rain);
    ReleaseSound(state.wind);
    if (state.listenerFollow != nullptr)
        std::exchange(state.listenerFollow, nullptr)->Release();
    DXSoundFlushCache();
    ReleaseDevice(state);
    // Drops an unfinished capture, since WriteCapture does nothing without a file name.
    state.captureFile.clear();
    state.m_dwFlags = 0;
}

void DXSoundPause(int32_t pause)
{
    SDXSoundState& state = DXSoundState();
    if (pause != 0)
    {
        // A second pause does nothing, so the first one's saved positions stay.
        if (state.paused != 0)
            return;
        const auto hold = [](WAVESound& sound)
        {
            if (sound.m_pBuffer == nullptr)
                return;
            sound.m_bPaused = 1;
            if ((sound.m_pBuffer->GetStatus() & platform::SoundStatus::Playing) != 0)
            {
                uint32_t play = 0;
                // The position is read while the buffer still plays. A sound that is not playing
                // is marked as paused but keeps the position it had.
                if (sound.m_pBuffer->GetCurrentPosition(&play, nullptr))
                    sound.m_dwPos = play;
                sound.m_pBuffer->Stop();
            }
        };
        for (WAVESound* sound : state.normalSounds)
        {
            if (!IsInterfaceSound(*sound))
                hold(*sound);
        }
        for (WAVESound* sound : state.loopedSounds)
            hold(*sound);
        if (state.rain != nullptr)
            StopSound(*state.rain);
        if (state.wind != nullptr)
            StopSound(*state.wind);
        state.paused = 1;
        // Cancels a restart still pending from an earlier unpause.
        state.resumeCountdown = 0;
    }
    else if (state.paused != 0)
    {
        state.paused = 0;
        // Unpausing starts nothing by itself. DXSoundStep raises this from 1 to 2 in the first
        // step and to 3 in the second, and only then plays the sounds again.
        state.resumeCountdown = 1;
    }
}

int32_t DXSoundIsPaused()
{
    return DXSoundState().paused;
}

void DXSoundStep()
{
    SDXSoundState& state = DXSoundState();
    ++state.stepCounter;
    if (state.paused == 0 && state.resumeCountdown > 0 && ++state.resumeCountdown > 2)
    {
        for (WAVESound* sound : state.normalSounds)
        {
            if (sound->m_pBuffer == nullptr || IsInterfaceSound(*sound) ||
                (sound->m_pBuffer->GetStatus() & platform::SoundStatus::Playing) != 0)
                continue;
            sound->m_bPaused = 0;
            sound->Play(0);
        }
        for (WAVESound* sound : state.loopedSounds)
        {
            if (sound->m_pBuffer == nullptr)
                continue;
            sound->m_bPaused = 0;
            sound->Play(SoundPlayLooping);
        }
        state.resumeCountdown = 0;
    }
    if (state.stepCounter - state.lastSweep > SDXSoundState::CacheSweepPeriod)
    {
        // Walks from the back so that erasing an entry does not shift the ones still to be
        // visited.
        for (size_t i = state.cache.size(); i-- > 0;)
        {
            CSoundBufferCacheEntry* entry = state.cache[i];
            if (state.stepCounter - entry->m_dwStamp > SDXSoundState::CacheAgeLimit)
            {
                if (entry->m_pBuffer != nullptr)
                    std::exchange(entry->m_pBuffer, nullptr)->Release();
                state.cache.erase(state.cache.begin() + static_cast<ptrdiff_t>(i));
                entry->Release();
            }
        }
        state.lastSweep = state.stepCounter;
    }
    const int32_t played = static_cast<int32_t>(state.normalSounds.size() + state.loopedSounds.size());
    PrintStepCount(20, "CacheListSize:", static_cast<int32_t>(state.cache.size()));
    PrintStepCount(21, "PlayedBuffers:", played);
    PrintStepCount(22, "AllUsedBuffers:", played + static_cast<int32_t>(state.cache.size()));
    // The remainder 0, 1 or 2 gives 1, 0 or -1. It is drawn before the hook and
    // UpdateLoopedSounds, so both see this step's value.
    state.loopJitter = 1 - SoundRandom() % 3;
    CTimerScope timer(GetSoundTimers().step);
    if (state.stepHook != nullptr)
        state.stepHook(3);
    UpdateLoopedSounds();
    // Packs go first: one that expires here releases its waves before PurgeWaveData looks at them.
    PurgeWavePacks();
    PurgeWaveData();
    WriteCapture(state);
}

int32_t DXSoundSetDistanceFactor(float factor)
{
    SDXSoundState& state = DXSoundState();
    // Having no listener counts as success, so callers need no special case for sound without 3D.
    if (state.listener == nullptr)
        return 1;
    return state.listener->SetDistanceFactor(factor) ? 1 : 0;
}

int32_t DXSoundSetRolloffFactor(float factor)
{
    SDXSoundState& state = DXSoundState();
    if (state.listener == nullptr)
        return 1;
    return state.listener->SetRolloffFactor(factor) ? 1 : 0;
}

void SoundEffectsEnable(int32_t enable)
{
    DXSoundState().effectsEnabled = enable;
}

int32_t SoundEffectsEnabled()
{
    return DXSoundState().effectsEnabled;
}

void DXSoundPrintText(int32_t column, int32_t row, const std::string& text)
{
    // The text goes through "%s" so that a percent sign in it is not read as a format. Anything
    // beyond 255 characters is cut.
    CDebugScreen::PrintAt(column, row, "%s", text.substr(0, 255).c_str());
}

int32_t DXSoundCapture(const char* arguments)
{
    SDXSoundState& state = DXSoundState();
    char name[256] = {};
    int32_t seconds = 0;
    // %255s leaves one byte of the array for the terminator and ends at a space, so a file name
    // cannot contain one. The limit of 600 seconds also keeps the product below in range: at 44100
    // it is 26460000.
    if (arguments == nullptr || std::sscanf(arguments, "%255s %d", name, &seconds) != 2 || seconds <= 0 ||
        seconds > 600 || !CSWDFileSystem::IsSafeRelativeName(name))
    {
        TraceLog("Sound.Capture FILE SECONDS: a file name within the output folder and 1-600 seconds\n");
        return 0;
    }
    if (state.device == nullptr)
    {
        TraceLog("Sound.Capture: no sound device\n");
        return 0;
    }
    state.captureFile = name;
    state.device->GetMixer()->StartCapture(seconds * static_cast<int32_t>(state.device->GetMixer()->GetOutputRate()));
    // 1 means only that recording has begun. The file is written by a later DXSoundStep, through
    // WriteCapture.
    return 1;
}
