/*
 * Checks a dialog button that shows turning meshes: which button styles it accepts, how its angles
 * follow the tick, how it holds and releases mesh references, and what it sends to the mesh
 * drawing service. The fixture opens a full-size dialog and installs a recording drawing service,
 * so a desktop draw leaves a list of calls to compare instead of a picture. Buttons are made
 * through one helper, and meshes are registered by name with a fake store that counts references.
 * Teardown order matters, because buttons, dialog, harness and looks are released one after the
 * other.
 */
#include "core/CRefCountedPtr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfAnimButton.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/TService.h"
#include "graphics/frame/InterfaceMeshes.h"
#include "graphics/services/CMeshInfo.h"
#include "tests/support/FakeMeshes.h"
#include "tests/support/ui/RecordingMeshDrawing.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t AnimPixelStyle = 0x80000000u;
constexpr uint32_t AnimShownStyle = 0x10000000u;
// Buttons here are created without a look of their own, so finding this set's colour in the
// drawing test shows that they take set 20 by themselves.
constexpr int32_t AnimButtonLook = 20;

// Each test gets a fresh dialog, mesh store and drawing record, so reference counts and recorded
// calls start from nothing.
class AnimButtonTest : public ::testing::Test
{
protected:
    AnimButtonTest()
    {
        SetStyleSetCount(32);
        m_looks.push_back(std::make_unique<testsupport::StyleSetBuilder>());
        // The drawing test reads these values back: record 0 is the background colour, and record
        // 4 starts with the two light colours. Its last value, 0xFFFFFFFD, is -3 as a signed
        // number and comes out as the light's z of -3.0. The 2-pixel frame turns the button's
        // 100..164 into a client area of 102..162.
        m_looks.back()
            ->Frame(2, 2, 2, 2)
            .State(0)
            .Record(0, 0, {0xFF202020u})
            .Record(0, 4, {0x808080u, 0x404040u, 1u, 2u, 0xFFFFFFFDu});
        m_looks.back()->Install(AnimButtonLook);
        m_looks.push_back(std::make_unique<testsupport::StyleSetBuilder>());
        m_looks.back()->State(0).Install(2);
        m_dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        // A constructor cannot use the ASSERT macros, since they return from the function, so a
        // failure here is recorded and the test body still runs.
        EXPECT_EQ(m_dialog->Create(CIfDialog::VisibleStyle | 0x1, {0, 0, 640, 480}, nullptr), 1);
        EXPECT_EQ(m_dialog->Open(&CIfDialog::DefaultProc, 0, 0, 0), 1);
    }
    ~AnimButtonTest() override
    {
        // The members alone would be destroyed in reverse order of declaration, which puts the
        // looks before the harness. Clearing by hand releases the harness first, while the looks
        // still exist. The mesh store and the recorder outlast this body, so buttons can still
        // give back their meshes.
        m_buttons.clear();
        m_dialog = nullptr;
        ui.reset();
        m_looks.clear();
    }

    // Gives null when Create refuses the style, and the refused button is released on return. An
    // accepted one is kept in m_buttons, so the plain pointer stays valid until the fixture is
    // torn down.
    CIfAnimButton* Button(uint32_t style, int32_t id = 7)
    {
        auto button = CRefCountedPtr<CIfAnimButton>::Adopted(new CIfAnimButton);
        if (button->Create(style | AnimPixelStyle | AnimShownStyle, {100, 100, 164, 164}, m_dialog.Get(), id, nullptr) == 0)
            return nullptr;
        m_buttons.push_back(button);
        return button.Get();
    }

    CMeshInfo* Mesh(const char* name)
    {
        CMeshInfo record;
        record.m_name = name;
        return meshes.Register(record);
    }

    // Held by pointer so that the destructor can end it ahead of the looks.
    std::unique_ptr<testsupport::UiHarness> ui = std::make_unique<testsupport::UiHarness>();
    testsupport::FakeMeshes meshes;
    testsupport::RecordingMeshDrawing drawing;
    // Declared after the recorder it points to, so it is destroyed before it.
    TServiceInstall<CInterfaceMeshDrawing> installed{&drawing};

private:
    std::vector<std::unique_ptr<testsupport::StyleSetBuilder>> m_looks;
    CRefCountedPtr<CIfDialog> m_dialog;
    std::vector<CRefCountedPtr<CIfAnimButton>> m_buttons;
};

TEST_F(AnimButtonTest, RefusesGroupBoxesAndBoxesThatAreNotPushLikeAlsoFromTemplates)
{
    struct Case
    {
        uint32_t style;
        bool made;
    };
    // These are Windows button styles: 0 and 1 are push buttons, 2, 3, 4 and 9 check boxes and
    // radio buttons, 7 a group box. Adding 0x1000, BS_PUSHLIKE, makes 3 and 9 acceptable.
    for (const Case& c : {Case{0x0, true}, Case{0x1, true}, Case{0x2, false}, Case{0x3, false}, Case{0x4, false},
                          Case{0x9, false}, Case{0x7, false}, Case{0x3 | 0x1000, true}, Case{0x9 | 0x1000, true}})
    {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(Button(c.style) != nullptr, c.made);
    }

    // The template factory's "AnimButton": a BS_AUTOCHECKBOX item without BS_PUSHLIKE never joins the dialog.
    auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    ASSERT_EQ(dialog->Create(CIfDialog::VisibleStyle | 0x1, {0, 0, 200, 200}, nullptr), 1);
    // The factory returns 1 for the refused item as well, so the refusal shows only in the lookup
    // by id below.
    EXPECT_EQ(
        dialog->CreateDialogControl(CIfDialog::FactoryAnimButton, {0, 0, 40, 40}, AnimPixelStyle | 0x3, 0, 31, 0, CWStr()),
        1);
    EXPECT_EQ(dialog->CreateDialogControl(CIfDialog::FactoryAnimButton, {0, 0, 40, 40}, AnimPixelStyle, 0, 32, 0, CWStr()),
              1);
    EXPECT_EQ(dialog->GetControl(31), nullptr);
    EXPECT_NE(dynamic_cast<CIfAnimButton*>(dialog->GetControl(32)), nullptr);
}

TEST_F(AnimButtonTest, TurnsByItsSpeedPerTickUnlessMadeStill)
{
    CIfAnimButton* turning = Button(0);
    CIfAnimButton* still = Button(CIfAnimButton::StillStyle);
    ASSERT_NE(turning, nullptr);
    ASSERT_NE(still, nullptr);
    EXPECT_FLOAT_EQ(turning->GetRotationSpeeds()[0], 0.125f);
    // The factors scale a base of 0.31415925, a tenth of pi, and replace the default speed of
    // 0.125.
    for (CIfAnimButton* button : {turning, still})
        button->SetRotation(1.0f, 0.5f, 2.0f);
    EXPECT_FLOAT_EQ(turning->GetRotationSpeeds()[0], 0.31415925f);

    // At tick 10 the first angle is 10 * 0.31415925 and the third twice that, but the second is a
    // fixed tilt of half a base step that does not grow with the tick.
    const InterfaceMeshView moving = turning->ViewAt(10);
    EXPECT_FLOAT_EQ(moving.angles[0], 3.1415925f);
    EXPECT_FLOAT_EQ(moving.angles[1], 0.5f * 0.31415925f);
    EXPECT_FLOAT_EQ(moving.angles[2], 2.0f * 3.1415925f);
    const InterfaceMeshView fixed = still->ViewAt(10);
    // A still button stands at one step of its speed, whatever the tick, and has no tilt.
    EXPECT_FLOAT_EQ(fixed.angles[0], 0.31415925f);
    EXPECT_FLOAT_EQ(fixed.angles[1], 0.0f);
    EXPECT_FLOAT_EQ(fixed.angles[2], 2.0f * 0.31415925f);
    EXPECT_EQ(still->ViewAt(11).angles[0], fixed.angles[0]);
}

TEST_F(AnimButtonTest, SlotsAndEntriesReplaceEachOtherAndHoldTheirMeshes)
{
    CIfAnimButton* button = Button(0);
    ASSERT_NE(button, nullptr);
    CMeshInfo* body = Mesh("Body");
    CMeshInfo* sword = Mesh("Sword");
    // The gap at slot 1 shows that a null slot is allowed and that the meshes after it keep their
    // places.
    CMeshInfo* slots[9] = {body, nullptr, sword};
    button->SetMeshesEx(slots, 3, 2, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(button->GetSlotMesh(0), body);
    EXPECT_EQ(button->GetSlotMesh(2), sword);
    EXPECT_EQ(meshes.References("Body"), 1);

    // Entries push out the slots: Body drops to 0 references, while Sword moves from a slot to an
    // entry and stays at 1.
    button->SetMeshEntries({{sword, 4, nullptr, 0}}, 5, 1, 1.5f, 0.5f, 0.4f, 0.0f, 1.0f);
    EXPECT_EQ(button->GetSlotMesh(0), nullptr);
    EXPECT_EQ(button->GetSlotMesh(2), nullptr);
    ASSERT_EQ(button->GetEntries().size(), 1u);
    EXPECT_EQ(button->GetEntries()[0].index, 4);
    EXPECT_EQ(meshes.References("Body"), 0);
    EXPECT_EQ(meshes.References("Sword"), 1);

    button->SetMeshes(slots, 0, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(button->GetEntries().empty());
    EXPECT_EQ(meshes.References("Sword"), 1);
    button->ClearMeshes();
    EXPECT_EQ(meshes.References("Body"), 0);
    EXPECT_EQ(meshes.References("Sword"), 0);

    // Placed objects are keyed by their first argument. Removing 3 releases Body, and removing 9,
    // which was never placed, changes nothing.
    button->PlaceObject(3, body, 10, 20, 0, 0, 0, 0);
    button->PlaceObject(4, sword, 30, 40, 0, 0, 0, 0);
    button->RemoveObject(3);
    button->RemoveObject(9);
    EXPECT_EQ(button->GetObjectCount(), 1);
    EXPECT_EQ(meshes.References("Body"), 0);
}

TEST_F(AnimButtonTest, DrawsBackgroundLightAndMeshesWithItsViewSelectorsAndStamp)
{
    CIfAnimButton* button = Button(CIfAnimButton::NoDepthStyle);
    ASSERT_NE(button, nullptr);
    CMeshInfo* body = Mesh("Body");
    CMeshInfo* slots[9] = {body};
    // The 3 and 2 come back packed in colourPlayer as 3 << 12 | 2, which is 12290.
    button->SetMeshesEx(slots, 3, 2, 2.5f, 0.25f, 0.75f, 0.5f, 1.25f);
    button->SetMeshVariant(1, 2, 3, 4);
    button->SetAnimated(6);
    button->PlaceObject(1, body, 10, 20, 0, 0, 0, 0);
    // With the default speed of 0.125 per tick, tick 4 gives the first angle 0.5.
    ui->SetTick(4);
    ui->ClearDrawn();
    CIfDesktop::Draw(0);

    // The background over the client rectangle (the frame is 2 pixels) in the look's kind-0 colour.
    bool background = false;
    for (const testsupport::SDrawnRect& rect : ui->rects)
    {
        if (rect.x0 == 102 && rect.x1 == 162 && rect.y0 == 102 && rect.y1 == 162 && rect.colour == 0xFF202020u)
            background = true;
    }
    EXPECT_TRUE(background);
    ASSERT_EQ(drawing.lights.size(), 1u);
    EXPECT_EQ(drawing.lights[0].colour1, 0x808080u);
    EXPECT_EQ(drawing.lights[0].colour2, 0x404040u);
    EXPECT_FLOAT_EQ(drawing.lights[0].z, -3.0f);

    std::vector<std::string> order;
    for (const testsupport::RecordingMeshDrawing::SDrawn& drawn : drawing.drawn)
        order.push_back(drawn.what);
    EXPECT_EQ(order, (std::vector<std::string>{"save", "slots", "object 10,20", "restore"}));
    const testsupport::RecordingMeshDrawing::SDrawn& slotsDrawn = drawing.drawn[1];
    EXPECT_EQ(slotsDrawn.meshes, 1u);
    EXPECT_EQ(slotsDrawn.view.colourPlayer, (3u << 12) | 2u);
    EXPECT_EQ(slotsDrawn.view.drawMode, 6);
    EXPECT_FLOAT_EQ(slotsDrawn.view.viewValue, 2.5f);
    EXPECT_FLOAT_EQ(slotsDrawn.view.offsetY, 0.75f);
    EXPECT_FLOAT_EQ(slotsDrawn.view.angles[0], 0.125f * 4);
    EXPECT_EQ(slotsDrawn.view.rect[0], 102);
    EXPECT_EQ(slotsDrawn.view.rect[3], 162);
    EXPECT_EQ(slotsDrawn.selectors.selectors[3], 4);
    // The stamp read after the draw still equals the one recorded during it.
    EXPECT_EQ(slotsDrawn.stamp, CIfDesktop::GetDrawStamp());
    // After the button the selectors are neutral again.
    EXPECT_EQ(MeshSelectors().selectors[0], 0);

    // Hidden, it draws nothing.
    drawing.drawn.clear();
    button->Show(0);
    CIfDesktop::Draw(0);
    EXPECT_TRUE(drawing.drawn.empty());
}

} // namespace
