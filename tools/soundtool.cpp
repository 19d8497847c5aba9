// Sound tool: makes wave files from a description of the sound.
//   soundtool synth OUT.wav SHAPE [key=value ...] [bits=8]   RIFF PCM (16-bit unless bits=8)
//   soundtool ogg OUT.ogg SHAPE [key=value ...] [quality=Q]  Ogg Vorbis (fixed stream serial)
//   soundtool resample IN.wav OUT.wav RATE                   16-bit PCM at another sample rate
//   soundtool speak OUT.wav VOICE TEXT [speed=WPM]           TEXT spoken by espeak-ng (22050 Hz mono 16-bit)
// SHAPE is sine, square or noise; keys: rate, channels, seconds, freq, amp, seed, attack, release, lowpass, pan.
#include "sound/WaveFileWriter.h"
#include "tools/soundtext/SoundSynth.h"
#include "tools/soundtext/Speech.h"
#include "tools/soundtext/WaveTools.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// Returns 2, the exit code for a bad command line, so that callers can return the call itself.
int Usage()
{
    std::fputs("usage: soundtool synth OUT.wav SHAPE [key=value ...] [bits=8]\n"
               "       soundtool ogg OUT.ogg SHAPE [key=value ...] [quality=Q]\n"
               "       soundtool resample IN.wav OUT.wav RATE\n"
               "       soundtool speak OUT.wav VOICE TEXT [speed=WPM]\n"
               "SHAPE: sine, square or noise; keys: rate, channels, seconds, freq, amp, seed, attack, release,\n"
               "lowpass, pan.\n",
               stderr);
    return 2;
}

bool WriteFile(const char* path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing writes out what is still buffered, so the state is tested only afterwards. A failed
    // open is caught by the same test, because the stream then stays in its failed state.
    out.close();
    return static_cast<bool>(out);
}

std::vector<uint8_t> WaveBytes(const soundtext::SPcmWave& wave)
{
    // Only the rate and channels are set; the sample size stays at the format's own default.
    SWaveFileFormat format;
    format.rate = wave.rate;
    format.channels = wave.channels;
    return WriteWaveBytes(format, wave.samples.data(), wave.samples.size());
}

// Last step of the resample and speak commands: its result is the exit code of the program.
int Finish(const char* path, const std::vector<uint8_t>& bytes)
{
    if (!WriteFile(path, bytes))
    {
        std::fprintf(stderr, "soundtool: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

// A sample rate the wave files carry (1 Hz to 384 kHz); 0 for anything else.
uint32_t ParseRate(const char* text)
{
    char* end = nullptr;
    // Text without digits leaves end at the start, and trailing characters leave it before the
    // terminator, so "" and "44100Hz" both give 0. A minus sign wraps to a huge number, which the
    // range refuses.
    const unsigned long rate = std::strtoul(text, &end, 10);
    return end != text && *end == '\0' && rate >= 1 && rate <= 384000 ? static_cast<uint32_t>(rate) : 0;
}

// A bad rate is a mistake on the command line and gives 2, before any file is opened; trouble with
// the files or their contents gives 1.
int ResampleCommand(const char* in, const char* out, const char* rateText)
{
    const uint32_t rate = ParseRate(rateText);
    if (rate == 0)
    {
        std::fprintf(stderr, "soundtool: %s is no sample rate\n", rateText);
        return 2;
    }
    std::ifstream file(in, std::ios::binary);
    if (!file)
    {
        std::fprintf(stderr, "soundtool: cannot read %s\n", in);
        return 1;
    }
    // The extra parentheses around the first iterator keep the line from being read as the
    // declaration of a function.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    soundtext::SPcmWave wave;
    std::string problem;
    if (!soundtext::ReadPcmWave(bytes.data(), bytes.size(), wave, problem))
    {
        std::fprintf(stderr, "soundtool: %s: %s\n", in, problem.c_str());
        return 1;
    }
    // 128 MiB of samples at most (about six minutes of stereo at 96 kHz): a header's tiny rate must not ask for
    // gigabytes.
    constexpr uint64_t MaxSamples = uint64_t(1) << 26;
    // The product is formed in 64 bits, and the reader has already refused a rate of zero. A
    // million samples marked 1 Hz would become 48000 million at 48000 Hz, far over the limit of
    // 67108864.
    if (wave.samples.size() * uint64_t(rate) / wave.rate > MaxSamples)
    {
        std::fprintf(stderr, "soundtool: %s at %u Hz would be more than %llu samples\n", in, rate,
                     static_cast<unsigned long long>(MaxSamples));
        return 1;
    }
    // The conversion needs the old rate, so the wave takes the new one only afterwards.
    wave.samples = soundtext::Resample(wave.samples, wave.channels, wave.rate, rate);
    wave.rate = rate;
    return Finish(out, WaveBytes(wave));
}

// Expects OUT.wav, the voice and the text in argv[2] to argv[4], and perhaps a speed in argv[5].
int SpeakCommand(int argc, char** argv)
{
    int32_t speed = 160;
    if (argc == 6)
    {
        const std::string word = argv[5];
        char* end = nullptr;
        // Without the "speed=" prefix end stays null and the test below refuses the word. An empty
        // number gives 0, which is under the lowest speed of 80.
        const long value = word.rfind("speed=", 0) == 0 ? std::strtol(word.c_str() + 6, &end, 10) : 0;
        if (end == nullptr || *end != '\0' || value < 80 || value > 450)
            return Usage();
        speed = static_cast<int32_t>(value);
    }
    else if (argc != 5)
        return Usage();
    soundtext::SPcmWave wave;
    std::string problem;
    // The version is checked first, and nothing is spoken if that fails; either call leaves its
    // reason in problem.
    if (!soundtext::CheckSpeechProgram(problem) || !soundtext::Speak(argv[3], speed, argv[4], wave, problem))
    {
        std::fprintf(stderr, "soundtool: %s\n", problem.c_str());
        return 1;
    }
    return Finish(argv[2], WaveBytes(wave));
}

} // namespace

int main(int argc, char** argv)
{
    // Four is the least that synth and ogg need: program, command, output and shape. The other two
    // commands check their exact counts themselves.
    if (argc < 4)
        return Usage();
    const std::string command = argv[1];
    if (command == "resample")
        return argc == 5 ? ResampleCommand(argv[2], argv[3], argv[4]) : Usage();
    if (command == "speak")
        return SpeakCommand(argc, argv);
    if (command != "synth" && command != "ogg")
        return Usage();
    std::vector<std::string> words;
    int bits = 16;
    float quality = 0.3f;
    // The options for the output format are taken out here because ParseSynthSpec refuses keys it
    // does not know. What is left must begin with the shape. Only the exact word bits=8 is taken,
    // so bits=16 goes on to the parser and is refused.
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
    // Both commands start from the same samples; only the way they are packed differs.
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
        // An empty result is how the encoder reports a refusal. Testing it before the file is
        // opened leaves an existing output file untouched.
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
