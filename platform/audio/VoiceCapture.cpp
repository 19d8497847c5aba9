/*
 * Hands out microphones by name and plays a process-wide recording as one of them. Factories sit
 * in a mutex-guarded table; creation asks the table first and falls back to the built-in file and
 * null microphones. The file microphone has no thread: Read works out from its clock how many
 * samples are due and copies them from the recording. A generation number, raised when the
 * recording is set, tells an open microphone to start again from the first sample.
 */
#include "platform/audio/VoiceCapture.h"

#include "platform/Clock.h"
#include "platform/Environment.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace platform
{

namespace
{

struct SCaptureRegistry
{
    std::mutex lock;
    std::map<std::string, VoiceCaptureFactory> factories;
};

SCaptureRegistry& CaptureRegistry()
{
    static SCaptureRegistry registry;
    return registry;
}

// The recording of the file microphones and how often it was set.
struct SCaptureTape
{
    std::mutex lock;
    std::shared_ptr<const std::vector<int16_t>> samples;
    uint64_t generation = 0;
};

SCaptureTape& Tape()
{
    static SCaptureTape tape;
    return tape;
}

uint64_t SystemMilliseconds()
{
    return MonotonicNanoseconds() / 1000000u;
}

} // namespace

bool NullVoiceCapture::Open(uint32_t /*rate*/)
{
    return false;
}

size_t NullVoiceCapture::Read(int16_t* /*out*/, size_t /*frames*/)
{
    return 0;
}

FileVoiceCapture::FileVoiceCapture(Clock clock) : m_clock(clock ? std::move(clock) : Clock(&SystemMilliseconds)) {}

bool FileVoiceCapture::Open(uint32_t rate)
{
    if (rate == 0)
        return false;
    m_rate = rate;
    m_openedMs = m_clock();
    m_made = 0;
    m_playedFrom = 0;
    const std::lock_guard hold(Tape().lock);
    m_generation = Tape().generation;
    return true;
}

void FileVoiceCapture::Close()
{
    // A rate of 0 marks the microphone as closed, and Read then returns 0 until the next Open.
    m_rate = 0;
}

size_t FileVoiceCapture::Read(int16_t* out, size_t frames)
{
    if (m_rate == 0 || out == nullptr)
        return 0;
    // At 16000 Hz, 250 ms after Open, 4000 samples are due; with 3200 already made, at most 800
    // are given now. What does not fit in frames stays due for the next call.
    const uint64_t due = (m_clock() - m_openedMs) * m_rate / 1000u;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(frames, due > m_made ? due - m_made : 0));
    std::shared_ptr<const std::vector<int16_t>> samples;
    {
        const std::lock_guard hold(Tape().lock);
        // Holding the pointer keeps this recording alive for the copy below, which runs without
        // the lock even if another recording is set meanwhile.
        samples = Tape().samples;
        if (Tape().generation != m_generation)
        {
            m_generation = Tape().generation;
            // The index below becomes 0 for the next sample, so the new recording starts at its
            // beginning.
            m_playedFrom = m_made;
        }
    }
    if (samples == nullptr || samples->empty())
        std::fill(out, out + count, int16_t{0});
    else
    {
        const uint64_t length = samples->size();
        for (size_t i = 0; i < count; ++i)
            out[i] = (*samples)[static_cast<size_t>((m_made + i - m_playedFrom) % length)];
    }
    m_made += count;
    return count;
}

void SetFileCaptureSamples(std::vector<int16_t> samples)
{
    auto kept = std::make_shared<const std::vector<int16_t>>(std::move(samples));
    const std::lock_guard hold(Tape().lock);
    Tape().samples = std::move(kept);
    ++Tape().generation;
}

void RegisterVoiceCapture(const std::string& name, VoiceCaptureFactory factory)
{
    SCaptureRegistry& registry = CaptureRegistry();
    const std::lock_guard hold(registry.lock);
    registry.factories[name] = std::move(factory);
}

std::unique_ptr<VoiceCapture> CreateVoiceCapture(const std::string& name)
{
    SCaptureRegistry& registry = CaptureRegistry();
    VoiceCaptureFactory factory;
    {
        // The factory is copied out and run after the lock is released, so it may itself register
        // or create microphones without blocking on this mutex.
        const std::lock_guard hold(registry.lock);
        if (const auto found = registry.factories.find(name); found != registry.factories.end())
            factory = found->second;
    }
    if (factory)
    {
        if (std::unique_ptr<VoiceCapture> capture = factory())
            return capture;
    }
    // Reached also when a registered factory gives null, so a factory registered as "file" goes
    // before the built-in one.
    if (name == "file")
        return std::make_unique<FileVoiceCapture>();
    return std::make_unique<NullVoiceCapture>();
}

std::string ChooseVoiceCaptureName(const std::string& setting)
{
    if (const std::optional<std::string> chosen = GetEnvironmentValue("TARNHELVE_VOICE_INPUT"))
        return *chosen;
    return setting.empty() ? std::string("sdl") : setting;
}

} // namespace platform
