#pragma once

#include "platform/audio/AudioOutput.h"

#include <cstdint>

namespace platform
{

// The mix through SDL's audio device (its callback thread pulls the frames). SDL_AUDIODRIVER=dummy plays nowhere.
class SdlAudioOutput : public AudioOutput
{
public:
    SdlAudioOutput();
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    std::vector<std::string> ListDevices(size_t limit) override;
    bool Open(size_t device, std::shared_ptr<SoundMixer> mixer) override;
    void Close() override;

private:
    static void Callback(void* self, uint8_t* stream, int bytes);

    bool m_initialised = false;
    uint32_t m_deviceId = 0;
    std::shared_ptr<SoundMixer> m_mixer;
};

// Adds "sdl" to the output backends.
void RegisterSdlAudioOutput();

} // namespace platform
