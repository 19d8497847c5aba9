// Video tool: makes and inspects ".twv" videos.
//   twvtool synth OUT.y4m [width=640] [height=256] [pictures=125] [seed=1]
//   twvtool encode IN.y4m OUT.twv [quantiser=4] [gop=12]   (libavcodec's MPEG-1 encoder, I and P pictures)
//   twvtool m1v FILE.twv OUT.m1v                            (a standard MPEG-1 stream of the same pictures)
//   twvtool dump FILE.twv                                   (pictures, slices, quantiser scales)
//   twvtool decode FILE.twv OUT.y4m                         (the game's decoder)
#include "tools/support/FileBytes.h"
#include "tools/twvenc/AvCodec.h"
#include "tools/twvenc/TwvDecode.h"
#include "tools/twvenc/TwvFormat.h"
#include "tools/twvenc/Yuv.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{

// Status 2 marks a command line that could not be understood, while Fail answers 1 for values out
// of range and for work that went wrong.
int Usage()
{
    std::fputs("usage: twvtool synth OUT.y4m [width=640] [height=256] [pictures=125] [seed=1]\n"
               "       twvtool encode IN.y4m OUT.twv [quantiser=4] [gop=12]\n"
               "       twvtool m1v FILE.twv OUT.m1v\n"
               "       twvtool dump FILE.twv\n"
               "       twvtool decode FILE.twv OUT.y4m\n",
               stderr);
    return 2;
}

// The map arrives filled with the defaults, and its keys double as the list of accepted names, so
// a new option starts with an entry in the caller's map. A word given twice keeps its last value.
// Words before a bad one are already stored when this answers false, so callers must give up then.
bool Options(int argc, char** argv, int first, std::map<std::string, int>& options)
{
    for (int i = first; i < argc; ++i)
    {
        const std::string word = argv[i];
        const size_t equals = word.find('=');
        char* end = nullptr;
        // For "gop=12" the '=' is at 3 and the number is read from "12". Without an '=' nothing is
        // parsed and end stays null.
        const long value = equals == std::string::npos ? 0 : std::strtol(word.c_str() + equals + 1, &end, 10);
        // The missing '=' is tested first because the name cannot be cut out without it.
        // "quantiser=4x" leaves end at the 'x' and is refused rather than read as 4.
        if (equals == std::string::npos || options.count(word.substr(0, equals)) == 0 || end == nullptr ||
            *end != '\0')
        {
            std::fprintf(stderr, "twvtool: unknown or bad option \"%s\"\n", argv[i]);
            return false;
        }
        options[word.substr(0, equals)] = static_cast<int>(value);
    }
    return true;
}

// Answers the exit status so that main can report and leave in one return statement.
int Fail(const std::string& problem)
{
    std::fprintf(stderr, "twvtool: %s\n", problem.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Each command takes at least one file name, so argv[1] and argv[2] can be used without
    // further checks from here on.
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    std::string problem;
    if (command == "synth")
    {
        std::map<std::string, int> options{{"width", 640}, {"height", 256}, {"pictures", 125}, {"seed", 1}};
        if (!Options(argc, argv, 3, options))
            return 2;
        // Options stores nothing under an unknown name, so these lookups find existing keys and do
        // not add new ones.
        if (options["width"] < 16 || options["width"] > 4096 || options["height"] < 16 || options["height"] > 4096 ||
            options["pictures"] < 1)
            return Fail("width and height must be 16..4096 and pictures at least 1");
        // A negative seed wraps to a large unsigned one: seed=-1 becomes 4294967295, which still
        // gives a repeatable video.
        const twv::SYuvVideo video = twv::SynthesiseVideo(options["width"], options["height"], options["pictures"],
                                                          static_cast<uint32_t>(options["seed"]));
        return twv::WriteY4m(argv[2], video, problem) ? 0 : Fail(problem);
    }
    // Options may follow the two file names, hence at least 4 arguments here, where the commands
    // without options test for an exact count.
    if (command == "encode" && argc >= 4)
    {
        std::map<std::string, int> options{{"quantiser", 4}, {"gop", 12}};
        if (!Options(argc, argv, 4, options))
            return 2;
        if (options["quantiser"] < 1 || options["quantiser"] > 31 || options["gop"] < 1)
            return Fail("quantiser must be 1..31 and gop at least 1");
        twv::SYuvVideo video;
        if (!twv::ReadY4m(argv[2], video, problem))
            return Fail(problem);
        // The size comes from the input file, so the limits that synth puts on its own options
        // have not been applied to it.
        if (video.width < 16 || video.height < 16)
            return Fail("the pictures must be at least 16 x 16");
        twv::SEncodeOptions encode;
        encode.quantiser = options["quantiser"];
        encode.gop = options["gop"];
        std::vector<uint8_t> m1v;
        std::vector<uint8_t> file;
        // The rewrite runs only when the encoding succeeded, and either step reports through the
        // same problem text. The MPEG-1 stream stays in memory; the frame rate is handed over
        // separately, still as 16.16.
        if (!twv::EncodeMpeg1(video, encode, m1v, problem) || !twv::RewriteToTwv(m1v, video.frameRate, file, problem))
            return Fail(problem);
        return WriteWholeFile(argv[3], file) ? 0 : Fail(std::string("cannot write ") + argv[3]);
    }
    // The commands below take a .twv file as their first operand, so it is loaded once for them.
    // synth and encode must be handled above, as their operand is something else.
    std::vector<uint8_t> file;
    if (!ReadWholeFile(argv[2], file))
        return Fail(std::string("cannot read ") + argv[2]);
    if (command == "m1v" && argc == 4)
    {
        std::vector<uint8_t> m1v;
        if (!twv::TwvToM1v(file, m1v, problem))
            return Fail(problem);
        return WriteWholeFile(argv[3], m1v) ? 0 : Fail(std::string("cannot write ") + argv[3]);
    }
    if (command == "dump" && argc == 3)
    {
        twv::SHeader header;
        std::vector<twv::SPictureInfo> pictures;
        if (!twv::DescribeTwv(file, header, pictures, problem))
            return Fail(problem);
        // The rate is 16.16 fixed point: 25 << 16 is 1638400, which prints as 25.000. The number
        // of pictures found is printed beside the header's own count so that a difference shows.
        std::printf("%u x %u, %.3f pictures per second, %zu pictures (header says %u)\n", header.width,
                    header.height, header.frameRate / 65536.0, pictures.size(), header.pictures);
        for (size_t i = 0; i < pictures.size(); ++i)
        {
            const twv::SPictureInfo& p = pictures[i];
            std::printf("picture %zu at %lld: %c", i, static_cast<long long>(p.offset), p.type == 1 ? 'I' : p.type == 2 ? 'P' : '?');
            if (p.type == 2)
                std::printf(" full_pel %d f_code %d", p.fullPel, p.fCode);
            std::printf(", %zu slices\n", p.slices.size());
            for (const twv::SSliceInfo& s : p.slices)
                std::printf("  slice %02X quantiser %d, %lld bytes\n", s.code, s.quantiser, static_cast<long long>(s.bytes));
        }
        return 0;
    }
    if (command == "decode" && argc == 4)
    {
        twv::SYuvVideo video;
        if (!twv::DecodeTwv(file, video, problem))
            return Fail(problem);
        return twv::WriteY4m(argv[3], video, problem) ? 0 : Fail(problem);
    }
    // Reached by an unknown command and by a known one with the wrong number of arguments, such as
    // decode without an output name.
    return Usage();
}
