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

class UiMessageBox : public gltest::DemoStyleGraphics
{
protected:
    void TearDown() override
    {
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
                             "messagebox = Interface\\SetFrame.tex 64,64\n"
                             "  0,0,32,32 32,0,40,8 40,0,48,8 32,8,40,16 40,8,48,16 48,0,56,8 56,0,64,8 48,8,56,16\n"
                             "  56,8,64,16 0,0,0,0 0,0,0,0 0,0,0,0\n";
    ASSERT_EQ(ReadDialogLayoutText(layoutText, GetDialogLayout(), 640, 480), 1);

    int32_t result = 0;
    CIfDialog* box =
        ShowMessageBox(u"Leave the game and lose what was not saved?", 3, nullptr, &result, nullptr, nullptr, 0, 1, 1);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetControl(DressingId::ScreenBackground), nullptr);
    ASSERT_NE(box->GetControl(DressingId::LastFramePiece), nullptr);
    EXPECT_EQ(result, -1);

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
    EXPECT_TRUE(testsupport::MatchesGolden("ui-messagebox", 640, 480, pixels));
}

} // namespace
