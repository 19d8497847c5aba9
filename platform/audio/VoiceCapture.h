#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

// A microphone: 16-bit mono samples at the rate it was opened with, taken by whoever reads them (one reader). A
// backend either fills its samples on a thread of its own (SDL's capture device) or makes them as time passes.
class VoiceCapture
{
public:
    virtual ~VoiceCapture() = default;
    // Starts capturing at the rate; false when there is no such device.
    virtual bool Open(uint32_t rate) = 0;
    virtual void Close() = 0;
    // Moves up to `frames` samples captured since the last call into out; the number moved (0 while none).
    virtual size_t Read(int16_t* out, size_t frames) = 0;
};

// Captures nothing: a machine without a microphone.
class NullVoiceCapture : public VoiceCapture
{
public:
    bool Open(uint32_t rate) override;
    void Close() override {}
    size_t Read(int16_t* out, size_t frames) override;
};

// Plays a recording as the microphone, as fast as a microphone would deliver it (by a clock of milliseconds):
// silence until the process-wide recording is set (SetFileCaptureSamples), then its samples over and over, each
// played from its start when it is set.
class FileVoiceCapture : public VoiceCapture
{
public:
    using Clock = std::function<uint64_t()>;
    // Milliseconds of a monotonic clock; empty: the system's.
    explicit FileVoiceCapture(Clock clock = {});
    bool Open(uint32_t rate) override;
    void Close() override;
    size_t Read(int16_t* out, size_t frames) override;

private:
    Clock m_clock;
    uint32_t m_rate = 0;
    uint64_t m_openedMs = 0;
    // Samples made since Open, and the recording's generation they come from.
    uint64_t m_made = 0;
    uint64_t m_generation = 0;
    uint64_t m_playedFrom = 0;
};

// The recording every file microphone plays (mono samples at the rate the microphones are opened with); an empty one
// makes them silent again.
void SetFileCaptureSamples(std::vector<int16_t> samples);

using VoiceCaptureFactory = std::function<std::unique_ptr<VoiceCapture>()>;
// The built-in names are "null" and "file"; the media layer adds "sdl".
void RegisterVoiceCapture(const std::string& name, VoiceCaptureFactory factory);
// The backend of that name; the null backend for an unknown name.
std::unique_ptr<VoiceCapture> CreateVoiceCapture(const std::string& name);
// The name in effect: TARNHELVE_VOICE_INPUT when set, else the setting's value, else "sdl".
std::string ChooseVoiceCaptureName(const std::string& setting);

} // namespace platform
