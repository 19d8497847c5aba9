#pragma once

#include "core/CSWDFileSystem.h"
#include "graphics/resources/CTextureManager.h"
#include "tests/graphics_gl/GlFixture.h"
#include "tests/support/ui/UiHarness.h"

#include <memory>

namespace gltest
{

// The demo interface style (DemoMenu) on the OpenGL device, read for a 640 x 480 screen: its textures written as
// make-devdata writes them, into the output folder of a file system of the test; the toolkit in a harness that
// leaves the drawing table to the device, pixel centres on whole coordinates as the program sets them. A derived
// test lets go of its windows before this TearDown.
class DemoStyleGraphics : public GlGraphics
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The style file read (a file of tools/data/interface).
    virtual const char* StyleFileName() const { return "DemoMenu.style"; }

    CSWDFileSystem files;
    std::unique_ptr<CTextureManager> manager;
    std::unique_ptr<testsupport::UiHarness> ui;
};

} // namespace gltest
