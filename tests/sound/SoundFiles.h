/*
 * Builds wave images in memory and places them where the sound layer looks for its files. The byte
 * helpers append numbers, wrap bodies in chunks and join chunks into a RIFF image, which gives a
 * test control of each header field; MonoWave goes through the wave file writer instead, with
 * samples such as those from Tone. The fixture directs the program's paths, file system and output
 * rate at a temporary folder, so its SetUp has to run before waves are added or loaded.
 */
#pragma once

// Wave files for the sound tests: hand-made RIFF images and a file system in a test folder.
#include "core/CSWDFileSystem.h"
#include "sound/DXSound.h"
#include "sound/WaveFileWriter.h"
#include "tests/support/TempDir.h"
#include "tools/soundtext/SoundSynth.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace soundtest
{

// Lowest byte first: 0x11223344 is appended as 44 33 22 11.
inline void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The id needs at least four characters. The size counts the body alone and no pad byte is added,
// so a 3-byte body gives 11 bytes.
inline std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> out(id, id + 4);
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline std::vector<uint8_t> FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    std::vector<uint8_t> body;
    Put16(body, tag);
    Put16(body, channels);
    Put32(body, rate);
    // For 22050 Hz, mono, 16 bits this is 44100 bytes a second, and the block size below is 2.
    Put32(body, rate * channels * bits / 8);
    Put16(body, static_cast<uint16_t>(channels * bits / 8));
    Put16(body, bits);
    return body;
}

// "RIFF", a size, "WAVE", then the chunks as given.
inline std::vector<uint8_t> Riff(const std::vector<std::vector<uint8_t>>& chunks)
{
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    // The four bytes of "WAVE" count towards the size, but "RIFF" and the size field do not.
    size_t size = 4;
    for (const auto& c : chunks)
        size += c.size();
    Put32(out, static_cast<uint32_t>(size));
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    for (const auto& c : chunks)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

inline std::vector<uint8_t> MonoWave(const std::vector<int16_t>& samples, uint32_t rate = 22050)
{
    SWaveFileFormat format;
    format.rate = rate;
    return WriteWaveBytes(format, samples.data(), samples.size());
}

inline std::vector<int16_t> Tone(double frequency, double seconds, uint32_t rate = 22050, uint16_t channels = 1)
{
    soundtext::SSynthSpec spec;
    spec.frequency = frequency;
    spec.seconds = seconds;
    spec.rate = rate;
    spec.channels = channels;
    return soundtext::Synthesise(spec);
}

// A test folder mounted as the program's file system, with the sound device's rate set for the wave folders.
class SoundFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.UseForProgramPaths();
        m_files.SetOutputFolder((m_dir.Path().string() + "/output/").c_str());
        CSWDFileSystem::SetInstance(&m_files);
        DXSoundState().outputRate = 22050;
    }
    void TearDown() override
    {
        DXSoundState().outputRate = 0;
        CSWDFileSystem::SetInstance(nullptr);
    }
    // Writes a file of the 22 kHz wave folder ("special\rain.wav" lands in Wave22KH/special/rain.wav).
    void AddWave(const std::string& name, const std::vector<uint8_t>& bytes, const char* folder = "Wave22KH")
    {
        std::string path = std::string(folder) + "/" + name;
        for (char& c : path)
            c = c == '\\' ? '/' : c;
        const std::filesystem::path file = m_dir.Path() / path;
        std::filesystem::create_directories(file.parent_path());
        testsupport::WriteFileBytes(file.string(), std::vector<unsigned char>(bytes.begin(), bytes.end()));
        // The file system is given the name with its backslashes, while the file on disk uses
        // forward slashes.
        m_files.AddFile(m_dir.Path().string().c_str(), (std::string(folder) + "\\" + name).c_str());
    }

    testsupport::TempDir m_dir;
    CSWDFileSystem m_files;
};

} // namespace soundtest
