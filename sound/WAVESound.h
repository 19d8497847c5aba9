#pragma once

#include "core/CRefObject.h"

#include <cstdint>

class CGeneric;
class CWave;

namespace platform
{
class SoundBatch;
class SoundBuffer;
struct SoundVector;
} // namespace platform

// A distance in 1/256 cell over a unit of scale x 256. The usual unit of 256 (scale 1) is a power of two, so
// multiplying by its inverse gives exactly the quotient, without a division per sound and axis.
inline float PerPositionUnit(float value, float unit)
{
    return unit == 256.0f ? value * (1.0f / 256.0f) : value / unit;
}

// The listener as the placement of 3D sounds reads it: its place, the turn of its heading and the swap-channels
// option, taken once for an update of many sounds.
struct SSoundListenerView
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float c = 1.0f;
    float s = 0.0f;
    bool swapChannels = false;

    static SSoundListenerView Current();
};

// Play flag: loop the buffer.
inline constexpr uint32_t SoundPlayLooping = 1;

// The format a buffer was made with.
struct SSoundBufferFormat
{
    uint32_t length = 0;
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint32_t bytesPerSec = 0;
    uint16_t bits = 0;
};

// A playing sound: a device buffer filled from a wave, with its volume, position and the bookkeeping of the play
// rules. The last release parks the buffer in the device's cache (or frees it when the cache is full).
class WAVESound : public CRefObject
{
public:
    WAVESound();
    ~WAVESound() override;

    // An empty buffer of that format, made directly (not from the cache); 1 on success.
    int32_t CreateEmpty(int32_t rate, int32_t channels, int32_t bits, int32_t seconds, int32_t isStatic,
                        uint32_t flags);
    // The buffer of a wave (from the cache when one fits), filled; takes a reference and a user count of the wave.
    // 0 when the device is down or the buffer cannot be made or filled.
    int32_t LoadCWave(CWave* wave, int32_t isStatic);
    // A buffer of twice the wave's length holding the wave twice (looped double sounds). A buffer that cannot be
    // made leaves the sound without one (the next update drops it); 0 only when the device is down.
    int32_t LoadCWaveDouble(CWave* wave, int32_t isStatic);
    // Makes and sets up the 3D side of a mono buffer while the listener exists: full cones turned to (0, 0, coneZ),
    // the distances (the low 24 bits of each; 256 to the audible radius when both are 0), no velocity, heard relative
    // to the listener, at (0, 0, z). False when no 3D side was made.
    bool Setup3DBuffer(int32_t minDistance, int32_t maxDistance, float coneZ, float z);
    // Places the 3D side relative to the listener from the source's position (one-shot sounds).
    void UpdatePosition3D(float scale);
    // Where UpdatePosition3D places the 3D side (the source's position taken while it lives); false when the sound
    // has no 3D side or no place.
    bool GetPosition3D(const SSoundListenerView& listener, float scale, platform::SoundVector& at);
    // The play cursor, asked of the buffer at most once per drawn frame (kept in m_dwPos).
    uint32_t GetActualPos();
    // The level 0..255 of the buffer's current volume (0 without a buffer).
    int32_t GetVolumeLevel();
    // Clamps to 0..255 and sets the volume of the table.
    void SetVolumeLevel(int32_t level);
    // The same, the buffer's volume set with the batch's other changes.
    void SetVolumeLevel(int32_t level, platform::SoundBatch& batch);
    void SetPosition3D(float x, float y, float z);
    // From m_dwPos; 1 without a buffer or on success.
    int32_t Play(uint32_t flags);
    // Stops and rewinds; 0 without a buffer.
    int32_t Stop();
    int32_t GetKind() const { return m_nKind; }

    uint32_t m_dwPos = 0;
    int32_t m_dwFreq = 0;
    uint32_t m_dwStart = 0;
    uint32_t m_dwEnd = 0;
    int32_t m_lVolume = -4000;
    uint32_t m_dwLength = 0;
    uint32_t m_dwRate = 0;
    uint16_t m_wChannels = 0;
    uint32_t m_dwBytesPerSec = 0;
    uint16_t m_wBits = 0;
    int32_t m_bPaused = 0;
    int32_t m_nKind = 0;
    int32_t m_nPosStamp = -1;
    uint32_t m_dwStartStep = 0;
    int32_t m_nListenerLevel = 0;
    int32_t m_nX = 0;
    int32_t m_nY = 0;
    int32_t m_nZ = 0;
    int32_t m_bFading = 0;
    int32_t m_nFade = 0;
    platform::SoundBuffer* m_pBuffer = nullptr;
    platform::SoundBuffer* m_p3DBuffer = nullptr;
    CGeneric* m_pSource = nullptr;
    CGeneric* m_pOwner = nullptr;
    CWave* m_pWave = nullptr;
    int32_t m_nBaseVolume = 0;
    const void* m_pVariant = nullptr;
    uint8_t m_byPriority = 255;
    uint8_t m_byExtra = 255;
    int32_t m_nMinDistance = 0;
    int32_t m_nMaxDistance = 0;
    int32_t m_dwSoundFlags = 0;
    int32_t m_nHalf = 0;

    // Where a new 3D sound with a source waits, silent, until the first update places it.
    static constexpr float FarAway = 256000.0f;

    // Lets go of the wave: its user count drops and the reference is released (the buffer keeps the samples).
    void DropWave();
    // Releases the 3D side and the buffer without parking it.
    void ReleaseBuffers();

private:
    // Takes a reference and a user count of the wave whose samples the new buffer holds, and starts the buffer's
    // play state from its first byte.
    void AdoptWave(CWave* wave);
};

// A buffer from the cache (same length, stereo flag and rate) or a new one; 1 on success.
int32_t DXSoundCreateBuffer(platform::SoundBuffer** buffer, uint32_t bytes, uint32_t rate, uint32_t bits,
                            uint32_t blockAlign, int32_t stereo, int32_t isStatic);
// Copies the wave's samples into the whole buffer; 1 on success.
int32_t DXSoundReadData(platform::SoundBuffer* buffer, CWave* wave, uint32_t bytes);
// Copies the start of the wave into a region of the buffer; 1 on success.
int32_t DXSoundReadDataPart(platform::SoundBuffer* buffer, uint32_t offset, CWave* wave, uint32_t bytes);
// A buffer of the wave's format and length, filled; 1 on success.
int32_t CreateBufferFromWave(CWave* wave, platform::SoundBuffer** buffer, int32_t isStatic, SSoundBufferFormat& format);
