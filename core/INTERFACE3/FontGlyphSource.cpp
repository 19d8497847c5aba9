/*
 * Supplies the metrics and bitmaps of interface fonts from DejaVu face files and reads two font
 * settings. MakeDejaVuGlyphSource derives a file name from the font's face name, weight and italic
 * flag, loads the bytes and opens the face at the font's pixel height. A factory installed in the
 * global pointer replaces it for callers that ask GetFontGlyphSourceFactory.
 */
#include "core/INTERFACE3/FontGlyphSource.h"

#include "core/CSWDFile.h"
#include "core/CSettingsKey.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/INTERFACE3/CIfFont.h"
#include "platform/FontFace.h"
#include "platform/GlyphRasterizer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{

// Forwards to the platform face, which the factory must have opened before any other call.
class DejaVuSource : public IFontGlyphSource
{
public:
    platform::FontFace face;
    int32_t LineHeight() override { return face.LineHeight(); }
    int32_t Ascent() override { return face.Ascent(); }
    int32_t Advance(char32_t code) override { return face.Advance(code); }
    void Render(char32_t code, int32_t width, int32_t height, uint8_t* cell) override
    {
        face.Render(code, width, height, cell);
    }
};

// The bytes of a face file: "Fonts\NAME" of the file system, else the system's font folder.
std::vector<uint8_t> FaceBytes(const std::string& fileName)
{
    std::vector<uint8_t> bytes;
    CStr path;
    FormatPath(path, "Fonts", "%s", fileName.c_str());
    CSWDFile file;
    if (file.open(path, CStream::ModeRead) != 0)
    {
        // To the end of the stream: a compressed entry's length is that of its stored bytes.
        uint8_t chunk[65536];
        while (file.IsGood())
        {
            int32_t count = 0;
            file.ReadSome(chunk, sizeof chunk, count);
            // A negative count would put the end of the range before its start, so it counts as 0.
            bytes.insert(bytes.end(), chunk, chunk + std::max(count, 0));
        }
        // Only a stream read to its end is accepted; after any other stop the partial bytes are
        // dropped and the system folder is tried.
        if (file.GetState() == CStream::StateEnd && !bytes.empty())
            return bytes;
        bytes.clear();
    }
    const std::filesystem::path system =
        std::filesystem::path(platform::GlyphRasterizer::DefaultFontPath).parent_path() / fileName;
    std::ifstream in(system, std::ios::binary);
    if (in)
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Empty when neither place has the file; opening the face then has to report it.
    return bytes;
}

FontGlyphSourceFactory g_factory = nullptr;

} // namespace

std::unique_ptr<IFontGlyphSource> MakeDejaVuGlyphSource(const CIfFont& font, std::string& error)
{
    const std::string fileName = platform::FontFace::FileNameFor(font.faceName, font.weight, font.italic != 0);
    auto source = std::make_unique<DejaVuSource>();
    if (!source->face.Open(FaceBytes(fileName), font.pixelHeight, error))
    {
        error = fileName + ": " + error;
        return nullptr;
    }
    return source;
}

void SetFontGlyphSourceFactory(FontGlyphSourceFactory factory)
{
    g_factory = factory;
}

FontGlyphSourceFactory GetFontGlyphSourceFactory()
{
    // Never null, so callers can call the result directly.
    return g_factory != nullptr ? g_factory : &MakeDejaVuGlyphSource;
}

uint32_t FontCharsetSetting()
{
    CSettingsKey key(CSettingsKey::Root(), "Interface");
    return key.GetDword("Charset", 1);
}

bool UseFontsCacheSetting()
{
    CSettingsKey key(CSettingsKey::Root(), "Interface");
    return key.GetDword("UseFontsCache", 1) != 0;
}
