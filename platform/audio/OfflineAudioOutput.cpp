/*
 * Lists a configurable number of made-up devices and mixes on the caller's thread, inside Render.
 * Open stores the mixer that Render pulls from, and Close drops it.
 */
#include "platform/audio/OfflineAudioOutput.h"

#include "platform/audio/SoundMixer.h"

#include <string>

namespace platform
{

std::vector<std::string> OfflineAudioOutput::ListDevices(size_t limit)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < m_options.devices && names.size() < limit; ++i)
        names.push_back("Offline " + std::to_string(i));
    return names;
}

bool OfflineAudioOutput::Open(size_t device, std::shared_ptr<SoundMixer> mixer)
{
    if (!m_options.opens || device >= static_cast<size_t>(m_options.devices) || mixer == nullptr)
        return false;
    m_mixer = std::move(mixer);
    // Counts successful opens only; Close does not lower it.
    ++m_opens;
    return true;
}

void OfflineAudioOutput::Close()
{
    m_mixer.reset();
}

std::vector<int16_t> OfflineAudioOutput::Render(int32_t frames)
{
    // Two samples a frame, zeroed first: 3 frames make 6 samples. A count of zero or less gives an
    // empty vector.
    std::vector<int16_t> out(static_cast<size_t>(frames > 0 ? frames : 0) * 2, 0);
    if (m_mixer != nullptr && frames > 0)
        m_mixer->Mix(out.data(), frames);
    return out;
}

} // namespace platform
