// The panels' buttons: mesh buttons that fall back to a flat box, the command panel's overlay buttons and the
// check button a click cannot clear.
#include "core/CRefCountedPtr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/InterfaceStyle.h"
#include "core/TService.h"
#include "graphics/frame/InterfaceMeshes.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/setup/GraphSetup.h"
#include "tests/support/FakeMeshes.h"
#include "tests/support/ui/RecordingMeshDrawing.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"
#include "ui/hud/CCommandAnimButton.h"
#include "ui/hud/CPanelAnimButton.h"
#include "ui/hud/CStickyCheckButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr uint32_t PixelStyle = 0x80000000u;
constexpr uint32_t ShownStyle = 0x10000000u;
// Buttons created without a look of their own are expected to draw with this style set, so its box
// colour turns up in tests that pass no look.
constexpr int32_t ButtonLook = 20;
constexpr int32_t ViewLook = 2;
constexpr uint32_t BoxColour = 0xFF202020u;
// State bit of the dialog, not of the button: while it is set, the buttons on the dialog draw
// their flat box.
constexpr uint32_t SlidingPhase = 0x01000000u;

class PanelButtonsTest : public ::testing::Test
{
protected:
    PanelButtonsTest()
    {
        // Makes room for the indices used here, 2 and 20 to 22, before the first Install.
        SetStyleSetCount(32);
        // The buttons' look: a frame of 2 pixels and the box colour in record 0.
        Look().Frame(2, 2, 2, 2).State(0).Record(0, 0, {BoxColour});
        // The builder that the line above has just added.
        m_looks.back()->Install(ButtonLook);
        Look().State(0).Install(ViewLook);
        // Adopted takes over the reference the new object starts with, whereas the plain
        // constructor used for m_buttons adds one of its own.
        m_dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        EXPECT_EQ(m_dialog->Create(CIfDialog::VisibleStyle | 0x1, {0, 0, 640, 480}, GetStyleSet(ViewLook)), 1);
        EXPECT_EQ(m_dialog->Open(&CIfDialog::DefaultProc, 0, 0, 0), 1);
        CMeshInfo record;
        record.m_name = "Body";
        m_body = meshes.Register(record);
        // Saved before a derived fixture's constructor runs, so the offsets CommandButtonTest
        // writes are undone in the destructor.
        std::copy(std::begin(GraphSetupData().adjust), std::end(GraphSetupData().adjust), std::begin(m_adjust));
    }
    ~PanelButtonsTest() override
    {
        std::copy(std::begin(m_adjust), std::end(m_adjust), std::begin(GraphSetupData().adjust));
        // Buttons go before their dialog, both before the harness, and the style sets they point
        // at go last. Left to the member order, m_looks would be destroyed before the harness.
        m_buttons.clear();
        m_dialog = nullptr;
        ui.reset();
        m_looks.clear();
    }

    // Starts a new, empty style set. The builders are held by pointer, so references and style
    // sets handed out earlier stay valid when the vector grows.
    testsupport::StyleSetBuilder& Look()
    {
        m_looks.push_back(std::make_unique<testsupport::StyleSetBuilder>());
        return *m_looks.back();
    }

    // Creates a visible button of class T on the dialog, with the test mesh in the first of its
    // nine slots. Answers null when Create fails. The raw pointer stays valid until the fixture is
    // destroyed, because m_buttons keeps a reference.
    template <class T>
    T* Make(const SIfRect& rect, CIfStyleSet* look = nullptr)
    {
        auto button = CRefCountedPtr<T>::Adopted(new T);
        if (button->Create(PixelStyle | ShownStyle, rect, m_dialog.Get(), 7, look) == 0)
            return nullptr;
        CMeshInfo* slots[9] = {m_body};
        button->SetMeshesEx(slots, 0, 0, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        button->Update();
        m_buttons.push_back(CRefCountedPtr<CIfAnimButton>(button.Get()));
        return button.Get();
    }

    // Draws one button alone; answers whether its meshes were drawn.
    bool DrawsMeshes(CIfAnimButton& button)
    {
        // Both recordings are emptied first, so the answer and any later RectsOver call concern
        // this one draw.
        drawing.drawn.clear();
        ui->ClearDrawn();
        button.Draw(0);
        // The recorder marks a button's mesh slots with "slots"; other recorded drawing does not
        // count.
        return std::any_of(drawing.drawn.begin(), drawing.drawn.end(),
                           [](const testsupport::RecordingMeshDrawing::SDrawn& drawn)
                           { return drawn.what == "slots"; });
    }

    // The recorded rectangles that cover exactly `rect`.
    std::vector<testsupport::SDrawnRect> RectsOver(const SIfRect& rect) const
    {
        // Exact float comparison works here because whole pixel coordinates of this size have
        // exact float values.
        std::vector<testsupport::SDrawnRect> found;
        for (const testsupport::SDrawnRect& drawn : ui->rects)
        {
            if (drawn.x0 == static_cast<float>(rect.left) && drawn.x1 == static_cast<float>(rect.right) &&
                drawn.y0 == static_cast<float>(rect.top) && drawn.y1 == static_cast<float>(rect.bottom))
                found.push_back(drawn);
        }
        return found;
    }

    CIfDialog& Dialog() { return *m_dialog; }

    // Held by pointer so that the destructor can end the harness before the style sets.
    std::unique_ptr<testsupport::UiHarness> ui = std::make_unique<testsupport::UiHarness>();
    testsupport::FakeMeshes meshes;
    testsupport::RecordingMeshDrawing drawing;
    // Declared after drawing, so it is destroyed first and the service never points at a dead
    // recorder.
    TServiceInstall<CInterfaceMeshDrawing> installed{&drawing};

private:
    std::vector<std::unique_ptr<testsupport::StyleSetBuilder>> m_looks;
    CRefCountedPtr<CIfDialog> m_dialog;
    std::vector<CRefCountedPtr<CIfAnimButton>> m_buttons;
    CMeshInfo* m_body = nullptr;
    float m_adjust[AdjustCount] = {};
};

TEST_F(PanelButtonsTest, AMeshButtonNotWhollyOnTheScreenOrOnASlidingPanelDrawsAFlatBoxInItsStyleColour)
{
    struct Case
    {
        const char* what;
        SIfRect rect;
        bool sliding;
        bool meshes;
    };
    // The screen is 640 x 480, and a right or bottom edge equal to that size still counts as
    // wholly inside, as the corner row shows. One edge outside is enough to lose the meshes.
    const Case cases[] = {
        {"inside", {100, 100, 164, 164}, false, true},
        {"in the corner", {576, 416, 640, 480}, false, true},
        {"half off the right edge", {600, 100, 664, 164}, false, false},
        {"above the top", {100, -20, 164, 44}, false, false},
        {"left of the screen", {-64, 100, 0, 164}, false, false},
        {"on a sliding panel", {100, 100, 164, 164}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CPanelAnimButton* button = Make<CPanelAnimButton>(c.rect);
        ASSERT_NE(button, nullptr);
        // Set only around the draw, because the dialog is shared by all rows.
        Dialog().ModifyDialogState(SlidingPhase, c.sliding ? 1 : 0);
        EXPECT_EQ(DrawsMeshes(*button), c.meshes);
        Dialog().ModifyDialogState(SlidingPhase, 0);
        // The client is the button less its frame of 2 pixels: 100..164 becomes 102..162.
        const SIfRect client{c.rect.left + 2, c.rect.top + 2, c.rect.right - 2, c.rect.bottom - 2};
        const std::vector<testsupport::SDrawnRect> boxes = RectsOver(client);
        // The box is drawn in both cases, so its presence alone does not tell whether the meshes
        // were replaced.
        ASSERT_EQ(boxes.size(), 1u) << "a box under the meshes or in their place";
        EXPECT_EQ(boxes[0].colour, BoxColour);
        if (!c.meshes)
        {
            // Just in front of the far depth, so that other items can still lie over the box.
            EXPECT_FLOAT_EQ(boxes[0].z, ItemDrawSettings().farDepth - 0.001f);
            // Untextured, and the children's items textured again.
            const auto box = std::find(ui->calls.begin(), ui->calls.end(), "rect");
            EXPECT_NE(std::find(ui->calls.begin(), box, "texture 0"), box);
            EXPECT_NE(std::find(box, ui->calls.end(), "texture 1"), ui->calls.end());
        }
    }

    // Moved wholly onto the screen, it shows its meshes again; hidden, it draws nothing.
    CPanelAnimButton* button = Make<CPanelAnimButton>({600, 100, 664, 164});
    EXPECT_FALSE(DrawsMeshes(*button));
    button->MoveBy(-100, 0);
    EXPECT_TRUE(DrawsMeshes(*button));
    // Half off the screen again, where a shown button would draw its box, so the empty recording
    // proves that hiding stops the box too.
    button->MoveBy(100, 0);
    button->Show(0);
    EXPECT_FALSE(DrawsMeshes(*button));
    EXPECT_TRUE(ui->rects.empty());
}

TEST_F(PanelButtonsTest, TheFlatBoxIsClearOverAStylePictureElseTheStyleColourElseBlack)
{
    CIfStyleSet* picture = Look().Frame(2, 2, 2, 2).State(0).Record(0, 0, {BoxColour}).Install(21);
    // A source rectangle with a size makes the piece count as a picture. It wins over the colour
    // record in the same state, and the box becomes fully transparent.
    picture->GetState(0)->pieces[0].source = {0, 0, 8, 8};
    CIfStyleSet* plain = Look().Frame(2, 2, 2, 2).State(0).Install(22);
    struct Case
    {
        const char* what;
        CIfStyleSet* look;
        uint32_t colour;
    };
    // All three buttons stick out on the left, which forces the flat box; -10..54 less the frame
    // gives the client -8..52.
    for (const Case& c : {Case{"picture", picture, 0u}, Case{"colour record", GetStyleSet(ButtonLook), BoxColour},
                          Case{"neither", plain, 0xFF000000u}})
    {
        SCOPED_TRACE(c.what);
        CPanelAnimButton* button = Make<CPanelAnimButton>({-10, 100, 54, 164}, c.look);
        ASSERT_NE(button, nullptr);
        // Called for what it records; the answer is not needed here.
        DrawsMeshes(*button);
        const std::vector<testsupport::SDrawnRect> boxes = RectsOver({-8, 102, 52, 162});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].colour, c.colour);
    }
}

// The overlay's picture lives in frames of style texture 0: frame 0 is 64 x 32 texels, frames 1 and 2 have no width
// or no height.
class CommandButtonTest : public PanelButtonsTest
{
protected:
    CommandButtonTest()
    {
        auto* texture = new CTexture;
        for (const auto& [width, height] : {std::pair{64, 32}, std::pair{0, 32}, std::pair{64, 0}})
        {
            auto* frame = new CTextureFrame;
            frame->m_width = width;
            frame->m_height = height;
            texture->AddFrame(frame);
        }
        // Has to land at index 0, since the overlays name their texture by that index.
        InterfaceStyleData().textures.push_back(texture);
        GraphSetupData().adjust[AdjustUVLeft] = 1.0f / 64.0f;
        GraphSetupData().adjust[AdjustUVRight] = -1.0f / 64.0f;
    }

    CIfStyleSet* Overlay(int32_t frame)
    {
        CIfStyleSet* overlay = Look().State(0).Get();
        // The frame number sits above the low byte, which is left 0 for style texture 0: frame 1
        // gives 0x100.
        overlay->GetState(0)->pieces[0].texture = frame << 8;
        // 16 x 16 texels, from 8 to 24 across and from 4 to 20 down.
        overlay->GetState(0)->pieces[0].source = {8, 4, 24, 20};
        return overlay;
    }
};

TEST_F(CommandButtonTest, TheOverlayPictureIsStretchedOverTheClientWithTheDeviceTexelOffsets)
{
    struct Case
    {
        const char* what;
        int32_t frame;
        SIfRect client;
        bool made;
        SItemUv uv;
    };
    // Half a texel in from each side; a client of 60 pixels stretches the 16 texels and reads (60 - 16) / 59 more.
    const float stretch = 44.0f / 59.0f;
    const Case cases[] = {
        {"stretched",
         0,
         {102, 102, 162, 162},
         true,
         {8.5f / 64.0f, (23.5f + stretch) / 64.0f, 4.5f / 32.0f, (19.5f + stretch) / 32.0f}},
        {"a client of one pixel", 0, {0, 0, 1, 1}, true, {8.5f / 64.0f, 23.5f / 64.0f, 4.5f / 32.0f, 19.5f / 32.0f}},
        {"a frame without width", 1, {102, 102, 162, 162}, false, {}},
        {"a frame without height", 2, {102, 102, 162, 162}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<CTextItem*> items;
        // Answers how the attempt went and appends an item only on success. A frame with no width
        // or height cannot scale texels to texture coordinates, so it is refused.
        EXPECT_EQ(CCommandAnimButton::AddOverlayItem(items, Overlay(c.frame), c.client), c.made ? 1 : 0);
        ASSERT_EQ(items.size(), c.made ? 1u : 0u);
        if (!c.made)
            continue;
        EXPECT_EQ(items[0]->rect, c.client);
        EXPECT_FLOAT_EQ(items[0]->uv.u0, c.uv.u0);
        EXPECT_FLOAT_EQ(items[0]->uv.u1, c.uv.u1);
        EXPECT_FLOAT_EQ(items[0]->uv.v0, c.uv.v0);
        EXPECT_FLOAT_EQ(items[0]->uv.v1, c.uv.v1);
        EXPECT_EQ(items[0]->texture, InterfaceStyleData().textures[0]);
        // The items belong to the caller, here the test.
        delete items[0];
    }
    std::vector<CTextItem*> none;
    EXPECT_EQ(CCommandAnimButton::AddOverlayItem(none, nullptr, {0, 0, 8, 8}), 0);
    EXPECT_TRUE(none.empty());
}

TEST_F(CommandButtonTest, WithAnOverlayTheButtonDrawsItsItemsAndNoMeshes)
{
    CCommandAnimButton* button = Make<CCommandAnimButton>({100, 100, 164, 164});
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetOverlayStyleSet(), nullptr);
    EXPECT_TRUE(DrawsMeshes(*button)) << "without an overlay: a mesh button";

    button->SetOverlayStyleSet(Overlay(0));
    EXPECT_FALSE(DrawsMeshes(*button));
    // The client of 100..164 less the frame. A flat box would cover the same rectangle, so exactly
    // one match means the overlay came without a box.
    const std::vector<testsupport::SDrawnRect> pictures = RectsOver({102, 102, 162, 162});
    ASSERT_EQ(pictures.size(), 1u) << "the overlay, and no box";
    EXPECT_FLOAT_EQ(pictures[0].u0, 8.5f / 64.0f);

    // A picture frame of no size adds nothing, and the button still draws no meshes.
    button->SetOverlayStyleSet(Overlay(1));
    EXPECT_FALSE(DrawsMeshes(*button));
    EXPECT_TRUE(RectsOver({102, 102, 162, 162}).empty());

    button->SetOverlayStyleSet(Overlay(0));
    button->Show(0);
    EXPECT_FALSE(DrawsMeshes(*button));
    EXPECT_TRUE(ui->rects.empty());
}

TEST_F(PanelButtonsTest, ACheckedStickyButtonStaysCheckedWhenClicked)
{
    struct Case
    {
        const char* what;
        bool sticky;
        bool checked;
        bool after;
    };
    const Case cases[] = {
        {"sticky, unchecked: checks", true, false, true},
        {"sticky, checked: stays", true, true, true},
        {"plain, checked: clears", false, true, false},
    };
    // Counted up so that each button gets its own id on the shared dialog.
    int32_t id = 40;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto button = CRefCountedPtr<CIfButton>::Adopted(c.sticky ? new CStickyCheckButton : new CIfButton);
        // An automatic check box drawn as a push button.
        ASSERT_EQ(button->Create(CWStr(), PixelStyle | ShownStyle | CIfButton::PushLikeStyle | 0x3,
                                 {300, 300, 340, 340}, &Dialog(), ++id, GetStyleSet(ButtonLook)),
                  1);
        button->Update();
        button->SetCheck(c.checked ? 1 : 0);
        // The middle of the 300..340 button; press and release together make the click.
        ui->Press(320, 320);
        ui->Release(320, 320);
        EXPECT_EQ(button->GetCheck() != 0, c.after);
        // Every row uses the same place, so the old button must be gone before the next one is
        // clicked.
        button->Destroy();
    }
}

} // namespace
