#pragma once

#include "core/CSWDFileSystem.h"
#include "graphics/resources/CTextureManager.h"
#include "platform/media/Window.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace gltest
{

// The graphics layer over the OpenGL device in a 640 x 480 window of the offscreen driver. Without a context the
// test skips, saying why; with CI=true it fails.
class GlGraphics : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    std::vector<uint32_t> ReadBack();

    testsupport::TempDir folder;
    platform::Window window;
};

// The same with the game's files read from the test's folder and a texture manager of its own.
class GlTextures : public GlGraphics
{
protected:
    void SetUp() override;
    void TearDown() override;

    CSWDFileSystem fs;
    std::unique_ptr<CTextureManager> manager;
};

// The view of the mesh image tests: looking down at cell (16, 16) from the south, without perspective, 40 pixels a
// cell across the 640 x 480 screen, and no cursor.
void LookDownAtCell16();

} // namespace gltest
