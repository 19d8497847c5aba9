#pragma once

#include "app/state/CGame.h"
#include "app/state/ShellHooks.h"
#include "core/CSWDFileSystem.h"
#include "core/TService.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/FakeRenderHooks.h"
#include "tests/support/TempDir.h"
#include "tools/leveltext/TerrainFileWriter.h"
#include "world/CTerrainData.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/terrain/TerrainRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Records the loading stages the world reports.
class RecordingShellHooks : public CShellHooks
{
public:
    void AdvanceLoadingProgress(int32_t stage) override { stages.push_back(stage); }
    std::vector<int32_t> stages;
};

// A file system of its own in a temporary folder, where tests put terrain data files.
class TerrainFiles
{
public:
    TerrainFiles() { CSWDFileSystem::SetInstance(&files); }
    ~TerrainFiles()
    {
        FreeTerrainData();
        CSWDFileSystem::SetInstance(nullptr);
    }

    // Writes bytes as Terrains\<name>.dat and registers the file.
    void Add(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::filesystem::create_directories(dir.Path() / "Terrains");
        testsupport::WriteFileBytes(dir / ("Terrains/" + name + ".dat"), bytes);
        files.AddFile(dir.Path().string().c_str(), ("Terrains\\" + name + ".dat").c_str());
    }
    // A tile set of the surfaces, written and registered under the id.
    void AddTileSet(const std::string& name, const std::vector<int32_t>& surfaces, const CGuid& id,
                    const char* environment = "ENV")
    {
        STerrainFile file;
        file.environment = environment;
        file.keys = TerrainPatternKeys(surfaces);
        Add(name, BuildTerrainFile(file, name.c_str(), id));
    }
    std::string PhysicalPath(const std::string& name) const { return dir / ("Terrains/" + name + ".dat"); }

    testsupport::TempDir dir;
    CSWDFileSystem files;
};

inline CGuid TestGuid(uint8_t n)
{
    uint8_t bytes[16] = {0x54, 0x45, 0x52, 0x52, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0, n};
    return CGuid::FromBytes(bytes);
}

// A 64 x 64 world at (0, 0), current, with a border of 4 cells, flat ground at 2048 and the tile set of every
// pattern of at most two surfaces loaded; everything is put back afterwards.
class TerrainWorldFixture : public ::testing::Test
{
protected:
    static constexpr int32_t Side = 64;
    static constexpr int32_t Border = 4;

    TerrainWorldFixture() : install(&shell)
    {
        ResetCellLayersForTests();
        terrain::ResetSettings();
        world = std::make_unique<CW>();
        testsupport::CreateEmptyWorld(*world, Side, Side, 0, 0);
        world->m_nBorder = Border;
        CGame::SetCurrentWorld(world.get());
        CCellLayers& layers = CellLayers();
        for (int32_t y = 0; y <= Side; ++y)
        {
            for (int32_t x = 0; x <= Side; ++x)
            {
                const int32_t i = CellIndex(x, y);
                layers.tunnelByte[i] = 64;
                layers.height[i] = 2048;
                layers.referenceHeight[i] = 2048;
                layers.tunnelHeight[i] = 6144;
                layers.terrainWordA[i] = 0xFFFFFFFF;
                layers.terrainWordB[i] = 0xFFFFFFFF;
            }
        }
        files.AddTileSet("TILES", {0, 1, 2, 3, 4, 5, 6, 7}, TestGuid(1));
        EXPECT_EQ(LoadTerrainData(TestGuid(1)), 1);
        shell.stages.clear();
        render.ClearCalls();
    }
    ~TerrainWorldFixture() override
    {
        CGame::SetCurrentWorld(nullptr);
        world.reset();
        terrain::ResetSettings();
        ResetCellLayersForTests();
    }

    // Recomputes the whole map from fresh derived layers.
    void RecomputeAll() { ASSERT_EQ(world->RecomputeCellData(1, 0, 0), 1); }
    static uint32_t Type(int32_t x, int32_t y) { return CellLayers().cellWord[CellIndex(x, y)] & 0xF; }
    static uint32_t Word(int32_t x, int32_t y) { return CellLayers().cellWord[CellIndex(x, y)]; }
    static void SetHeight(int32_t x, int32_t y, int32_t h) { CellLayers().height[CellIndex(x, y)] = static_cast<uint16_t>(h); }
    static void SetSurface(int32_t x, int32_t y, int32_t s) { CellLayers().surface[CellIndex(x, y)] = static_cast<uint8_t>(s); }

    RecordingShellHooks shell;
    TServiceInstall<CShellHooks> install;
    testsupport::FakeRenderHooks render;
    TerrainFiles files;
    std::unique_ptr<CW> world;
};
