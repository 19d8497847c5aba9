// The texture manager over the recording device: sharing by name, the default texture, selectors, residency and
// eviction under a byte budget, side colours that come into use, reloads.
#include "graphics/CDebugScreen.h"
#include "graphics/GraphicsResources.h"
#include "graphics/device/CGraphQuads.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/RenderStates.h"
#include "graphics/device/TextureState.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "tests/graphics/TextureFixture.h"

namespace
{

using graphicstest::Image;
using Textures = graphicstest::TextureGraphics;

// Two loads whose paths differ in case must give one object with two references. Each load
// therefore needs its own release, and the texture leaves the list when the count reaches 0.
TEST_F(Textures, NamesAreSharedWithoutRegardToCaseAndReleasedToNothing)
{
    WriteSimple("Textures\\Rock.tex");
    CTexture* a = TextureLoad("Textures\\Rock.tex", 0, "Rock.tex", 1024);
    ASSERT_NE(a, nullptr);
    CTexture* b = TextureLoad("TEXTURES\\rock.TEX", 0, nullptr, 1024);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->m_refs, 2);
    // The second load passed no request name, so the name given by the first one has to survive
    // it.
    EXPECT_STREQ(a->m_requestName.c_str(), "Rock.tex");
    // TextureFind answers a position in the list, so 0 is a hit here and -1 is the answer for an
    // absent name.
    EXPECT_EQ(TextureFind("textures\\ROCK.tex"), 0);

    EXPECT_EQ(TextureRelease(b), 1);
    EXPECT_EQ(TextureRelease(a), 0);
    EXPECT_EQ(TextureFind("Textures\\Rock.tex"), -1);
    EXPECT_TRUE(textures.GetList().empty());
}

// The files are loaded out of order, and the capital C shows that sorting ignores case: compared
// by plain character codes, "C.tex" would come before "a.tex".
TEST_F(Textures, TheListStaysSortedAndCodeTexturesAreNeverShared)
{
    for (const char* name : {"Textures\\b.tex", "Textures\\C.tex", "Textures\\a.tex"})
        WriteSimple(name);
    std::vector<CTexture*> held;
    for (const char* name : {"Textures\\b.tex", "Textures\\C.tex", "Textures\\a.tex"})
        held.push_back(TextureLoad(name, 0, nullptr, 1024));
    CTexture* code1 = TextureCreate(8, 8, 2, 0x80, nullptr, -1);
    CTexture* code2 = TextureCreate(8, 8, 1, 0, nullptr, 0);
    ASSERT_NE(code1, nullptr);
    // Both were created without a name and still need different ones, since the list is keyed by
    // name and the two must not be taken for one texture.
    EXPECT_NE(code1->m_name, code2->m_name);
    EXPECT_EQ(code1->GetFrame(1)->m_flags, 0x220u);
    EXPECT_EQ(code2->GetFrame(0)->GetPixels(), nullptr);
    std::vector<std::string> names;
    for (const CTexture* t : textures.GetList())
        names.emplace_back(t->m_name.c_str());
    // Three files and two code textures. The generated names sort before "Textures\", so the files
    // start at index 2.
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[2], "Textures\\a.tex");
    EXPECT_EQ(names[3], "Textures\\b.tex");
    EXPECT_EQ(names[4], "Textures\\C.tex");
    for (CTexture* t : held)
        TextureRelease(t);
    TextureRelease(code1);
    TextureRelease(code2);
}

// The second argument of TextureLoad decides what a missing file gives: with 1 the default texture
// stands in, with 0 the answer is null.
TEST_F(Textures, AMissingFileGivesTheDefaultOrNothingAndTheDefaultIsAskedForOnce)
{
    // The default file is not written yet, so even a load that accepts the default gets null and
    // leaves a line in the trace.
    EXPECT_EQ(TextureLoad("Textures\\None.tex", 1, nullptr, 1024), nullptr);
    EXPECT_NE(Trace().find("no default texture"), std::string::npos);

    WriteSimple(CTextureManager::DefaultName);
    // The earlier failure is not remembered: once the default file exists, the same request
    // succeeds. The texture carries the default's name, not the requested one.
    CTexture* fallback = TextureLoad("Textures\\None.tex", 1, nullptr, 1024);
    ASSERT_NE(fallback, nullptr);
    EXPECT_STREQ(fallback->m_name.c_str(), CTextureManager::DefaultName);
    CTexture* again = TextureLoad("Textures\\Other.tex", 1, nullptr, 1024);
    EXPECT_EQ(again, fallback);
    // Each load that falls back takes a reference on the shared default, so a caller releases it
    // like a texture of its own.
    EXPECT_EQ(fallback->m_refs, 2);
    EXPECT_EQ(TextureLoad("Textures\\None.tex", 0, nullptr, 1024), nullptr);
    TextureRelease(again);
    TextureRelease(fallback);
}

// The index is packed from bit fields: side colour lowest, then level, with the frame on top. A
// count of 0 or 1 takes no bits. This needs neither files nor a device.
TEST(TextureSelectors, PickTheFrameOfEachDimension)
{
    struct Case
    {
        uint32_t frames, sideColours, levels, variants, selector, index;
    };
    // Worked example for 8 frames, 4 colours and 2 levels: frame 2, level 1 and colour 3 give 2 *
    // 8 + 1 * 4 + 3 = 23. With 7 instead of 8 in the top bits the level is 0, which gives 19.
    const Case cases[] = {
        {4, 0, 0, 0, 0, 0},
        {4, 0, 0, 0, 3, 3},
        {4, 0, 0, 0, 4, 0}, // frame mask 3
        {3, 0, 0, 0, 3, 3}, // 3 frames take 2 bits
        {8, 4, 2, 0, 2 | 3 << 12 | 8u << 24, 23},
        {8, 4, 2, 0, 2 | 3 << 12 | 7u << 24, 19},
        {1, 1, 1, 2, 1 << 16, 1}, // the bump-map variant
        {2, 2, 1, 2, 1 | 1 << 12 | 1 << 16, 7},
    };
    for (const Case& c : cases)
    {
        CTexture texture;
        texture.SetDimensions(c.frames, c.sideColours, c.levels, c.variants);
        EXPECT_EQ(texture.GetFrameIndex(c.selector), c.index)
            << c.frames << " " << c.sideColours << " " << c.levels << " " << c.variants << " " << c.selector;
    }
}

TEST_F(Textures, SelectingMakesTheFrameResidentAndBindsIt)
{
    ASSERT_EQ(Start(), 1);
    WriteSimple("Textures\\Sel.tex", 8, 8, 1, 0x20);
    CTexture* texture = TextureLoad("Textures\\Sel.tex", 0, nullptr, 1024);
    ASSERT_NE(texture, nullptr);
    // The flag was set on the image in the file; loading has to carry it up to the texture, and
    // the blend state checked below follows from it.
    EXPECT_EQ(texture->m_flags, CTexture::FlagAlpha);
    // Clearing the log first means that the create and bind lines counted below come from the
    // selection.
    Device().ClearLog();
    textures.StartFrame();
    TextureSelect(texture, 0, 4096);
    CTextureFrame* frame = texture->GetFrame(0);
    ASSERT_TRUE(frame->HasDeviceCopy());
    EXPECT_EQ(frame->m_residentDetail, 4096);
    EXPECT_EQ(Device().CountLines("CreateTexture 8 8 1"), 1);
    EXPECT_EQ(Device().CountLines("BindTexture 0 " + std::to_string(frame->m_deviceTexture)), 1);
    EXPECT_TRUE(RenderStates().render.blendEnable);
    // The bytes used in this frame: 8 x 8 pixels of 4 bytes make 256.
    EXPECT_EQ(textures.GetFrameTextureBytes(), 8 * 8 * 4);
    EXPECT_EQ(textures.GetCurrent(), texture);

    // Selected again at the same detail: nothing is made again.
    TextureSelect(texture, 0, 4096);
    EXPECT_EQ(Device().CountLines("CreateTexture"), 1);

    // Textures off: untextured, nothing made.
    CTextureManager::TexturesOn() = 0;
    TextureSelect(texture, 0, 4096);
    CTextureManager::TexturesOn() = 1;
    EXPECT_EQ(GraphTextureState().texturing, 0);

    // Unloading drops the device copy and the entry in the resident list, but the texture object
    // lives on and still needs its release.
    textures.UnloadTexture(*texture);
    EXPECT_FALSE(frame->HasDeviceCopy());
    EXPECT_TRUE(textures.GetResident().empty());
    EXPECT_EQ(Device().GetTextureBytes(), 0);
    TextureRelease(texture);
}

// Eviction goes by when a frame was last used, so the test gives the textures different ages and
// then asks for one more than fits.
TEST_F(Textures, TheLeastRecentlyUsedFrameMakesRoomAndTheLastOneDrawsUntextured)
{
    ASSERT_EQ(Start(), 1);
    const char* names[] = {"Textures\\E0.tex", "Textures\\E1.tex", "Textures\\E2.tex", "Textures\\E3.tex"};
    std::vector<CTexture*> loaded;
    for (const char* name : names)
    {
        WriteSimple(name, 16, 16, 0, 0x200);
        loaded.push_back(TextureLoad(name, 0, nullptr, 1024));
    }
    // Room for three 16 x 16 textures.
    Device().SetTextureBudget(3 * 16 * 16 * 4);
    for (int32_t i = 0; i < 3; ++i)
    {
        // A new frame before each selection gives the three textures distinct last-used times;
        // within one frame they would be equally recent.
        textures.StartFrame();
        TextureSelect(loaded[static_cast<size_t>(i)], 0, 4096);
    }
    // Texture 0 is used again: texture 1 is now the least recently used one.
    textures.StartFrame();
    TextureSelect(loaded[0], 0, 4096);
    // Texture 0 was used in this same frame and texture 2 one frame before, which leaves texture 1
    // as the oldest.
    TextureSelect(loaded[3], 0, 4096);
    EXPECT_TRUE(loaded[0]->GetFrame(0)->HasDeviceCopy());
    EXPECT_FALSE(loaded[1]->GetFrame(0)->HasDeviceCopy());
    EXPECT_TRUE(loaded[2]->GetFrame(0)->HasDeviceCopy());
    EXPECT_TRUE(loaded[3]->GetFrame(0)->HasDeviceCopy());
    EXPECT_EQ(textures.GetResident().size(), 3u);

    // A frame the device can never take: everything is evicted, then it draws untextured.
    Device().SetTextureBudget(100);
    // Texture 1 has no device copy, so this selection must create one. It needs 1024 bytes against
    // a budget of 100, and giving up the three residents cannot help.
    TextureSelect(loaded[1], 0, 4096);
    EXPECT_FALSE(loaded[1]->GetFrame(0)->HasDeviceCopy());
    EXPECT_TRUE(textures.GetResident().empty());
    EXPECT_EQ(GraphTextureState().texturing, 0);
    for (CTexture* t : loaded)
        TextureRelease(t);
}

// Whether a row of the debug screen holds the text.
bool DebugScreenShows(const std::string& text)
{
    for (int32_t row = 0; row < CDebugScreen::Rows; ++row)
    {
        // Reads one whole row from column 0, so a text that ran over into the next row would not
        // be found.
        if (CDebugScreen::GetText(0, row, CDebugScreen::Columns).find(text) != std::string::npos)
            return true;
    }
    return false;
}

// The budget holds a single texture, so selecting two in one frame forces out a texture that this
// frame has already used.
TEST_F(Textures, EvictingAFrameUsedInThisFrameIsReportedOnlyWhenAsked)
{
    ASSERT_EQ(Start(), 1);
    WriteSimple("Textures\\R0.tex", 16, 16, 0, 0x200);
    WriteSimple("Textures\\R1.tex", 16, 16, 1, 0x200);
    CTexture* first = TextureLoad("Textures\\R0.tex", 0, nullptr, 1024);
    CTexture* second = TextureLoad("Textures\\R1.tex", 0, nullptr, 1024);
    Device().SetTextureBudget(16 * 16 * 4);
    // The setting is returned by reference and outlives the test, so the old value is kept and put
    // back at the end.
    const int32_t saved = CTextureManager::ReportReloads();
    // The order matters: ending with 1 leaves reporting on for the check after the loop, where the
    // absence of a report has to come from the texture's age.
    for (const int32_t report : {0, 1})
    {
        CTextureManager::ReportReloads() = report;
        CDebugScreen::Clear();
        textures.StartFrame();
        TextureSelect(first, 0, 4096);
        TextureSelect(second, 0, 4096);
        EXPECT_FALSE(first->GetFrame(0)->HasDeviceCopy());
        // The space after the number keeps frame 1 from matching a line about frame 10.
        const std::string line = "Reload " + std::to_string(textures.GetFrameNumber()) + " ";
        EXPECT_EQ(DebugScreenShows(line), report == 1) << line;
    }
    // A frame last used in an earlier frame goes without a report.
    CDebugScreen::Clear();
    textures.StartFrame();
    // The second texture is still resident from the last pass. Selecting the first evicts it, but
    // its last use was in the frame before, so nothing is reported.
    TextureSelect(first, 0, 4096);
    EXPECT_FALSE(DebugScreenShows("Reload"));
    CTextureManager::ReportReloads() = saved;
    TextureRelease(first);
    TextureRelease(second);
}

// Once uploaded, such a frame has no pixels in memory, so after the device copy is lost the file
// is the one source left to restore it from.
TEST_F(Textures, DeviceOnlyFramesDropTheirPixelsOnceUploadedAndAreReadAgainAfterTheDeviceGoes)
{
    ASSERT_EQ(Start(), 1);
    TexWriterFile file;
    file.images = {Image(4, 4)};
    file.images[0].format = CTextureFrame::FormatDevice8888;
    WriteTex("Textures\\Dev.tex", file);
    CTexture* texture = TextureLoad("Textures\\Dev.tex", 0, nullptr, 1024);
    ASSERT_NE(texture, nullptr);
    CTextureFrame* frame = texture->GetFrame(0);
    // Loaded on the device's thread: uploaded at once.
    EXPECT_TRUE(frame->HasDeviceCopy());
    EXPECT_EQ(frame->GetPixels(), nullptr);
    EXPECT_EQ(frame->m_dataSize, 0);

    EXPECT_EQ(TextureUnloadAll(), 1);
    // Unloading marks the texture for a later read; TextureReloadFlagged reads the file again,
    // uploads the frame and clears the mark.
    EXPECT_EQ(texture->m_reloadFlag, 1);
    EXPECT_EQ(TextureReloadFlagged(), 1);
    EXPECT_EQ(texture->m_reloadFlag, 0);
    EXPECT_TRUE(texture->GetFrame(0)->HasDeviceCopy());
    TextureRelease(texture);
}

TEST_F(Textures, APlayerTakingASkippedColourBringsItsImages)
{
    // The colours in use are consulted at load time, so they must be set before TextureLoad.
    UseColours({0});
    TexWriterFile file;
    file.sideColours = 8;
    // One image per side colour, seeded with the colour plus 1, so that the pixels tell which
    // image a frame came from.
    for (uint32_t i = 0; i < 8; ++i)
        file.images.push_back(Image(2, 2, i + 1));
    WriteTex("Textures\\Unit.tex", file);
    WriteSimple("Textures\\Plain.tex");
    CTexture* unit = TextureLoad("Textures\\Unit.tex", 0, nullptr, 1024);
    CTexture* plain = TextureLoad("Textures\\Plain.tex", 0, nullptr, 1024);
    ASSERT_NE(unit, nullptr);
    // One bit for each colour left out: of colours 0-7 only 0 is in use, so bits 1 to 7 are set,
    // which is 0xFE.
    EXPECT_EQ(unit->m_skippedSideColours, 0xFEu);
    // A skipped colour has no frame of its own and shares that of colour 0, so looking it up still
    // gives something to draw.
    EXPECT_EQ(unit->GetFrame(static_cast<int32_t>(unit->GetFrameIndex(5 << 12))), unit->GetFrame(0));

    UseColours({0, 5});
    EXPECT_EQ(TextureReloadSideColors(), 1);
    // Bit 5 is cleared: 0xFE less 0x20 is 0xDE.
    EXPECT_EQ(unit->m_skippedSideColours, 0xDEu);
    const CTextureFrame* five = unit->GetFrame(static_cast<int32_t>(unit->GetFrameIndex(5 << 12)));
    EXPECT_NE(five, unit->GetFrame(0));
    // Colour 5 was written with seed 6. The first pixel depends on the seed alone, so it is enough
    // to identify the image.
    EXPECT_EQ(five->GetPixels()[0], graphicstest::Picture(2, 2, 6)[0]);

    // A static mesh forcing colour 3 in.
    EXPECT_EQ(textures.Reload(*unit, 1u << 3), 1);
    EXPECT_EQ(unit->m_skippedSideColours, 0xD6u);
    TextureRelease(unit);
    TextureRelease(plain);
}

// A static mesh brings a side colour into each of its textures: the objects', the materials' and the instance
// textures'. A colour already read reads nothing again.
TEST_F(Textures, AStaticMeshReloadsItsTexturesForAColour)
{
    UseColours({0});
    TexWriterFile file;
    file.sideColours = 8;
    for (uint32_t i = 0; i < 8; ++i)
        file.images.push_back(Image(2, 2, i + 1));
    const char* names[] = {"Textures\\Body.tex", "Textures\\Material.tex", "Textures\\Instance.tex"};
    CTexture* loaded[3] = {};
    for (int32_t i = 0; i < 3; ++i)
    {
        WriteTex(names[i], file);
        loaded[i] = TextureLoad(names[i], 0, nullptr, 1024);
        ASSERT_NE(loaded[i], nullptr) << names[i];
        EXPECT_EQ(loaded[i]->m_skippedSideColours, 0xFEu);
    }
    // Declared inside the test body, so the mesh goes, and its references with it, while the
    // fixture's texture manager still exists.
    CStaticMesh mesh;
    // The mesh holds the three references the loads took.
    mesh.m_root.m_pTexture = loaded[0];
    mesh.m_aMaterials.Add(loaded[1]);
    mesh.m_aInstanceTextures.Add(loaded[2]);

    mesh.ReloadTextures(1u << 3);
    for (const CTexture* texture : loaded)
    {
        // Bit 3 is gone from 0xFE in all three textures, whichever part of the mesh holds them.
        EXPECT_EQ(texture->m_skippedSideColours, 0xF6u) << texture->m_name.c_str();
        EXPECT_NE(texture->GetFrame(static_cast<int32_t>(texture->GetFrameIndex(3 << 12))), texture->GetFrame(0));
    }
    const CTextureFrame* three = loaded[0]->GetFrame(static_cast<int32_t>(loaded[0]->GetFrameIndex(3 << 12)));
    // Colours 3 and 0 are both present by now. The unchanged frame pointer shows that the frame
    // was not replaced.
    mesh.ReloadTextures(1u << 3 | 1u);
    EXPECT_EQ(loaded[0]->m_skippedSideColours, 0xF6u);
    EXPECT_EQ(loaded[0]->GetFrame(static_cast<int32_t>(loaded[0]->GetFrameIndex(3 << 12))), three);
}

// One file is replaced by a larger picture and the other by three bytes that are no texture, so a
// single pass meets a success and a failure.
TEST_F(Textures, ReloadsKeepTheFramesOfAFileThatNoLongerReads)
{
    WriteSimple("Textures\\A.tex", 4, 4, 1);
    WriteSimple("Textures\\B.tex", 4, 4, 2);
    CTexture* a = TextureLoad("Textures\\A.tex", 0, nullptr, 1024);
    CTexture* b = TextureLoad("Textures\\B.tex", 0, nullptr, 1024);
    CTexture* code = TextureCreate(4, 4, 1, 0, nullptr, -1);
    WriteSimple("Textures\\A.tex", 8, 8, 3);
    WriteFile("Textures\\B.tex", {1, 2, 3});
    // The answer is 0 because one file failed, yet the other texture still takes its new picture
    // and the failed one keeps its old frame and pixels.
    EXPECT_EQ(TextureReloadAll(), 0);
    EXPECT_EQ(a->GetFrame(0)->m_width, 8);
    EXPECT_EQ(b->GetFrame(0)->m_width, 4);
    EXPECT_NE(b->GetFrame(0)->GetPixels(), nullptr);

    // SetFile points a texture at another file and moves it in the list.
    EXPECT_EQ(textures.SetFile(*b, "Textures\\A.tex", 0), 1);
    EXPECT_STREQ(b->m_name.c_str(), "Textures\\A.tex");
    EXPECT_EQ(textures.SetFile(*b, "Textures\\A.tex", 0), 1);
    // A file that cannot be read answers 0 and leaves the frames as they were, which the total
    // below relies on.
    EXPECT_EQ(textures.SetFile(*b, "Textures\\Gone.tex", 0), 0);
    // Two 8 x 8 textures of 4 bytes a pixel make 512 bytes; the 4 x 4 texture made by code adds
    // nothing to this total.
    EXPECT_EQ(TextureMemoryTotal(), 2 * 8 * 8 * 4);
    for (CTexture* t : {a, b, code})
        TextureRelease(t);
}

TEST_F(Textures, PurgeReleasesHeldTexturesThatNothingElseHolds)
{
    WriteSimple("Textures\\Held.tex");
    WriteSimple("Textures\\Kept.tex");
    CTexture* held = TextureLoad("Textures\\Held.tex", 0, nullptr, 1024);
    CTexture* kept = TextureLoad("Textures\\Kept.tex", 0, nullptr, 1024);
    textures.Hold(held);
    // Holding a texture twice takes one reference, so the count is 2: one from the load and one
    // from the hold.
    textures.Hold(held);
    textures.Hold(kept);
    EXPECT_EQ(held->m_refs, 2);
    TextureRelease(held);
    // The first texture has only the hold's reference left and goes. The other still has its
    // load's reference, so the purge leaves its hold in place too.
    TexturePurge();
    EXPECT_EQ(TextureFind("Textures\\Held.tex"), -1);
    EXPECT_EQ(kept->m_refs, 2);
    TextureRelease(kept);
    TexturePurge();
    EXPECT_TRUE(textures.GetList().empty());
}

TEST_F(Textures, BitmapTexturesAreSharedAndReportThePicturesSize)
{
    const std::vector<uint32_t> picture = graphicstest::Picture(100, 40);
    ASSERT_TRUE(CBmpCodec::Save("Maps\\Area.bmp", picture.data(), 100, 40, 24));
    int32_t w = 0;
    int32_t h = 0;
    CTexture* square = TextureLoadBitmap("Maps\\Area.bmp", true, false, w, h);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 40);
    // The frame's side is the next power of two above 100, while w and h report the picture
    // itself, so callers can work out which part is filled.
    EXPECT_EQ(square->GetFrame(0)->m_width, 128);
    // Cleared so that the next check proves a shared texture reports the size as well, although
    // the object already exists.
    w = h = 0;
    EXPECT_EQ(TextureLoadBitmap("maps\\area.bmp", true, false, w, h), square);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(TextureLoadBitmap("Maps\\None.bmp", true, false, w, h), nullptr);
    EXPECT_EQ(TextureLoadBitmap(nullptr, true, false, w, h), nullptr);
    // A bitmap texture is no texture file: reloading all leaves it alone.
    EXPECT_EQ(TextureReloadAll(), 1);
    EXPECT_EQ(square->GetFrame(0)->m_width, 128);
    // Two loads succeeded, the second by sharing, so two releases are due.
    TextureRelease(square);
    TextureRelease(square);
}

TEST_F(Textures, QuadRunsBindTheirTextures)
{
    ASSERT_EQ(Start(), 1);
    WriteSimple("Textures\\Quad.tex", 4, 4);
    CTexture* texture = TextureLoad("Textures\\Quad.tex", 0, nullptr, 1024);
    GraphTextureSelect(texture, 0, 4096);
    GraphDriver.GraphDrawRect(0, 10, 0, 10, 0, 1, 0, 1, 0xFFFFFFFF, 0.5f);
    // Cleared after the rectangle is drawn, so that a bind found below comes from Draw and not
    // from the selection.
    Device().ClearLog();
    CGraphQuads::Instance().Draw();
    const std::string bound = "BindTexture 0 " + std::to_string(texture->GetFrame(0)->m_deviceTexture);
    EXPECT_GE(Device().CountLines(bound), 1);
    TextureRelease(texture);
}

} // namespace
