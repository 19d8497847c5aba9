/*
 * Records mono 16-bit sound from SDL's default capture device into a queue that Read drains. Open
 * starts the device, after which SDL's audio thread runs Callback and appends samples, while Read
 * and Close work from the caller's side. Both threads share the queue, so it is touched only under
 * m_lock.
 */
#include "platform/media/SdlVoiceCapture.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform
{

namespace
{

// Samples per callback: 20 ms at 16000 Hz.
constexpr Uint16 CaptureCallbackFrames = 320;

} // namespace

SdlVoiceCapture::SdlVoiceCapture()
{
    m_initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!m_initialised)
        std::fprintf(stderr, "Voice: the audio system cannot start: %s\n", SDL_GetError());
}

SdlVoiceCapture::~SdlVoiceCapture()
{
    Close();
    if (m_initialised)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlVoiceCapture::Open(uint32_t rate)
{
    Close();
    if (!m_initialised || rate == 0)
        return false;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = CaptureCallbackFrames;
    want.callback = &SdlVoiceCapture::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // SDL converts whatever the device gives into the format asked for.
    m_deviceId = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (m_deviceId == 0)
        return false;
    // The device opens paused, so the limit is in place before the first Callback can run. It
    // equals one second of mono samples: 16000 at 16000 Hz.
    m_limit = rate;
    SDL_PauseAudioDevice(m_deviceId, 0);
    return true;
}

void SdlVoiceCapture::Close()
{
    // The device is closed before m_lock is taken: SDL waits for a running Callback to finish, and
    // that Callback may itself need the lock.
    if (m_deviceId != 0)
    {
        SDL_CloseAudioDevice(m_deviceId);
        m_deviceId = 0;
    }
    const std::lock_guard hold(m_lock);
    m_samples.clear();
}

size_t SdlVoiceCapture::Read(int16_t* out, size_t frames)
{
    if (out == nullptr)
        return 0;
    const std::lock_guard hold(m_lock);
    // Hands out what is there, oldest first, without waiting, so the result may be less than asked
    // for, down to 0.
    const size_t count = std::min(frames, m_samples.size());
    std::copy_n(m_samples.begin(), count, out);
    m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(count));
    return count;
}

void SdlVoiceCapture::Callback(void* self, uint8_t* stream, int bytes)
{
    auto* capture = static_cast<SdlVoiceCapture*>(self);
    const size_t count = static_cast<size_t>(std::max(bytes, 0)) / sizeof(int16_t);
    const std::lock_guard hold(capture->m_lock);
    for (size_t i = 0; i < count; ++i)
    {
        int16_t sample = 0;
        std::memcpy(&sample, stream + i * sizeof(int16_t), sizeof(sample));
        capture->m_samples.push_back(sample);
    }
    while (capture->m_samples.size() > capture->m_limit)
        capture->m_samples.pop_front();
}

void RegisterSdlVoiceCapture()
{
    RegisterVoiceCapture("sdl", [] { return std::make_unique<SdlVoiceCapture>(); });
}

} // namespace platform
