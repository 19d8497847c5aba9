#pragma once

#include "platform/audio/AudioOutput.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform
{

// Mixes only when asked: a test advances the mix by N frames and reads the PCM. No thread.
class OfflineAudioOutput : public AudioOutput
{
public:
    struct Options
    {
        SoundCaps caps;
        int32_t devices = 1;
        bool opens = true;
    };

    OfflineAudioOutput() = default;
    explicit OfflineAudioOutput(const Options& options) : m_options(options) {}

    std::vector<std::string> ListDevices(size_t limit) override;
    SoundCaps GetCaps() const override { return m_options.caps; }
    bool Open(size_t device, std::shared_ptr<SoundMixer> mixer) override;
    void Close() override;

    bool IsOpen() const { return m_mixer != nullptr; }
    // Interleaved stereo frames at the mixer's output rate; silence while closed.
    std::vector<int16_t> Render(int32_t frames);
    // How often a device was opened (tests check that nothing touched the layer).
    int32_t GetOpenCount() const { return m_opens; }

private:
    Options m_options;
    std::shared_ptr<SoundMixer> m_mixer;
    int32_t m_opens = 0;
};

} // namespace platform
