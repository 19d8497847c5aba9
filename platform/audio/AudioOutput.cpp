/*
 * Maps backend names to factories and makes audio outputs from them. RegisterAudioOutput fills a
 * process-wide table; CreateAudioOutput tries the override first, then the table, then the
 * built-in outputs, so it always ends with an object. The table and the override are read and
 * changed under the registry's lock.
 */
#include "platform/audio/AudioOutput.h"

#include "platform/Environment.h"
#include "platform/audio/OfflineAudioOutput.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace platform
{

namespace
{

struct Registry
{
    std::mutex lock;
    std::map<std::string, AudioOutputFactory> factories;
    AudioOutputFactory override;
};

Registry& TheRegistry()
{
    // Built on first use, so a backend may register during the static initialisation of another
    // source file.
    static Registry registry;
    return registry;
}

} // namespace

std::vector<std::string> NullAudioOutput::ListDevices(size_t /*limit*/)
{
    return {};
}

bool NullAudioOutput::Open(size_t /*device*/, std::shared_ptr<SoundMixer> /*mixer*/)
{
    return false;
}

void NullAudioOutput::Close() {}

void RegisterAudioOutput(const std::string& name, AudioOutputFactory factory)
{
    Registry& registry = TheRegistry();
    const std::lock_guard hold(registry.lock);
    registry.factories[name] = std::move(factory);
}

std::unique_ptr<AudioOutput> CreateAudioOutput(const std::string& name)
{
    Registry& registry = TheRegistry();
    // The factory is copied under the lock and called after its release: a factory that itself
    // registers or creates outputs would otherwise deadlock on the mutex.
    AudioOutputFactory factory;
    {
        const std::lock_guard hold(registry.lock);
        if (registry.override)
            factory = registry.override;
        else if (const auto found = registry.factories.find(name); found != registry.factories.end())
            factory = found->second;
    }
    if (factory)
    {
        // A factory that answers null counts as a missing one, and the built-in outputs get their
        // turn.
        if (std::unique_ptr<AudioOutput> output = factory())
            return output;
    }
    if (name == "offline")
        return std::make_unique<OfflineAudioOutput>();
    return std::make_unique<NullAudioOutput>();
}

std::string ChooseAudioOutputName(const std::string& setting)
{
    if (const std::optional<std::string> chosen = GetEnvironmentValue("TARNHELVE_SOUND_OUTPUT"))
        return *chosen;
    return setting.empty() ? std::string("sdl") : setting;
}

AudioOutputOverride::AudioOutputOverride(AudioOutputFactory factory)
{
    Registry& registry = TheRegistry();
    const std::lock_guard hold(registry.lock);
    // The earlier override is kept and put back by the destructor, so overrides nest; they must be
    // destroyed in reverse order of creation.
    m_previous = std::exchange(registry.override, std::move(factory));
}

AudioOutputOverride::~AudioOutputOverride()
{
    Registry& registry = TheRegistry();
    const std::lock_guard hold(registry.lock);
    registry.override = std::move(m_previous);
}

} // namespace platform
