#pragma once

#include "platform/audio/VoiceCapture.h"

#include <cstdint>
#include <deque>
#include <mutex>

namespace platform
{

// The microphone through SDL's default capture device: its callback thread keeps the samples until they are read
// (at most a second of them; older ones go first).
class SdlVoiceCapture : public VoiceCapture
{
public:
    SdlVoiceCapture();
    ~SdlVoiceCapture() override;
    SdlVoiceCapture(const SdlVoiceCapture&) = delete;
    SdlVoiceCapture& operator=(const SdlVoiceCapture&) = delete;

    bool Open(uint32_t rate) override;
    void Close() override;
    size_t Read(int16_t* out, size_t frames) override;

private:
    static void Callback(void* self, uint8_t* stream, int bytes);

    bool m_initialised = false;
    uint32_t m_deviceId = 0;
    size_t m_limit = 0;
    std::mutex m_lock;
    std::deque<int16_t> m_samples;
};

// Adds "sdl" to the microphone backends.
void RegisterSdlVoiceCapture();

} // namespace platform
