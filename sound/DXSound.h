#pragma once

#include "core/CRefObject.h"
#include "core/Format.h"
#include "platform/audio/SoundBatch.h"
#include "platform/audio/SoundTypes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class WAVESound;

// The step hook the sound layer starts with: the update of the normal sounds.
void DXSoundDefaultStepHook(int32_t argument);

namespace platform
{
class Window;
class SoundBuffer;
class SoundDevice;
class SoundListener;
} // namespace platform

// A device buffer that a released sound parked for reuse.
class CSoundBufferCacheEntry : public CRefObject
{
public:
    platform::SoundBuffer* m_pBuffer = nullptr;
    uint32_t m_dwLength = 0;
    int32_t m_bStereo = 0;
    int32_t m_nRate = 0;
    uint32_t m_dwStamp = 0;
};

namespace DXSoundFlags
{
inline constexpr uint32_t Up = 0x1;
inline constexpr uint32_t Hardware = 0x2;
inline constexpr uint32_t Listener = 0x4;
} // namespace DXSoundFlags

// The sound device layer's one state.
struct SDXSoundState
{
    static constexpr int32_t MaxDevices = 10;
    static constexpr int32_t CacheLimit = 64;
    static constexpr uint32_t CacheAgeLimit = 512;
    static constexpr uint32_t CacheSweepPeriod = 256;

    SDXSoundState() = default;
    SDXSoundState(const SDXSoundState&) = delete;
    SDXSoundState& operator=(const SDXSoundState&) = delete;
    // A process that ends without the sound shut-down still stops the music thread.
    ~SDXSoundState();

    uint32_t m_dwFlags = 0;
    int32_t outputRate = 0;
    std::unique_ptr<platform::SoundDevice> device;
    platform::SoundBuffer* primary = nullptr;
    platform::SoundListener* listener = nullptr;
    platform::SoundCaps caps;
    int32_t maxHwMixingAllBuffers = 0;
    int32_t can3D = 0;
    std::vector<std::string> devices;
    // The start-up settings (written before the start) and the limits they become.
    int32_t startLoopedLimit = 15;
    int32_t startVoiceTakeLimit = 13;
    int32_t maxLooped = 15;
    int32_t voiceTakeLimit = 13;
    int32_t audibleRadius = 25;
    int32_t audibleRadiusSquare = 625;
    int32_t ambientMinDistance = 4;
    float oneShotScale = 1.0f;
    float loopedScale = 1.0f;
    float listenerX = 0.0f;
    float listenerY = 0.0f;
    float listenerZ = 0.0f;
    uint8_t listenerHeading = 0;
    CRefObject* listenerFollow = nullptr;
    uint32_t stepCounter = 0;
    int32_t paused = 0;
    int32_t resumeCountdown = 0;
    int32_t loopJitter = 0;
    uint32_t lastSweep = 0;
    int32_t effectsEnabled = 1;
    void (*stepHook)(int32_t) = &DXSoundDefaultStepHook;
    void (*removeHook)(int32_t) = nullptr;
    std::vector<WAVESound*> normalSounds;
    std::vector<WAVESound*> loopedSounds;
    std::vector<CSoundBufferCacheEntry*> cache;
    // The buffer changes of the step's updates, made under one hold of the device's lock, and the scratch lists that
    // read the status of a list's buffers the same way.
    platform::SoundBatch changes;
    std::vector<platform::SoundBuffer*> statusBuffers;
    std::vector<uint32_t> statuses;
    WAVESound* rain = nullptr;
    WAVESound* wind = nullptr;
    // The music's streaming sound and thread. The thread takes the music lock every 5 ms.
    WAVESound* musicStream = nullptr;
    uint32_t musicBufferBytes = 0;
    std::mutex musicLock;
    std::condition_variable musicWake;
    std::thread musicThread;
    std::atomic<bool> musicRun{false};
    std::atomic<int32_t> musicWakeUps{0};
    int32_t musicReleaseOnStop = 0;
    // "Sound.Capture": where the frames mixed next go.
    std::string captureFile;
};

SDXSoundState& DXSoundState();
// The level of the world that the listener hears: 0 the surface, 1 the tunnels.
extern int32_t SoundListenerLevel;

// The volume of each level 0..255 in 1/100 dB, and the level of each volume -8000..0 (index minus the volume).
extern int32_t SoundVolumeTable[256];
extern int32_t SoundVolumeInverse[8001];
void BuildSoundVolumeTables();

int32_t DXSoundGetOutputRate();
// A trial start that finds out whether positioned buffers can be made; leaves no device open.
int32_t DXSoundProbe(platform::Window* window, int32_t level, int32_t rate);
// Shuts a running device down, then starts at that rate.
int32_t DXSoundStart(int32_t rate, int32_t use3D);
int32_t DXSoundInit(platform::Window* window, int32_t level, int32_t rate, int32_t use3D);
void DXSoundUseHardware();
void DXSoundStop();
void DXSoundShutdown();
void DXSoundPause(int32_t pause);
int32_t DXSoundIsPaused();
void DXSoundStep();
int32_t DXSoundSetDistanceFactor(float factor);
int32_t DXSoundSetRolloffFactor(float factor);
int32_t DXSoundCreatePrimary(int32_t rate);
int32_t DXSoundFlushCache();
void SoundEffectsEnable(int32_t enable);
int32_t SoundEffectsEnabled();
void StopLoopedSounds();
// Makes the buffer changes that the updates gathered. The updates call it at their end and before a sound leaves its
// list (its buffer may go with it).
void DXSoundApplyChanges();
// The status of each sound's buffer (0 without one), read under one hold of the device's lock; valid until the next
// call.
const std::vector<uint32_t>& DXSoundReadStatus(const std::vector<WAVESound*>& sounds);
// The sound layer's own random numbers (the runtime rule, seeded from the clock): never a game stream.
int32_t SoundRandom();
// Seeds it (tests, so that what they render repeats).
void SoundRandomSeed(uint32_t seed);

// Writes a text of at most 255 characters at a place of the debug text screen.
void DXSoundPrintText(int32_t column, int32_t row, const std::string& text);
template <class... Args>
void DXSoundPrintAt(int32_t column, int32_t row, const char* format, const Args&... args)
{
    DXSoundPrintText(column, row, std::string(StrFormat(format, args...).c_str()));
}

// "Sound.Capture FILE SECONDS": 1 when the capture started.
int32_t DXSoundCapture(const char* arguments);
