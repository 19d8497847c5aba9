/*
 * Plays the mixer's output through an SDL audio device. Open starts the device, after which SDL
 * calls Callback on its own thread to fetch stereo 16-bit frames. The mixer is shared with that
 * thread, so it is set before the device opens and released only after it has closed.
 */
#include "platform/media/SdlAudioOutput.h"

#include "platform/audio/SoundMixer.h"

#include <SDL.h>

#include <cstdio>

namespace platform
{

namespace
{

// Frames per callback: about 23 ms at 22050 Hz.
constexpr Uint16 CallbackFrames = 512;

} // namespace

SdlAudioOutput::SdlAudioOutput()
{
    m_initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!m_initialised)
        std::fprintf(stderr, "Sound: the audio system cannot start: %s\n", SDL_GetError());
}

SdlAudioOutput::~SdlAudioOutput()
{
    Close();
    if (m_initialised)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::vector<std::string> SdlAudioOutput::ListDevices(size_t limit)
{
    std::vector<std::string> names;
    if (!m_initialised)
        return names;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count && names.size() < limit; ++i)
    {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        names.emplace_back(name != nullptr ? name : "");
    }
    // Drivers that cannot list their devices (the dummy one among them) still open the default device.
    if (names.empty() && limit > 0)
        names.emplace_back();
    return names;
}

bool SdlAudioOutput::Open(size_t device, std::shared_ptr<SoundMixer> mixer)
{
    Close();
    if (!m_initialised || mixer == nullptr)
        return false;
    // Asking for one name more than the index is just enough to check it: device 2 needs a list of
    // three.
    const std::vector<std::string> names = ListDevices(device + 1);
    if (device >= names.size())
        return false;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(mixer->GetOutputRate());
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = CallbackFrames;
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = this;
    m_mixer = std::move(mixer);
    SDL_AudioSpec have{};
    // SDL takes a null name as a request for the default device.
    const char* name = names[device].empty() ? nullptr : names[device].c_str();
    // The last 0 allows no format changes, so SDL converts where needed and Callback can rely on
    // the requested layout.
    m_deviceId = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (m_deviceId == 0)
    {
        std::fprintf(stderr, "Sound: the audio device cannot be opened: %s\n", SDL_GetError());
        m_mixer.reset();
        return false;
    }
    SDL_PauseAudioDevice(m_deviceId, 0);
    return true;
}

void SdlAudioOutput::Close()
{
    if (m_deviceId != 0)
    {
        // Closing waits for a running callback to end, so the mixer can be released afterwards.
        SDL_CloseAudioDevice(m_deviceId);
        m_deviceId = 0;
    }
    m_mixer.reset();
}

void SdlAudioOutput::Callback(void* self, uint8_t* stream, int bytes)
{
    auto* output = static_cast<SdlAudioOutput*>(self);
    // A stereo frame takes 4 bytes: 2048 bytes are 512 frames.
    output->m_mixer->Mix(reinterpret_cast<int16_t*>(stream), bytes / 4);
}

void RegisterSdlAudioOutput()
{
    RegisterAudioOutput("sdl", [] { return std::make_unique<SdlAudioOutput>(); });
}

} // namespace platform
