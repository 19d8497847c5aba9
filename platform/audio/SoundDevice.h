#pragma once

#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace platform
{

class AudioOutput;
class SoundMixer;

// An opened sound device: makes buffers, reports its capabilities and owns the mixer that feeds its output.
// Buffers may outlive the device (they share the mixer); they are then silent.
class SoundDevice
{
public:
    static constexpr size_t MaxListedDevices = 10;

    // Opens the device of that index of the output's list at 22050 Hz; null when it cannot be opened.
    static std::unique_ptr<SoundDevice> Open(std::unique_ptr<AudioOutput> output, size_t device);
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    SoundCaps GetCaps() const { return m_caps; }
    // Accepted and kept: one program owns the mix here.
    bool SetCooperativeLevel(int32_t level);
    // A new buffer with one reference, or null (bad format or size, 3D asked of a device without it or of a stereo
    // buffer, a second primary buffer).
    SoundBuffer* CreateSoundBuffer(const SoundBufferDesc& desc);

    const std::shared_ptr<SoundMixer>& GetMixer() const { return m_mixer; }
    AudioOutput& GetOutput() { return *m_output; }

private:
    SoundDevice(std::unique_ptr<AudioOutput> output, size_t device);
    void Reopen(uint32_t rate);

    std::unique_ptr<AudioOutput> m_output;
    std::shared_ptr<SoundMixer> m_mixer;
    SoundCaps m_caps;
    size_t m_device = 0;
    int32_t m_level = 0;
};

} // namespace platform
