/*
 * Checks how dialogs get their dressing: background picture, dialog picture, nine-piece frame and
 * graphical menu buttons. A test fills the global dialog layout, opens a plain dialog through the
 * fixture, calls the dressing function, then looks the added controls up by id and compares
 * rectangles, grid sizes and texture coordinates. The layout, the interface state, the background
 * links and the file system instance are globals, so the fixture sets them before each test and
 * puts them back afterwards. Texture coordinates are expected as fractions of a whole grid, which
 * is why the divisors are multiples of 252, or 256.
 */
#include "core/CRefCountedPtr.h"
#include "core/CSWDFileSystem.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "tests/support/FakeTextures.h"
#include "tests/support/TempDir.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"
#include "ui/BackgroundLinks.h"
#include "ui/CGameInterface.h"
#include "ui/DialogDressing.h"
#include "ui/InterfaceControl.h"
#include "ui/LayoutFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using testsupport::StyleSetBuilder;

constexpr uint32_t Visible = 0x10000000;
constexpr uint32_t Popup = 0x80000000;

// Answers the init message itself with 1 and leaves every other message to the default procedure,
// so closing and drawing behave as for an ordinary dialog.
int32_t AcceptAll(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam)
{
    return message == IfEventInit ? 1 : CIfDialog::DefaultProc(dialog, message, wParam, lParam);
}

class DialogDressingTest : public ::testing::Test
{
protected:
    DialogDressingTest()
    {
        // The members are already constructed when this body runs, so the global may point at the
        // fixture's own file system.
        CSWDFileSystem::SetInstance(&files);
        ForgetBackgroundLinks();
        // The expected background rectangle and its source fractions below are worked out from
        // this screen size.
        SetInterfaceScreenSizeOnly(640, 480);
        look.State(0).Install(0);
        GetDialogLayout() = DialogLayout{};
        ResetInterfaceState();
    }
    ~DialogDressingTest() override
    {
        // These are the references Picture took for its multi-image textures. They are given back
        // here, while the fixture's members still exist, because members are destroyed only after
        // this body.
        for (CTexture* texture : held)
            TextureRelease(texture);
        ResetInterfaceState();
        ReleaseUnlistedMessageBoxes();
        GetDialogLayout() = DialogLayout{};
        ForgetBackgroundLinks();
        // The global must stop pointing at files before that member is destroyed.
        CSWDFileSystem::SetInstance(nullptr);
    }

    // The default rectangle is 200 wide and 100 high. The returned pointer holds the dialog, and
    // each test ends the dialog itself before letting go of it.
    CRefCountedPtr<CIfDialog> OpenDialog(SIfRect rect = {100, 100, 300, 200})
    {
        auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        EXPECT_EQ(dialog->Create(Visible | 0x1, rect, look.Get()), 1);
        EXPECT_EQ(dialog->Open(&AcceptAll, 0, 0, 0), 1);
        return dialog;
    }
    // A picture of the given size, all of one colour, that the texture service can load; with more than one image
    // the texture is cut into a grid of them (the later images are empty) and stays loaded for the test.
    void Picture(const std::string& name, int32_t width, int32_t height, int32_t images = 1)
    {
        textures.AddPicture(name, width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), 0xFF808080u));
        if (images == 1)
            return;
        // Frames can only be added to a texture that exists, so a grid is loaded here at once. The
        // loaded picture counts as the first image, hence the loop from 1.
        CTexture* texture = TextureLoad(name.c_str(), 0, nullptr, 1024);
        for (int32_t k = 1; k < images; ++k)
            texture->AddFrame(new CTextureFrame);
        held.push_back(texture);
    }
    // Lists the ids in child order, so a comparison checks the stacking as well as which controls
    // exist. The cast relies on every child counted by GetControlCount being a control.
    static std::vector<int32_t> Ids(CIfDialog* dialog)
    {
        std::vector<int32_t> ids;
        for (int32_t k = 0; k < dialog->GetControlCount(); ++k)
            ids.push_back(static_cast<CIfControl*>(dialog->GetChild(k))->GetId());
        return ids;
    }
    // Null when the dialog has no control of that id or when it is not a texture control.
    static CIfTexture* Piece(CIfDialog* dialog, int32_t id) { return dynamic_cast<CIfTexture*>(dialog->GetControl(id)); }

    // Members are destroyed in reverse order: the style set and the harness go before the textures
    // and file systems, and the directory goes last.
    testsupport::TempDir dir;
    CSWDFileSystem files;
    testsupport::FakeTextures textures;
    testsupport::UiHarness ui;
    StyleSetBuilder look;
    std::vector<CTexture*> held;
};

TEST_F(DialogDressingTest, ADialogPictureTakesTheEntrysGridGrowsByItsMarginsAndStandsBehindTheControls)
{
    struct Case
    {
        int32_t width;
        int32_t cols;
        float right;
    };
    // Each column counts for 252 texels in the expected right edge. Width 600 takes three columns,
    // giving 600 / 756, about 0.79; width 256 still takes one, so its edge, 256 / 252, lies
    // slightly past 1.
    const Case cases[] = {{200, 1, 200.0f / 252}, {256, 1, 256.0f / 252}, {600, 3, 600.0f / 756}};
    for (const Case& c : cases)
    {
        // Six images are enough for the largest grid here, 3 columns by 2 rows. The width in the
        // name keeps the held textures of the cases apart.
        Picture("Interface\\Pic" + std::to_string(c.width), c.width, 64, 6);
        DialogLayout& layout = GetDialogLayout();
        layout.dialogs.assign(LayoutEntry::NamedCount, LayoutDialog{});
        // The entry says 300 high although the picture is only 64, so the two rows expected below
        // can only follow from the entry.
        layout.dialogs[LayoutEntry::Goals] = {-1, "Interface\\Pic" + std::to_string(c.width), c.width, 300, {5, 6, 7, 8},
                                              {}, {}};
        layout.background = "Interface\\Screen";
        Picture("Interface\\Screen", 1024, 512);
        auto dialog = OpenDialog();
        auto* control = new CIfControl;
        control->Create(0, {110, 110, 120, 120}, look.Get(), dialog.Get(), 5, CIfControl::PixelRect);
        // Gives up the creating reference; the dialog still lists the control afterwards, so it
        // keeps one of its own.
        control->Release();
        CreateLayoutItem(dialog.Get(), LayoutEntry::Goals, 1, nullptr);
        // Control 5 was created first yet comes last: the dressing is put in beneath existing
        // controls, with the background lowest.
        EXPECT_EQ(Ids(dialog.Get()), (std::vector<int32_t>{DressingId::ScreenBackground, DressingId::DialogPicture, 5}));
        CIfTexture* picture = Piece(dialog.Get(), DressingId::DialogPicture);
        ASSERT_NE(picture, nullptr);
        // The margins 5, 6, 7, 8 widen the dialog's {100, 100, 300, 200}: 100 - 5 = 95, 100 - 6 =
        // 94, 300 + 7 = 307, 200 + 8 = 208.
        EXPECT_EQ(picture->GetRect(), (SIfRect{95, 94, 307, 208})) << c.width;
        EXPECT_EQ(picture->GetColumns(), c.cols) << c.width;
        EXPECT_EQ(picture->GetRows(), 2) << c.width;
        EXPECT_FLOAT_EQ(picture->GetSource()[1], c.right) << c.width;
        // Two rows of 252 texels make the 504.
        EXPECT_FLOAT_EQ(picture->GetSource()[3], 300.0f / 504) << c.width;
        // The background maps texels one to one onto the screen.
        CIfTexture* background = Piece(dialog.Get(), DressingId::ScreenBackground);
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->GetRect(), (SIfRect{0, 0, 640, 480}));
        EXPECT_FLOAT_EQ(background->GetSource()[1], 640.0f / 1024);
        EXPECT_FLOAT_EQ(background->GetSource()[3], 480.0f / 512);
        // The move reports success but must leave the background in place, since it belongs to the
        // screen and not to the dialog.
        EXPECT_EQ(background->MoveBy(10, 10), 1);
        EXPECT_EQ(background->GetRect().left, 0);
        dialog->EndDialog(-1);
    }
    // An index outside the entries adds nothing.
    auto dialog = OpenDialog();
    // The layout still names a background from the last case, so a count of 0 also shows that no
    // background was added.
    CreateLayoutItem(dialog.Get(), 40, 1, nullptr);
    CreateLayoutItem(dialog.Get(), -1, 1, nullptr);
    EXPECT_EQ(dialog->GetControlCount(), 0);
    dialog->EndDialog(-1);
}

TEST_F(DialogDressingTest, FramePiecesShowTheirTextureAtDesignScaleUntilTheyOutgrowIt)
{
    struct Case
    {
        int32_t textureWidth;
        int32_t dialogWidth;
        int32_t cols;
        // Texels that a source coordinate of 1 stands for across: 256 with a single column, 2 *
        // 252 = 504 with two.
        float u;
        int32_t centreRight; // texels of the centre's source shown across
    };
    // The centre's source is 100 texels wide; the centre reaches over the corner's 8 pixels too.
    const Case cases[] = {{256, 60, 1, 256.0f, 68}, {257, 60, 2, 504.0f, 68}, {256, 160, 1, 256.0f, 100}};
    for (const Case& c : cases)
    {
        const std::string name = "Interface\\Frame" + std::to_string(c.textureWidth);
        Picture(name, c.textureWidth, 128, 2);
        DialogLayout& layout = GetDialogLayout();
        layout.frameTexture = name;
        layout.frameTextureWidth = c.textureWidth;
        layout.frameTextureHeight = 128;
        // Clears all pieces first, so only the centre, one corner and one edge have a size.
        layout.frameSource = {};
        layout.frameSource[0] = {0, 0, 100, 100};
        layout.frameSource[1] = {100, 0, 108, 8}; // top-left corner
        layout.frameSource[5] = {108, 0, 109, 8}; // top edge
        // Scaled sizes equal to the source sizes mean one pixel for each texel, so the 8 texel
        // corner takes 8 pixels.
        layout.frameScaled = layout.frameSource;
        auto dialog = OpenDialog({100, 100, 100 + c.dialogWidth, 140});
        AddDialogFrame(dialog.Get(), 0);
        // All nine pieces are made, even those whose source is empty.
        EXPECT_EQ(Ids(dialog.Get()), (std::vector<int32_t>{27008, 27009, 27010, 27011, 27012, 27013, 27014, 27015, 27016}));
        CIfTexture* centre = Piece(dialog.Get(), DressingId::DialogPicture);
        ASSERT_NE(centre, nullptr);
        // The outer rectangle takes the corner's 8 pixels on the top and left.
        EXPECT_EQ(centre->GetRect(), (SIfRect{92, 92, 100 + c.dialogWidth, 140})) << c.textureWidth;
        EXPECT_EQ(centre->GetColumns(), c.cols);
        EXPECT_FLOAT_EQ(centre->GetSource()[1] * c.u, static_cast<float>(c.centreRight)) << c.dialogWidth;
        // Source slot 1 is shown under id 27013, so a piece's id is not simply the first id plus
        // its slot.
        CIfTexture* corner = Piece(dialog.Get(), 27013);
        EXPECT_EQ(corner->GetRect(), (SIfRect{92, 92, 100, 100}));
        EXPECT_FLOAT_EQ(corner->GetSource()[0] * c.u, 100.0f);
        // The texture is 128 high and needs one row, so the vertical divisor is 256 in every case.
        EXPECT_FLOAT_EQ(corner->GetSource()[3] * 256.0f, 8.0f);
        dialog->EndDialog(-1);
    }
}

TEST_F(DialogDressingTest, AFramedBoxOverAScreenWithItsBackgroundGetsNoSecondOne)
{
    Picture("Interface\\Frame", 64, 64);
    Picture("Interface\\Screen", 640, 480);
    DialogLayout& layout = GetDialogLayout();
    layout.frameTexture = "Interface\\Frame";
    layout.frameTextureWidth = 64;
    layout.frameTextureHeight = 64;
    layout.frameSource[0] = {0, 0, 32, 32};
    layout.frameScaled = layout.frameSource;
    layout.background = "Interface\\Screen";
    StyleSetBuilder buttons;
    buttons.State(0).FixedHeight(20).Install(StyleSets::PushButton);

    // Without a screen below, the box brings the background.
    CIfDialog* first = ShowMessageBox(u"First", 4, nullptr, nullptr, nullptr, nullptr, 0, 1, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->GetControl(DressingId::ScreenBackground), nullptr);
    EXPECT_NE(first->GetControl(DressingId::DialogPicture), nullptr);

    auto screen = OpenDialog({0, 0, 640, 480});
    AddScreenBackground(screen.Get(), 0);
    // The screen was opened after the box, so it has to be moved beneath it. Once the first box
    // ends, the second opens over a screen that already carries a background.
    CIfDesktop::MoveWindowBelow(screen.Get(), first);
    first->EndDialog(-1);
    CIfDialog* second = ShowMessageBox(u"Second", 4, nullptr, nullptr, nullptr, nullptr, 0, 1, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetControl(DressingId::ScreenBackground), nullptr);
    EXPECT_NE(second->GetControl(DressingId::DialogPicture), nullptr);
    // A reference, so the checks after the drop read the current lists and not a copy.
    const InterfaceState& s = GetInterfaceState();
    EXPECT_EQ(s.messageBoxes, (std::vector<CIfWindow*>{first, second}));
    EXPECT_EQ(s.messageBoxKinds, (std::vector<int32_t>{0, 0}));
    // The closed box stays valid until the interface drops it.
    DropClosedMessageBoxes();
    EXPECT_EQ(s.messageBoxes, (std::vector<CIfWindow*>{second}));
    second->EndDialog(-1);
    screen->EndDialog(-1);
}

TEST_F(DialogDressingTest, AScreensBackgroundIsItsLinkElseItsOwnElseItsGroupsElseTheFirst)
{
    struct Case
    {
        std::vector<const char*> files;
        const char* links;
        const char* expected;
    };
    // In order: a link whose target exists wins, in the link file's own spelling; a link to a
    // missing file falls back to the screen's own picture; then 0x125 falls back to its group's
    // 0100; last comes 0000, which is answered even though no such file was added.
    const Case cases[] = {
        {{"Interface\\Bkg0125.tex", "Interface\\Other.tex"}, "interface\\bkg0125.tex interface\\other.tex\n",
         "interface\\other.tex"},
        {{"Interface\\Bkg0125.tex"}, "interface\\bkg0125.tex interface\\missing.tex\n", "Interface\\Bkg0125.tex"},
        {{"Interface\\Bkg0100.tex"}, "", "Interface\\Bkg0100.tex"},
        {{}, "", "Interface\\Bkg0000.tex"},
    };
    for (const Case& c : cases)
    {
        CSWDFileSystem fresh;
        CSWDFileSystem::SetInstance(&fresh);
        // Links read for the previous case must not answer for this one.
        ForgetBackgroundLinks();
        // Writes the file to disk with forward slashes but registers it under its backslashed
        // name, the form the lookup uses.
        const auto add = [&](const std::string& name, const std::string& text)
        {
            std::string slashed = name;
            for (char& ch : slashed)
                ch = ch == '\\' ? '/' : ch;
            std::filesystem::create_directories((dir.Path() / slashed).parent_path());
            testsupport::WriteFileBytes((dir.Path() / slashed).string(), {text.begin(), text.end()});
            fresh.AddFile(dir.Path().string().c_str(), name.c_str());
        };
        for (const char* file : c.files)
            add(file, "picture bytes stand-in\n");
        if (*c.links != 0)
            add("Interface\\BkgLinks.dat", c.links);
        EXPECT_EQ(std::string(BackgroundPictureFile(0x125).c_str()), c.expected);
        std::filesystem::remove_all(dir.Path() / "Interface");
        // The global must leave fresh before fresh goes out of scope at the end of this pass.
        CSWDFileSystem::SetInstance(&files);
    }
    ForgetBackgroundLinks();
}

TEST_F(DialogDressingTest, MenuButtonsReplaceTheListedControlsAndHitOnlyWhereTheirPictureIsOpaque)
{
    // A 16 x 16 button picture, transparent in its top-left quarter.
    std::vector<uint32_t> pixels(16 * 16, 0xFF00FF00u);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            pixels[static_cast<size_t>(y * 16 + x)] = 0x0000FF00u;
    textures.AddPicture("Interface\\Knob.tex", 16, 16, pixels);
    StyleSetBuilder knob;
    // The two 40s are unrelated: the first is the button's fixed width, the second the style set
    // number that the layout entry refers to.
    CIfStyleSet* set = knob.State(0).FixedWidth(40).Install(40);
    InterfaceStyleData().textures.push_back(TextureLoad("Interface\\Knob.tex", 0, nullptr, 1024));
    // The index is that of the texture just pushed, so this has to follow the push.
    set->GetState(0)->pieces[0].texture = static_cast<int32_t>(InterfaceStyleData().textures.size() - 1);
    set->GetState(0)->pieces[0].source = {0, 0, 16, 16};

    DialogLayout& layout = GetDialogLayout();
    layout.dialogs.assign(LayoutEntry::NamedCount + 1, LayoutDialog{});
    // The entry is found by its first field, 0x101. The pairs that follow join a control id to the
    // style set its graphical button takes.
    layout.dialogs[10] = {0x101, "", 0, 0, {}, {{11, 40}, {12, 40}, {13, 99}}, {{30, 10}, {0, 0}, {0, 0}}};
    auto dialog = OpenDialog({0, 0, 400, 300});
    auto* check = new CIfButton;
    check->Create(CWStr(u"Sound"), Visible | Popup | 0x3, {100, 100, 200, 120}, dialog.Get(), 12, look.Get());
    check->Release();
    auto* plain = new CIfButton;
    plain->Create(CWStr(u"Keep"), Visible | Popup, {100, 150, 200, 170}, dialog.Get(), 13, look.Get());
    plain->Release();

    CreateMenuItemControls(dialog.Get(), 0x999, nullptr); // no such entry
    EXPECT_EQ(Ids(dialog.Get()), (std::vector<int32_t>{12, 13}));
    CreateMenuItemControls(dialog.Get(), 0x101, nullptr);
    // Control 11 does not exist and style set 99 neither: only 12 becomes a graphical button.
    EXPECT_EQ(Ids(dialog.Get()), (std::vector<int32_t>{12, 13}));
    // The id list reads the same before and after, so only the control's class shows that 12 was
    // replaced, in the same place in the order. The old check pointer must not be used any more.
    auto* button = dynamic_cast<CLayoutButton*>(dialog->GetControl(12));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(dynamic_cast<CLayoutButton*>(dialog->GetControl(13)), nullptr);
    EXPECT_EQ(std::u16string(button->GetText().c_str()), u"Sound");
    // The old control was 100 wide: (100 - 40) / 2 = 30 is cut from each side, giving 130 to 170.
    EXPECT_EQ(button->GetRect(), (SIfRect{130, 100, 170, 120})); // narrowed to the fixed width, centred
    EXPECT_EQ(button->GetType(), CIfButton::CheckType);
    // The first two points lie 2 pixels inside opposite corners of the 40 by 20 button, one over
    // the transparent quarter and one over opaque pixels.
    EXPECT_EQ(button->HitTest(132, 102), 0); // the transparent corner
    EXPECT_EQ(button->HitTest(168, 118), 1);
    EXPECT_EQ(button->HitTest(10, 10), 0);   // outside
    dialog->EndDialog(-1);
}

} // namespace
