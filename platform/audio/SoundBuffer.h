#pragma once

#include "platform/audio/SoundTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform
{

class SoundMixer;
class SoundListener;

// A PCM buffer of a device: 1 or 2 channels of 16 bits (8-bit data is taken as unsigned and mixed as 16-bit), played
// once or looping from its cursor, with volume and pan in 1/100 dB, a frequency and, for mono buffers made with
// Ctrl3D, a position heard from the listener. The primary buffer only carries the output format and the listener.
// Every operation takes the device's lock, so buffers may be used from any thread (`SoundBatch` changes many
// buffers under one hold of it). Operations answer false when the
// buffer lacks the control or a value is out of range.
class SoundBuffer
{
public:
    SoundBuffer(std::shared_ptr<SoundMixer> mixer, const SoundBufferDesc& desc);
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    void AddRef() { ++m_refs; }
    // Drops one reference; the last one takes the buffer out of the mix and frees it. Answers the references left.
    int32_t Release();

    uint32_t GetFlags() const { return m_flags; }
    SoundFormat GetFormat() const;
    uint32_t GetBytes() const { return m_bytes; }

    bool Play(bool looping);
    bool Stop();
    uint32_t GetStatus() const;
    // Byte offsets of the play cursor and of the first byte that is safe to write (the same here: the mix reads
    // the data under the lock).
    bool GetCurrentPosition(uint32_t* play, uint32_t* write) const;
    bool SetCurrentPosition(uint32_t offset);
    bool SetVolume(int32_t volume);
    bool GetVolume(int32_t* volume) const;
    bool SetPan(int32_t pan);
    bool GetPan(int32_t* pan) const;
    bool SetFrequency(uint32_t frequency);
    bool GetFrequency(uint32_t* frequency) const;
    bool Restore() { return true; }

    // One or two spans of staging memory over [offset, offset + bytes) of the buffer (two when the region wraps
    // round its end); Unlock copies what was written into the buffer.
    bool Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second, uint32_t* secondBytes,
              uint32_t flags);
    bool Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes);

    // The positioned side of a mono Ctrl3D buffer (this buffer with one more reference), else null.
    SoundBuffer* Query3D();
    bool Set3DPosition(float x, float y, float z);
    bool Set3DVelocity(float x, float y, float z);
    bool SetMinDistance(float distance);
    bool SetMaxDistance(float distance);
    bool Set3DMode(Sound3DMode mode);
    bool SetConeAngles(uint32_t inside, uint32_t outside);
    bool SetConeOrientation(float x, float y, float z);
    bool SetConeOutsideVolume(int32_t volume);
    SoundVector Get3DPosition() const;
    float GetMinDistance() const;
    float GetMaxDistance() const;
    Sound3DMode Get3DMode() const;

    // Primary buffer only: the output format and the listener (which needs Ctrl3D).
    bool SetFormat(const SoundFormat& format);
    SoundListener* QueryListener();

private:
    friend class SoundMixer;
    friend class SoundBatch;
    ~SoundBuffer();

    std::shared_ptr<SoundMixer> m_mixer;
    std::atomic<int32_t> m_refs{1};
    const uint32_t m_flags;
    const uint32_t m_bytes;
    // Guarded by the mixer's lock from here on.
    SoundFormat m_format;
    std::vector<uint8_t> m_data;
    // The locked bytes while a lock is open: the first span (m_lockHead bytes from m_lockOffset), then the second
    // (from the buffer's start).
    std::vector<uint8_t> m_staging;
    uint32_t m_lockOffset = 0;
    uint32_t m_lockHead = 0;
    uint32_t m_frames = 0;
    uint64_t m_phase = 0; // 32.32 frames
    uint32_t m_frequency = 0;
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    bool m_playing = false;
    bool m_looping = false;
    SoundVector m_position;
    SoundVector m_velocity;
    SoundVector m_coneOrientation{0.0f, 0.0f, 1.0f};
    float m_minDistance = 1.0f;
    float m_maxDistance = 1.0e9f;
    Sound3DMode m_mode = Sound3DMode::Normal;
    // The gains the mix worked out last, valid until a setter or the listener changes them.
    bool m_gainsValid = false;
    uint32_t m_gainsListener = 0;
    int32_t m_gainLeft = 0;
    int32_t m_gainRight = 0;
};

} // namespace platform
