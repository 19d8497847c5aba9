#pragma once

#include "app/state/GameModule.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "graphics/services/CBmpCodec.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/resources/TexFileWriter.h"
#include "tests/graphics/GraphicsFixture.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace graphicstest
{

// Little-endian words of a hand-made file.
inline void Put(std::vector<uint8_t>& bytes, std::initializer_list<uint32_t> words)
{
    for (uint32_t word : words)
    {
        for (int32_t i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
}

// A picture of w x h red-lowest words, each pixel's value from its position and a seed.
inline std::vector<uint32_t> Picture(int32_t w, int32_t h, uint32_t seed = 0)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<uint32_t>((i * 2654435761u + seed * 40503u) & 0xFFFFFF);
    return pixels;
}

inline TexWriterImage Image(int32_t w, int32_t h, uint32_t seed = 0, uint32_t flags = 0)
{
    TexWriterImage image;
    image.width = w;
    image.height = h;
    image.flags = flags;
    image.pixels = Picture(w, h, seed);
    return image;
}

// Graphics over the recording device with a texture manager and a file system whose output folder (written and read
// back by the game's files) is the test's folder. Side colours 0-15 are all in use unless a test says otherwise.
class TextureGraphics : public RecordingGraphics
{
protected:
    TextureGraphics()
    {
        m_fs.SetOutputFolder(folder.Path().string().c_str());
        CSWDFileSystem::SetInstance(&m_fs);
        m_savedColours = Module().colourFlags;
        Module().colourFlags.fill(1);
    }
    ~TextureGraphics() override
    {
        Module().colourFlags = m_savedColours;
        CSWDFileSystem::SetInstance(nullptr);
    }

    void WriteFile(const char* name, const std::vector<uint8_t>& bytes)
    {
        CSWDFile file(name, CStream::ModeWrite);
        file.write(bytes.data(), static_cast<int32_t>(bytes.size()));
        ASSERT_EQ(file.Close(), 1) << name;
    }
    void WriteTex(const char* name, const TexWriterFile& file)
    {
        std::string error;
        ASSERT_TRUE(SaveTexFile(name, file, error)) << name << ": " << error;
    }
    // A one-image texture file of w x h.
    void WriteSimple(const char* name, int32_t w = 4, int32_t h = 4, uint32_t seed = 0, uint32_t flags = 0)
    {
        TexWriterFile file;
        file.images.push_back(Image(w, h, seed, flags));
        WriteTex(name, file);
    }
    static void UseColours(std::initializer_list<int32_t> colours)
    {
        Module().colourFlags.fill(0);
        for (int32_t c : colours)
            Module().colourFlags[static_cast<size_t>(c)] = 1;
    }

    CSWDFileSystem m_fs;
    std::array<int32_t, 16> m_savedColours{};
    CTextureManager textures;
};

} // namespace graphicstest
