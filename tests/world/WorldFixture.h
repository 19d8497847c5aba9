#pragma once

#include "app/state/CGame.h"
#include "core/CMemoryStream.h"
#include "tests/core/StreamTestSupport.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/StubCallLog.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The bytes an object saves.
inline std::vector<uint8_t> SavedBytes(CSerializable& object)
{
    MemoryBlock block;
    {
        CMemoryStream out(&block.data, &block.size, CStream::ModeWrite);
        object.Save(out);
        EXPECT_TRUE(out.IsGood());
        out.Close();
    }
    return block.Bytes();
}

// Loads an object from bytes; answers the stream's state afterwards.
inline int32_t LoadFromBytes(CSerializable& object, const std::vector<uint8_t>& bytes)
{
    MemoryBlock block(bytes);
    CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
    object.Load(in);
    return in.GetState();
}

// Appends a little-endian int32.
inline void PutInt(std::vector<uint8_t>& bytes, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

// A world of 64 x 64 cells at (64, 0) that is both current and the minimap's, over fresh cell layers; everything is
// put back afterwards.
class WorldFixture : public ::testing::Test
{
protected:
    WorldFixture()
    {
        ResetCellLayersForTests();
        world = std::make_unique<CW>();
        testsupport::CreateEmptyWorld(*world, 64, 64, 64, 0);
        CGame::SetCurrentWorld(world.get());
        MiniMapSetWorld(world.get());
        calls.Clear();
    }
    ~WorldFixture() override
    {
        MiniMapForgetWorld(world.get());
        CGame::SetCurrentWorld(nullptr);
        world.reset();
        ResetCellLayersForTests();
    }

    std::unique_ptr<CW> world;
    testsupport::StubCallLog calls;
};
