#pragma once

#include "core/CEntryHeader.h"
#include "core/CGuid.h"
#include "core/CMemoryStream.h"
#include "core/CSWDFileSystem.h"
#include "tests/support/TempDir.h"
#include "world/CTerrainData.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <filesystem>
#include <vector>

namespace testsupport
{

// The default terrain a new empty map is made on ("Terrains\TEREN1.dat", a tile set without tiles), written to a
// temporary folder, registered in the current file system and made the current terrain when none is, so that
// CW::CreateEmpty finds a terrain. The terrain it loaded is forgotten again when it goes.
class DefaultTerrain
{
public:
    DefaultTerrain()
    {
        m_wasCurrent = GetCurrentTerrainId().IsSet();
        m_loaded = m_wasCurrent;
        if (m_wasCurrent)
            return;
        std::filesystem::create_directories(m_dir.Path() / "Terrains");
        WriteFileBytes(m_dir / "Terrains/TEREN1.dat", Bytes());
        CSWDFileSystem::Instance().AddFile(m_dir.Path().string().c_str(), "Terrains\\TEREN1.dat");
        m_loaded = LoadTerrainData(Id()) != 0;
    }
    ~DefaultTerrain()
    {
        if (!m_wasCurrent && GetCurrentTerrainId() == Id())
            FreeTerrainData();
    }
    DefaultTerrain(const DefaultTerrain&) = delete;
    DefaultTerrain& operator=(const DefaultTerrain&) = delete;

    bool IsLoaded() const { return m_loaded; }
    static CGuid Id() { return CGuid::FromText("5445524e-0001-4000-8000-746572656e31"); }

    // The file's bytes: entry header and a tile set without tiles.
    static std::vector<unsigned char> Bytes()
    {
        uint8_t* data = nullptr;
        int32_t size = 0;
        std::vector<unsigned char> bytes;
        {
            CMemoryStream stream(&data, &size, CStream::ModeWrite);
            const auto guid = Id().ToBytes();
            WriteEntryHeader(stream, guid.data(), "TEREN1", CTerrainData::TypeWord, 0);
            STerrainFile file;
            file.environment = "TEREN1";
            CTerrainData::Write(stream, file);
            stream.Close();
            bytes.assign(data, data + size);
        }
        delete[] data;
        return bytes;
    }

private:
    TempDir m_dir;
    bool m_loaded = false;
    bool m_wasCurrent = false;
};

// CW::CreateEmpty with the default terrain at hand; the terrain is forgotten again when the call loaded it, so a
// test goes on with the terrain it had before.
inline int32_t CreateEmptyWorld(CW& world, int32_t width, int32_t height, int32_t left, int32_t top)
{
    DefaultTerrain terrain;
    return world.CreateEmpty(width, height, left, top);
}

// An empty world whose cells keep the zeros of cleared layers (what the terrain drawing tests are written against):
// CreateEmptyWorld, then the layers it filled are cleared again over the rectangle.
inline int32_t CreateBlankWorld(CW& world, int32_t width, int32_t height, int32_t left, int32_t top)
{
    const int32_t made = CreateEmptyWorld(world, width, height, left, top);
    CCellLayers& layers = CellLayers();
    for (int32_t y = world.m_rect.top; y < world.m_rect.bottom; ++y)
    {
        for (int32_t x = world.m_rect.left; x < world.m_rect.right; ++x)
        {
            const int32_t i = CellIndex(x, y);
            layers.height[i] = layers.referenceHeight[i] = layers.tunnelHeight[i] = 0;
            layers.tunnelByte[i] = 0;
            layers.terrainWordA[i] = layers.terrainWordB[i] = 0;
        }
    }
    return made;
}

} // namespace testsupport
