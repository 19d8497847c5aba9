#pragma once

#include "platform/audio/SoundTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

class SoundMixer;

// Where the mix goes: a backend lists its devices, opens one at a rate (16-bit stereo) and from then on pulls
// frames from the mixer, on a thread of its own or when asked. Backends are chosen by name at run time.
class AudioOutput
{
public:
    virtual ~AudioOutput() = default;
    // The device names, at most the first `limit`.
    virtual std::vector<std::string> ListDevices(size_t limit) = 0;
    virtual SoundCaps GetCaps() const { return SoundCaps(); }
    // Starts pulling frames from the mixer at its output rate; false when the device cannot be opened.
    virtual bool Open(size_t device, std::shared_ptr<SoundMixer> mixer) = 0;
    // Stops pulling; nothing reaches the mixer after it returns.
    virtual void Close() = 0;
};

// Lists no device: a game started on it runs silent.
class NullAudioOutput : public AudioOutput
{
public:
    std::vector<std::string> ListDevices(size_t limit) override;
    bool Open(size_t device, std::shared_ptr<SoundMixer> mixer) override;
    void Close() override;
};

using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>()>;

// The built-in names are "null" and "offline"; the media layer adds "sdl".
void RegisterAudioOutput(const std::string& name, AudioOutputFactory factory);
// The backend of that name; the null backend for an unknown name.
std::unique_ptr<AudioOutput> CreateAudioOutput(const std::string& name);
// The name in effect: TARNHELVE_SOUND_OUTPUT when set, else the setting's value, else "sdl".
std::string ChooseAudioOutputName(const std::string& setting);

// While it lives, every backend made is the one this factory makes (tests render offline this way).
class AudioOutputOverride
{
public:
    explicit AudioOutputOverride(AudioOutputFactory factory);
    ~AudioOutputOverride();
    AudioOutputOverride(const AudioOutputOverride&) = delete;
    AudioOutputOverride& operator=(const AudioOutputOverride&) = delete;

private:
    AudioOutputFactory m_previous;
};

} // namespace platform
