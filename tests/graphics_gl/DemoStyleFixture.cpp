/*
 * Turns the style's source data into the files and bytes the toolkit reads, then loads them as a
 * program would. The pictures become texture files in the test's folder, and the style text is
 * parsed, written in binary form to memory and read back through a stream. The file system and
 * texture manager therefore stand before the style is read. TearDown goes the other way, with the
 * style released while the harness still exists.
 */
#include "tests/graphics_gl/DemoStyleFixture.h"

#include "core/CMemoryStream.h"
#include "core/CStream.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/InterfaceStyle.h"
#include "core/INTERFACE3/StyleFileWriter.h"
#include "graphics/resources/TexFileWriter.h"
#include "platform/Environment.h"
#include "tools/styletext/DemoStylePictures.h"
#include "tools/styletext/StyleText.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace gltest
{

void DemoStyleGraphics::SetUp()
{
    GlGraphics::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    manager = std::make_unique<CTextureManager>();
    files.SetOutputFolder(folder.Path().string().c_str());
    CSWDFileSystem::SetInstance(&files);
    for (const DemoStylePicture& picture : DemoStylePictures())
    {
        // One file for each picture, with one square image for each of its frames.
        TexWriterFile file;
        file.frames = static_cast<uint32_t>(picture.frames.size());
        for (const std::vector<uint32_t>& pixels : picture.frames)
        {
            TexWriterImage image;
            image.width = picture.side;
            image.height = picture.side;
            image.pixels = pixels;
            file.images.push_back(image);
        }
        std::string error;
        ASSERT_TRUE(SaveTexFile(("Interface\\" + picture.name + ".tex").c_str(), file, error)) << error;
    }
    ui = std::make_unique<testsupport::UiHarness>(false);
    SItemDrawSettings& items = ItemDrawSettings();
    items.filteredOffsetX = items.filteredOffsetY = items.pointOffsetX = items.pointOffsetY = -0.5f;
    // Without the environment variable the path starts at the working directory, which then has to
    // be the root of the source tree.
    const std::string path = platform::GetEnvironmentValue("TARNHELVE_SOURCE_DIR").value_or(".") +
                             "/tools/data/interface/" + StyleFileName();
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    StyleFileSource source;
    std::string error;
    ASSERT_TRUE(ParseStyleText(text.str(), source, error)) << path << ": " << error;
    // Writer and reader are given the same version constant; the two must change together.
    const std::vector<uint8_t> bytes = WriteStyleFile(source, StyleFileVersion2, error);
    ASSERT_FALSE(bytes.empty()) << error;
    auto length = static_cast<int32_t>(bytes.size());
    auto* block = new uint8_t[bytes.size()];
    std::memcpy(block, bytes.data(), bytes.size());
    int32_t read = 0;
    {
        // The stream works on the block through its address, so this scope ends the stream before
        // the block is deleted.
        CMemoryStream stream(&block, &length, CStream::ModeRead);
        read = ReadInterfaceStyleStream(stream, StyleFileVersion2, 640, 480);
    }
    delete[] block;
    // Checked after the delete because a failed ASSERT returns at once and would leak the block.
    ASSERT_EQ(read, 1);
}

void DemoStyleGraphics::TearDown()
{
    // The harness is missing when SetUp returned early, and then there is no toolkit or style to
    // reset.
    if (ui)
    {
        CIfDesktop::ResetToolkit();
        ReleaseInterfaceStyle();
    }
    ui.reset();
    manager.reset();
    CSWDFileSystem::SetInstance(nullptr);
    GlGraphics::TearDown();
}

} // namespace gltest
