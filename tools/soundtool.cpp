// Sound tool: makes wave files from a description of the sound.
//   soundtool synth OUT.wav SHAPE [key=value ...] [bits=8]   RIFF PCM (16-bit unless bits=8)
//   soundtool ogg OUT.ogg SHAPE [key=value ...] [quality=Q]  Ogg Vorbis (fixed stream serial)
// SHAPE is sine, square or noise; keys: rate, channels, seconds, freq, amp, seed, attack, release, lowpass, pan.
#include "sound/WaveFileWriter.h"
#include "tools/soundtext/SoundSynth.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{

int Usage()
{
    std::fputs("usage: soundtool synth OUT.wav SHAPE [key=value ...] [bits=8]\n"
               "       soundtool ogg OUT.ogg SHAPE [key=value ...] [quality=Q]\n"
               "SHAPE: sine, square or noise; keys: rate, channels, seconds, freq, amp, seed, attack, release,\n"
               "lowpass, pan.\n",
               stderr);
    return 2;
}

bool WriteFile(const char* path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    const std::string command = argv[1];
    if (command != "synth" && command != "ogg")
        return Usage();
    std::vector<std::string> words;
    int bits = 16;
    float quality = 0.3f;
    for (int i = 3; i < argc; ++i)
    {
        const std::string word = argv[i];
        if (word == "bits=8")
            bits = 8;
        else if (word.rfind("quality=", 0) == 0)
            quality = std::strtof(word.c_str() + 8, nullptr);
        else
            words.push_back(word);
    }
    soundtext::SSynthSpec spec;
    std::string problem;
    if (!soundtext::ParseSynthSpec(words, spec, problem))
    {
        std::fprintf(stderr, "soundtool: %s\n", problem.c_str());
        return 2;
    }
    const std::vector<int16_t> samples = soundtext::Synthesise(spec);
    std::vector<uint8_t> bytes;
    if (command == "synth")
    {
        SWaveFileFormat format;
        format.rate = spec.rate;
        format.channels = spec.channels;
        format.bits = static_cast<uint16_t>(bits);
        bytes = WriteWaveBytes(format, samples.data(), samples.size());
    }
    else
    {
        bytes = soundtext::EncodeOggVorbis(samples, spec.rate, spec.channels, quality);
        if (bytes.empty())
        {
            std::fputs("soundtool: the encoder refused the format\n", stderr);
            return 1;
        }
    }
    if (!WriteFile(argv[2], bytes))
    {
        std::fprintf(stderr, "soundtool: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
