#pragma once

// What the sound benchmarks share: files written into the program's own folder and the sound layer opened on the
// offline output (positioned sounds, nothing mixed unless a benchmark renders).
#include "core/CSWDFileSystem.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/OfflineAudioOutput.h"
#include "sound/DXSound.h"
#include "sound/Sound.h"
#include "sound/WaveFileWriter.h"
#include "tools/soundtext/SoundSynth.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace benchsound
{

// Writes the bytes, making the folders on the way.
inline void WriteBenchFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes the sound tool's default tone of that length as <folder>/Wave22KH/<name> and adds it to the file system.
inline void AddToneWave(CSWDFileSystem& files, const std::string& folder, const std::string& name, double seconds)
{
    soundtext::SSynthSpec spec;
    spec.seconds = seconds;
    const std::vector<int16_t> samples = soundtext::Synthesise(spec);
    SWaveFileFormat format;
    WriteBenchFile(folder + "/Wave22KH/" + name, WriteWaveBytes(format, samples.data(), samples.size()));
    files.AddFile(folder.c_str(), ("Wave22KH\\" + name).c_str());
}

// Opens the sound layer at 22 kHz stereo with positioned sounds on the offline output, which stays in place while
// the returned override lives.
inline std::unique_ptr<platform::AudioOutputOverride> OpenOfflineSound()
{
    auto output = std::make_unique<platform::AudioOutputOverride>(
        [] { return std::make_unique<platform::OfflineAudioOutput>(); });
    SoundSetStartParameters(13, 15, 30, 900);
    DXSoundProbe(nullptr, 2, 22050);
    DXSoundInit(nullptr, 2, 22050, 1);
    DXSoundUseHardware();
    return output;
}

} // namespace benchsound
