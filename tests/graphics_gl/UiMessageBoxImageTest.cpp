// A framed Yes/No/Cancel message box over the full-screen background of the demo interface sets, in the demo style,
// compared with its golden picture.
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "graphics/resources/TexFileWriter.h"
#include "tests/graphics_gl/DemoStyleFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ui/DrawDesktopToImage.h"
#include "tools/styletext/DemoSetPictures.h"
#include "ui/CGameInterface.h"
#include "ui/DialogDressing.h"
#include "ui/InterfaceControl.h"
#include "ui/LayoutFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// Opens a message box over a full-screen background and compares the drawn desktop with a stored
// picture. The test first writes the set pictures as texture files, then reads a layout naming two
// of them into the shared object behind GetDialogLayout, and only then opens the box, which has to
// find both ready. That layout and the interface state outlive a test, so TearDown puts them back.
class UiMessageBox : public gltest::DemoStyleGraphics
{
protected:
    void TearDown() override
    {
        // The box is closed while the layout and interface state it was built with still stand;
        // the base fixture goes last.
        CloseMessageBoxesAndModal(1);
        ResetInterfaceState();
        GetDialogLayout() = DialogLayout{};
        DemoStyleGraphics::TearDown();
    }
};

TEST_F(UiMessageBox, AFramedYesNoCancelBoxOverTheDemoBackground)
{
    for (const DemoSetPicture& picture : DemoSetPictures())
    {
        std::string error;
        ASSERT_TRUE(SaveTexFile(("Interface\\" + picture.name + ".tex").c_str(), picture.file, error)) << error;
    }
    SetInterfaceScreenSizeOnly(640, 480);
    // The demo sets' dialog layout: its frame and background.
    const char* layoutText = "background = Interface\\SetScreen.tex\n"
                             "messagebox = Interface\\SetFrame.tex 256,256\n"
                             "  16,16,48,48 80,16,96,32 144,16,160,32 208,16,224,32 16,80,32,96 80,80,96,96\n"
                             "  144,80,160,96 208,80,224,96 16,144,32,160 0,0,0,0 0,0,0,0 0,0,0,0\n";
    // Each group of four numbers gives two corners: 16,16,48,48 is a piece of 32 by 32 pixels,
    // 80,16,96,32 one of 16 by 16. The last three groups are empty.
    ASSERT_EQ(ReadDialogLayoutText(layoutText, GetDialogLayout(), 640, 480), 1);

    int32_t result = 0;
    CIfDialog* box =
        ShowMessageBox(u"Leave the game and lose what was not saved?", 3, nullptr, &result, nullptr, nullptr, 0, 1, 1);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetControl(DressingId::ScreenBackground), nullptr);
    ASSERT_NE(box->GetControl(DressingId::LastFramePiece), nullptr);
    // The variable began at 0, so -1 shows that opening the box wrote to it before a button was
    // pressed.
    EXPECT_EQ(result, -1);

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
    EXPECT_TRUE(testsupport::MatchesGolden("ui-messagebox", 640, 480, pixels));
}

} // namespace
