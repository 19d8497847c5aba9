// Music tool: makes and inspects ".tws" music tracks (MPEG-1 audio Layer II).
//   musictool synth OUT.wav [seed=N] [mood=menu|day|night|battle|statistics] [seconds=S] [rate=R]
//   musictool encode IN.wav OUT.tws [bitrate=KBIT] [mode=stereo|joint|dual|mono] [bound=4..16] [crc=1]
//   musictool info FILE.tws
//   musictool decode FILE.tws OUT.wav       (16-bit stereo at half the file's rate, as the game plays it)
#include "sound/CWave.h"
#include "sound/WaveFileWriter.h"
#include "sound/mpeg/WaveStream.h"
#include "tools/mpegenc/LayerTwoEncoder.h"
#include "tools/mpegenc/TuneSynth.h"
#include "tools/support/FileBytes.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{

// Returns 2, the exit status for bad arguments, so that callers can return it directly; failures
// to read, parse, encode, decode or write give 1.
int Usage()
{
    std::fputs("usage: musictool synth OUT.wav [seed=N] [mood=menu|day|night|battle|statistics] [seconds=S] [rate=R]\n"
               "       musictool encode IN.wav OUT.tws [bitrate=KBIT] [mode=stereo|joint|dual|mono] [bound=4..16]"
               " [crc=1]\n"
               "       musictool info FILE.tws\n"
               "       musictool decode FILE.tws OUT.wav\n",
               stderr);
    return 2;
}

// Splits each word at its first equals sign, so a value may be empty or hold further equals signs.
// A repeated key keeps its last value, and unknown keys are stored without complaint.
bool ParseOptions(int argc, char** argv, int first, std::map<std::string, std::string>& options)
{
    for (int i = first; i < argc; ++i)
    {
        const std::string word = argv[i];
        const size_t equals = word.find('=');
        if (equals == std::string::npos || equals == 0)
        {
            std::fprintf(stderr, "musictool: expected key=value, got \"%s\"\n", argv[i]);
            return false;
        }
        options[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return true;
}

// An absent key succeeds and leaves the value untouched, so callers set their defaults in the
// variable before the call.
bool Number(const std::map<std::string, std::string>& options, const char* key, double& value)
{
    const auto found = options.find(key);
    if (found == options.end())
        return true;
    char* end = nullptr;
    value = std::strtod(found->second.c_str(), &end);
    // The whole text must be consumed: an empty value stops at its start and "12x" stops at the x,
    // so both are refused, while "1e3" passes as 1000.
    if (end == found->second.c_str() || *end != '\0')
    {
        std::fprintf(stderr, "musictool: %s must be a number\n", key);
        return false;
    }
    return true;
}

// Relies on main having checked that argv[2], the output path, exists; options begin after it.
int Synth(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    if (!ParseOptions(argc, argv, 3, options))
        return 2;
    double seed = 1.0;
    double seconds = 30.0;
    double rate = 44100.0;
    if (!Number(options, "seed", seed) || !Number(options, "seconds", seconds) || !Number(options, "rate", rate))
        return 2;
    const std::string mood = options.count("mood") != 0 ? options["mood"] : "menu";
    // The mood has to be checked here, because SynthesiseTune would quietly play its first mood
    // for an unknown name. The limits on seconds also bound the memory used, as the whole tune is
    // held at once.
    if (!mpegenc::IsTuneMood(mood) || seconds <= 0.0 || seconds > 3600.0 || rate < 8000.0 || rate > 48000.0)
    {
        std::fputs("musictool: unknown mood, or seconds or rate out of range\n", stderr);
        return 2;
    }
    const std::vector<int16_t> samples =
        mpegenc::SynthesiseTune(static_cast<uint32_t>(seed), mood, seconds, static_cast<int32_t>(rate));
    SWaveFileFormat format;
    // Cut to a whole number just as in the call above, so the header agrees with the samples:
    // 22050.7 gives 22050 in both.
    format.rate = static_cast<uint32_t>(rate);
    format.channels = 2;
    if (!WriteWholeFile(argv[2], WriteWaveBytes(format, samples.data(), samples.size())))
    {
        std::fprintf(stderr, "musictool: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

// Reads the wave file, applies the options, fits the channel count to the requested mode, then
// encodes in memory. The output is written only after encoding succeeds, so a refused format
// leaves an existing file as it was.
int Encode(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    std::map<std::string, std::string> options;
    if (!ParseOptions(argc, argv, 4, options))
        return 2;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(argv[2], bytes))
    {
        std::fprintf(stderr, "musictool: cannot read %s\n", argv[2]);
        return 1;
    }
    SWaveImage image;
    const char* why = nullptr;
    if (!ParseRiffWave(bytes.data(), bytes.size(), false, image, &why))
    {
        std::fprintf(stderr, "musictool: %s is no usable wave file: %s\n", argv[2], why != nullptr ? why : "");
        return 1;
    }
    mpegenc::SEncodeOptions encode;
    double bitRate = 128.0;
    double bound = 16.0;
    double crc = 0.0;
    if (!Number(options, "bitrate", bitRate) || !Number(options, "bound", bound) || !Number(options, "crc", crc))
        return 2;
    // The option is in kbit and the encoder wants bits per second. The fraction is cut before
    // multiplying, so 128.9 still gives 128000.
    encode.bitRate = static_cast<int32_t>(bitRate) * 1000;
    // Inverts the encoder's rule that the first shared subband is 4 * extension + 4: bounds 4, 8,
    // 12 and 16 give 0, 1, 2 and 3. A bound in between rounds down, so 10 gives 1 and acts as 8.
    // The default of 16 matches the default in SEncodeOptions.
    encode.modeExtension = (static_cast<int32_t>(bound) - 4) / 4;
    encode.crc = crc != 0.0;
    // Without this key the mode stays -1: the encoder picks by the channel count and neither
    // conversion below runs.
    if (options.count("mode") != 0)
    {
        // The numbers are those of SEncodeOptions::mode and must change together with it.
        static const std::map<std::string, int32_t> modes = {{"stereo", 0}, {"joint", 1}, {"dual", 2}, {"mono", 3}};
        const auto found = modes.find(options["mode"]);
        if (found == modes.end())
        {
            std::fputs("musictool: mode is stereo, joint, dual or mono\n", stderr);
            return 2;
        }
        encode.mode = found->second;
    }
    std::vector<int16_t> samples = image.samples;
    int32_t channels = image.channels;
    // A mono mode from stereo input takes the mean; stereo modes from mono input double the channel.
    if (encode.mode == 3 && channels == 2)
    {
        std::vector<int16_t> mono(samples.size() / 2);
        // The sum is formed as int, so two samples of -32768 add to -65536 and halve back to
        // -32768 without overflow. Odd sums round towards zero: 3 and 4 give 3.
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] = static_cast<int16_t>((samples[2 * i] + samples[2 * i + 1]) / 2);
        samples.swap(mono);
        channels = 1;
    }
    else if (encode.mode >= 0 && encode.mode < 3 && channels == 1)
    {
        std::vector<int16_t> stereo(samples.size() * 2);
        for (size_t i = 0; i < samples.size(); ++i)
            stereo[2 * i] = stereo[2 * i + 1] = samples[i];
        samples.swap(stereo);
        channels = 2;
    }
    std::vector<uint8_t> out;
    std::string problem;
    // The encoder counts frames, not single values: 88200 values in 2 channels are 44100 frames.
    // The division must therefore use the channel count as it stands after the conversion above.
    if (!mpegenc::EncodeLayerTwo(samples.data(), samples.size() / static_cast<size_t>(channels),
                                 static_cast<int32_t>(image.rate), channels, encode, out, problem))
    {
        std::fprintf(stderr, "musictool: cannot encode %s: %s\n", argv[2], problem.c_str());
        return 1;
    }
    if (!WriteWholeFile(argv[3], out))
    {
        std::fprintf(stderr, "musictool: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}

// Reports what the walk over the frame headers finds; no audio is decoded.
int Info(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
    {
        std::fprintf(stderr, "musictool: cannot read %s\n", path);
        return 1;
    }
    mpegenc::SStreamInfo info;
    std::string problem;
    if (!mpegenc::DescribeLayerTwo(bytes, info, problem))
    {
        std::fprintf(stderr, "musictool: %s: %s\n", path, problem.c_str());
        return 1;
    }
    // A Layer II frame holds 1152 samples per channel, so 100 frames at 44100 Hz last 2.612
    // seconds. For files made by this tool that includes the encoder's extra frame of silence, so
    // the length comes out longer than the source.
    std::printf("frames %d\nrate %d\nbitrate %d\nmode %s\nbound %d\nsubbands %d\ncrc %s\nseconds %.3f\n", info.frames,
                info.rate, info.bitRate / 1000, mpegenc::ModeName(info.mode), info.bound, info.subbandLimit,
                info.crc ? "yes" : "no", info.frames * 1152.0 / info.rate);
    // Printed only when something follows the last frame, so a script must not expect this line.
    if (info.bytesAfterLastFrame != 0)
        std::printf("trailing bytes %zu\n", info.bytesAfterLastFrame);
    return 0;
}

int Decode(const char* path, const char* outPath)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
    {
        std::fprintf(stderr, "musictool: cannot read %s\n", path);
        return 1;
    }
    std::vector<int16_t> pairs;
    int32_t pairRate = 0;
    if (!DecodeLayerTwoBytes(bytes.data(), bytes.size(), pairs, pairRate))
    {
        std::fprintf(stderr, "musictool: %s does not decode\n", path);
        return 1;
    }
    SWaveFileFormat format;
    // The header takes the rate the decoder reports for its output, not the rate in the file's
    // frames; with that one the result would play too fast.
    format.rate = static_cast<uint32_t>(pairRate);
    format.channels = 2;
    if (!WriteWholeFile(outPath, WriteWaveBytes(format, pairs.data(), pairs.size())))
    {
        std::fprintf(stderr, "musictool: cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Every command needs a path in argv[2], so this one check covers the uses of it below. Encode
    // checks for its second path itself.
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    if (command == "synth")
        return Synth(argc, argv);
    if (command == "encode")
        return Encode(argc, argv);
    if (command == "info")
        return Info(argv[2]);
    // Takes exactly two paths; with any other count control falls through to the usage text, as it
    // does for an unknown command.
    if (command == "decode" && argc == 4)
        return Decode(argv[2], argv[3]);
    return Usage();
}
