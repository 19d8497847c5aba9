#pragma once

#include <cstdint>

namespace platform
{

// What a buffer is created with: the controls it offers and where it lives.
namespace SoundBufferFlags
{
inline constexpr uint32_t Primary = 0x1;
inline constexpr uint32_t Static = 0x2;
inline constexpr uint32_t LocSoftware = 0x8;
inline constexpr uint32_t CtrlFrequency = 0x20;
inline constexpr uint32_t CtrlPan = 0x40;
inline constexpr uint32_t CtrlVolume = 0x80;
inline constexpr uint32_t Ctrl3D = 0x10;
inline constexpr uint32_t GetCurrentPosition2 = 0x10000;
inline constexpr uint32_t Mute3DAtMaxDistance = 0x20000;
} // namespace SoundBufferFlags

// What GetStatus answers.
namespace SoundStatus
{
inline constexpr uint32_t Playing = 0x1;
inline constexpr uint32_t BufferLost = 0x2;
inline constexpr uint32_t Looping = 0x4;
} // namespace SoundStatus

// Capabilities of a device.
namespace SoundCapsFlags
{
inline constexpr uint32_t PrimaryMono = 0x1;
inline constexpr uint32_t PrimaryStereo = 0x2;
inline constexpr uint32_t Primary8Bit = 0x4;
inline constexpr uint32_t Primary16Bit = 0x8;
inline constexpr uint32_t EmulatedDriver = 0x20;
} // namespace SoundCapsFlags

struct SoundCaps
{
    uint32_t flags = SoundCapsFlags::PrimaryMono | SoundCapsFlags::PrimaryStereo | SoundCapsFlags::Primary8Bit |
                     SoundCapsFlags::Primary16Bit;
    int32_t maxHwMixingAllBuffers = 32;
    // Whether positioned (3D) buffers can be made.
    bool buffers3D = true;
};

// PCM only: 1 or 2 channels of 8 or 16 bits.
struct SoundFormat
{
    uint32_t rate = 22050;
    uint16_t channels = 2;
    uint16_t bits = 16;
    uint16_t BlockAlign() const { return static_cast<uint16_t>(channels * bits / 8); }
    uint32_t BytesPerSecond() const { return rate * BlockAlign(); }
};

struct SoundBufferDesc
{
    uint32_t flags = 0;
    uint32_t bytes = 0;
    SoundFormat format;
};

// Volumes and pans in 1/100 dB.
inline constexpr int32_t SoundVolumeMin = -10000;
inline constexpr int32_t SoundVolumeMax = 0;
inline constexpr int32_t SoundPanLeft = -10000;
inline constexpr int32_t SoundPanRight = 10000;
inline constexpr uint32_t SoundFrequencyMin = 100;
inline constexpr uint32_t SoundFrequencyMax = 200000;

// How a 3D buffer's position is taken.
enum class Sound3DMode
{
    Normal,       // in world units
    HeadRelative, // relative to the listener's position and orientation
    Disabled,     // not positioned: plays as a 2D buffer
};

// Lock over the whole buffer, whatever the offset and size.
inline constexpr uint32_t SoundLockEntireBuffer = 0x2;

struct SoundVector
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

} // namespace platform
