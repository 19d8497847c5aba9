// texconv: makes texture files (.tex) from PNG pictures and takes them apart again.
//   texconv pack OUT.tex IN.png...   one picture per image, side colour fastest, then variant, level, frame
//       --frames N --levels N --variants N --sides N   the four counts (1 each by default)
//       --mips                 a mip chain down to the level whose shorter side is 1
//       --format 8888|jpeg|device|grey   pixel words, a JPEG block, words the device keeps alone, grey bytes
//       --quality Q            JPEG quality (90)
//       --alpha none|onebit|alpha|mask   the frame's alpha kind (flags 0, 0x10, 0x20, 0x110)
//       --flags HEX            further frame flags
//       --params P1,P2,...     up to five parameter words
//       --share I=J            image I repeats image J (takes no picture of its own)
//   texconv unpack IN.tex OUTDIR     one PNG per image and mip level: image000_level0.png, ...
//   texconv info IN.tex              prints the counts and every image
//   texconv bmp IN.png OUT.bmp       a 24-bit BMP picture
#include "core/CMemoryStream.h"
#include "core/OptionalLibraries.h"
#include "core/TraceLog.h"
#include "graphics/resources/TexFileWriter.h"
#include "graphics/resources/TextureFile.h"
#include "graphics/services/CBmpCodec.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "platform/PngFile.h"
#include "tools/support/FileBytes.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{

const char* const kUsage = "usage: texconv pack OUT.tex IN.png... [--frames N] [--levels N] [--variants N] [--sides N]\n"
                           "                [--mips] [--format 8888|jpeg|device|grey] [--quality Q]\n"
                           "                [--alpha none|onebit|alpha|mask] [--flags HEX] [--params P1,...]\n"
                           "                [--share I=J]...\n"
                           "       texconv unpack IN.tex OUTDIR\n"
                           "       texconv info IN.tex\n"
                           "       texconv bmp IN.png OUT.bmp\n";

// Returns the exit code 1, so a command can report and leave with a single "return Fail(...)".
int Fail(const std::string& text)
{
    std::fprintf(stderr, "texconv: %s\n", text.c_str());
    return 1;
}

// Accepts the text only when the whole of it is a number that fits 32 bits; `value` is left alone
// on failure. In base 16 a leading 0x is allowed too.
bool ParseNumber(const std::string& text, uint32_t& value, int base = 10)
{
    // For an empty text strtoul stops at the terminator, which would pass the test below as the
    // number 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, base);
    // "12x" stops at the x and is refused. The range test matters where unsigned long has 64 bits.
    if (*end != '\0' || parsed > 0xFFFFFFFFul)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

// What the pack command line asks for. The format, quality, flags and parameters apply alike to
// every picture that is read; images listed in `shares` take none of them.
struct PackOptions
{
    TexWriterFile file;
    bool mips = false;
    uint32_t format = CTextureFrame::FormatArgb;
    int32_t quality = 90;
    uint32_t flags = 0;
    uint32_t params[5] = {};
    // Bit k is set when parameter k was given, which tells a parameter given as 0 from one left
    // out: "--params 7,0" gives mask 3.
    uint32_t paramMask = 0;
    // From an image's index to the earlier image it repeats; giving the same index again replaces
    // its target.
    std::map<uint32_t, uint32_t> shares;
    std::vector<std::string> inputs;
};

// Fills `o` from the arguments after OUT.tex and returns 0, or the exit code of the first bad
// argument. Pictures and options may be mixed; the pictures keep their order.
int ParsePack(int argc, char** argv, PackOptions& o)
{
    for (int i = 3; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0)
        {
            o.inputs.push_back(arg);
            continue;
        }
        // The one option without a value, so it is handled before the next argument is demanded
        // and consumed.
        if (arg == "--mips")
        {
            o.mips = true;
            continue;
        }
        if (i + 1 >= argc)
            return Fail(arg + " needs a value");
        const std::string value = argv[++i];
        uint32_t number = 0;
        if (arg == "--frames" || arg == "--levels" || arg == "--variants" || arg == "--sides")
        {
            // A zero count is refused because the four counts are multiplied into the number of
            // images.
            if (!ParseNumber(value, number) || number == 0)
                return Fail("bad count " + value);
            (arg == "--frames" ? o.file.frames
             : arg == "--levels" ? o.file.levels
             : arg == "--variants" ? o.file.variants
                                   : o.file.sideColours) = number;
        }
        else if (arg == "--format")
        {
            if (value == "8888")
                o.format = CTextureFrame::FormatArgb;
            else if (value == "jpeg")
                o.format = CTextureFrame::FormatJpeg;
            else if (value == "device")
                o.format = CTextureFrame::FormatDevice8888;
            else if (value == "grey")
                o.format = CTextureFrame::FormatGrey;
            else
                return Fail("unknown format " + value);
        }
        else if (arg == "--quality")
        {
            if (!ParseNumber(value, number) || number > 100)
                return Fail("bad quality " + value);
            o.quality = static_cast<int32_t>(number);
        }
        else if (arg == "--alpha")
        {
            const std::map<std::string, uint32_t> kinds = {
                {"none", 0}, {"onebit", 0x10}, {"alpha", 0x20}, {"mask", 0x110}};
            const auto found = kinds.find(value);
            if (found == kinds.end())
                return Fail("unknown alpha kind " + value);
            // Flags gather by OR, so --alpha and --flags work together in either order: "--alpha
            // alpha --flags 4" gives 0x24. A second --alpha adds to the first and does not replace
            // it.
            o.flags |= found->second;
        }
        else if (arg == "--flags")
        {
            if (!ParseNumber(value, number, 16))
                return Fail("bad flags " + value);
            o.flags |= number;
        }
        else if (arg == "--params")
        {
            size_t start = 0;
            // The bound includes the end of the text, so a trailing comma yields one more, empty
            // piece, which ParseNumber refuses: "1," is an error, not a list of one.
            for (int32_t k = 0; start <= value.size(); ++k)
            {
                const size_t comma = value.find(',', start);
                const std::string piece = value.substr(start, comma == std::string::npos ? comma : comma - start);
                // The index is tested first, so a sixth piece is refused before anything is stored
                // past the array.
                if (k >= 5 || !ParseNumber(piece, number))
                    return Fail("bad parameter list " + value);
                o.params[k] = number;
                o.paramMask |= 1u << k;
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        }
        else if (arg == "--share")
        {
            const size_t equals = value.find('=');
            uint32_t to = 0;
            // "5=2" makes image 5 repeat image 2. The target must come before the repeating image,
            // so a repeat never points at itself or forward.
            if (equals == std::string::npos || !ParseNumber(value.substr(0, equals), number) ||
                !ParseNumber(value.substr(equals + 1), to) || to >= number)
                return Fail("bad share " + value + " (I=J with J before I)");
            o.shares[number] = to;
        }
        else
        {
            return Fail("unknown option " + arg);
        }
    }
    return 0;
}

// Builds the image list in index order, taking each image either from the shares or from the next
// picture, then has the whole file turned into bytes before the output is opened. A bad picture
// therefore leaves an existing output file untouched.
int Pack(int argc, char** argv)
{
    PackOptions o;
    if (const int failed = ParsePack(argc, argv, o); failed != 0)
        return failed;
    // The first factor is widened so the product is formed in 64 bits; in 32 bits 65536 frames by
    // 65536 levels would wrap to 0.
    const uint64_t total =
        static_cast<uint64_t>(o.file.frames) * o.file.sideColours * o.file.levels * o.file.variants;
    const uint64_t images = total < 2 ? 1 : total;
    if (images > 65536)
        return Fail("more than 65536 images");
    // A shared image takes no picture, so four images with one share need exactly three pictures.
    if (o.inputs.size() + o.shares.size() != images)
        return Fail("the counts ask for " + std::to_string(images) + " images; " + std::to_string(o.inputs.size()) +
                    " pictures and " + std::to_string(o.shares.size()) + " shared images were given");
    // Advances only for images that read a picture. With four images and "--share 2=0" the three
    // pictures become images 0, 1 and 3.
    size_t next = 0;
    for (uint32_t i = 0; i < images; ++i)
    {
        TexWriterImage image;
        const auto share = o.shares.find(i);
        // A repeat carries just the index of its source; its size, format and pixels stay unset
        // here.
        if (share != o.shares.end())
        {
            image.repeatOf = static_cast<int32_t>(share->second);
            o.file.images.push_back(image);
            continue;
        }
        const std::string& path = o.inputs[next++];
        std::vector<uint32_t> pixels;
        std::string error;
        if (!platform::PngRead(path, image.width, image.height, pixels, error))
            return Fail(path + ": " + error);
        image.flags = o.flags;
        image.format = o.format;
        image.jpegQuality = o.quality;
        std::copy(o.params, o.params + 5, image.params);
        image.paramMask = o.paramMask;
        // A JPEG image keeps a single level even when --mips is given.
        image.levels = o.mips && o.format != CTextureFrame::FormatJpeg ? MaxMipLevels(image.width, image.height) : 1;
        // Done before the mip chain is built, so the smaller levels come from grey values as well.
        // Each word then holds 0 to 255 in its low byte: red 30, green 60, blue 90 become 60, and
        // the alpha is dropped.
        if (o.format == CTextureFrame::FormatGrey)
        {
            // Grey bytes: the mean of red, green and blue.
            for (uint32_t& p : pixels)
                p = ((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF)) / 3;
        }
        // With one level the decoded pixels are moved, not copied, so `pixels` must not be used
        // after this.
        image.pixels = image.levels > 1 ? BuildMipChain(pixels.data(), image.width, image.height, image.levels)
                                        : std::move(pixels);
        o.file.images.push_back(std::move(image));
    }
    std::string error;
    const std::vector<uint8_t> bytes = WriteTexFile(o.file, error);
    // An empty result is the writer's sign of failure, with the reason in `error`.
    if (bytes.empty())
        return Fail(error);
    if (!WriteWholeFile(argv[2], bytes))
        return Fail(std::string("cannot write ") + argv[2]);
    return 0;
}

// Loads a texture file through a memory stream; `texture` receives the images and `info` the
// counts. A file that cannot be read and one that cannot be parsed both give false.
bool ReadTex(const char* path, CTexture& texture, TextureFileInfo& info)
{
    std::vector<uint8_t> bytes;
    // The stream takes its size as a signed 32-bit number, so a longer file is refused before the
    // cast.
    if (!ReadWholeFile(path, bytes) || bytes.size() > 0x7FFFFFFF)
        return false;
    auto size = static_cast<int32_t>(bytes.size());
    // The extra byte keeps the allocation above zero for an empty file.
    auto* block = new uint8_t[bytes.size() + 1];
    std::copy(bytes.begin(), bytes.end(), block);
    int32_t result = 0;
    {
        // The stream is handed the addresses of the buffer pointer and the size. The inner block
        // ends its life before the buffer is deleted.
        CMemoryStream stream(&block, &size, CStream::ModeRead);
        // Every side colour is kept: the tool shows the file as it is.
        result = TextureReadStream(texture, stream, path, info, 65536, 0xFFFFFFFF);
    }
    delete[] block;
    return result != 0;
}

// Writes every level of every image as its own PNG. A repeated image is written again under its
// own index. The first picture that cannot be written ends the run, and those already written
// stay.
int Unpack(const char* path, const std::string& folder)
{
    CTexture texture;
    TextureFileInfo info;
    if (!ReadTex(path, texture, info))
        return Fail(std::string(path) + " is not a readable texture file");
    for (int32_t i = 0; i < texture.GetFrameCount(); ++i)
    {
        const CTextureFrame* frame = texture.GetFrame(i);
        // Where the current level starts in the frame's data, counted in pixels, which for grey
        // frames are single bytes.
        int64_t offset = 0;
        int64_t region = static_cast<int64_t>(frame->m_width) * frame->m_height;
        int32_t w = frame->m_width;
        int32_t h = frame->m_height;
        for (int32_t level = 0; level < frame->m_mipLevels; ++level)
        {
            std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
            for (size_t k = 0; k < pixels.size(); ++k)
            {
                // Grey 0x80 is spread over the three colour bytes and made opaque: 0xFF808080.
                // Other formats are read as whole pixel words, with their alpha.
                if (frame->m_format == CTextureFrame::FormatGrey)
                    pixels[k] = 0xFF000000u | 0x010101u * frame->GetBytes()[offset + static_cast<int64_t>(k)];
                else
                    pixels[k] = frame->GetPixels()[offset + static_cast<int64_t>(k)];
            }
            char name[64];
            std::snprintf(name, sizeof name, "/image%03d_level%d.png", i, level);
            std::string error;
            if (!platform::PngWrite(folder + name, w, h, pixels.data(), false, error))
                return Fail(folder + name + ": " + error);
            // The levels lie one after another, each taking a quarter of the space before it. An
            // 8x4 image has 32, 8 and 2 pixels, so its levels start at 0, 32 and 40.
            offset += region;
            region >>= 2;
            // A side stops at 1, so a long narrow image still has a row or column to write.
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    }
    return 0;
}

// Prints the four counts, then one line per image; a repeat gets a short line that names its
// source.
int Info(const char* path)
{
    CTexture texture;
    TextureFileInfo info;
    if (!ReadTex(path, texture, info))
        return Fail(std::string(path) + " is not a readable texture file");
    std::printf("frames %u side colours %u levels %u variants %u\n", info.frames, info.sideColours, info.levels,
                info.variants);
    for (int32_t i = 0; i < texture.GetFrameCount(); ++i)
    {
        const CTextureFrame* frame = texture.GetFrame(i);
        int32_t repeats = -1;
        // Images that repeat one another share the same frame object, so comparing pointers finds
        // them. The search ends at the first match: if images 0, 2 and 5 share a frame, both 2 and
        // 5 name 0.
        for (int32_t j = 0; j < i && repeats < 0; ++j)
            repeats = texture.GetFrame(j) == frame ? j : -1;
        if (repeats >= 0)
        {
            std::printf("image %d repeats %d\n", i, repeats);
            continue;
        }
        std::printf("image %d flags %08X format %08X %dx%d mips %d params %u %u %u %u %u\n", i, frame->m_flags,
                    frame->m_format, frame->m_width, frame->m_height, frame->m_mipLevels, frame->m_params[0],
                    frame->m_params[1], frame->m_params[2], frame->m_params[3], frame->m_params[4]);
    }
    return 0;
}

// Reads a PNG and stores it as a bitmap with 24 bits a pixel, which leaves no room for the alpha.
int Bmp(const char* in, const char* out)
{
    int32_t w = 0;
    int32_t h = 0;
    std::vector<uint32_t> pixels;
    std::string error;
    if (!platform::PngRead(in, w, h, pixels, error))
        return Fail(std::string(in) + ": " + error);
    const std::vector<uint8_t> bytes = CBmpCodec::Encode(pixels.data(), w, h, 24);
    if (bytes.empty())
        return Fail("a picture of that size cannot be a bitmap");
    if (!WriteWholeFile(out, bytes))
        return Fail(std::string("cannot write ") + out);
    return 0;
}

} // namespace

// Picks the command by name and argument count. The exit code is 0 on success, 1 when a command
// fails and 2 when the arguments match no command, which also prints the usage.
int main(int argc, char** argv)
{
    DiscardTraceLog();
    BindJpegLibrary();
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "pack" && argc >= 4)
        return Pack(argc, argv);
    if (command == "unpack" && argc == 4)
        return Unpack(argv[2], argv[3]);
    if (command == "info" && argc == 3)
        return Info(argv[2]);
    if (command == "bmp" && argc == 4)
        return Bmp(argv[2], argv[3]);
    std::fputs(kUsage, stderr);
    return 2;
}
