// The value, list and tab controls of a dialog template in the demo interface style: a list box of marked-up lines
// with a selection and both scroll bars and their corner, a track bar, two progress bars (one filling from the
// left, one from the bottom) and a tab control with three pages, in one picture compared with its golden picture.
#include "core/CRefCountedPtr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfProgress.h"
#include "core/INTERFACE3/CIfTabControl.h"
#include "core/INTERFACE3/CIfTabPage.h"
#include "core/INTERFACE3/CIfTrackBar.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/INTERFACE3/resources/ResourcePack.h"
#include "tests/graphics_gl/DemoStyleFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ui/DrawDesktopToImage.h"
#include "tests/support/ui/UiHarness.h"
#include "tools/rescomp/ResourceScript.h"
#include "tools/rescomp/ResourceWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Builds a dialog from a script compiled and packed in memory, then fills its controls through
// their own methods, since the template gives only class, style and place. The tab pages are
// separate windows made by the test and inserted into the tab control. The fixture keeps a
// reference to each of them and to the dialog, and lets go of them before the base fixture is torn
// down.
const char ListsScript[] = R"(
100 DIALOGEX 10, 10, 300, 220
STYLE 0x80000000 | 0x10000000
BEGIN
    LISTBOX 1, 8, 8, 130, 70, 0x10000000 | 0x00200000
    CONTROL "", 2, "msctls_trackbar32", 0x10000000, 8, 90, 130, 12
    CONTROL "", 3, "msctls_progress32", 0x10000000, 8, 110, 130, 12
    CONTROL "", 4, "msctls_progress32", 0x10000000, 150, 100, 14, 100
    CONTROL "", 5, "SysTabControl32", 0x10000000, 170, 8, 120, 110
END
)";

class UiLists : public gltest::DemoStyleGraphics
{
protected:
    // Runs after a failed assertion too, when only some of the pages may exist; clearing the list
    // covers that case.
    void TearDown() override
    {
        pages.clear();
        dialog = CRefCountedPtr<CIfDialog>();
        ResourceModule::UseProgramResources();
        DemoStyleGraphics::TearDown();
    }

    CRefCountedPtr<CIfDialog> dialog;
    std::vector<CRefCountedPtr<CIfTabPage>> pages;
};

TEST_F(UiLists, AListATrackBarTwoProgressBarsAndATabControlInOnePicture)
{
    SResourceScript script;
    std::string error;
    ASSERT_TRUE(CompileResourceScript(ListsScript, "lists.rc", FileIncludeReader({}), script, error)) << error;
    auto pack = std::make_shared<CResourcePack>();
    ASSERT_TRUE(pack->Load(WriteResourcePack(script), "lists.rpk"));
    ResourceModule::UsePack(pack);

    dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    ASSERT_EQ(dialog->CreateFromTemplate(100u, nullptr), 1);
    ASSERT_EQ(dialog->Open(nullptr, 0, 0, 0), 1);

    auto* list = dynamic_cast<CIfListBox*>(dialog->GetControl(1));
    ASSERT_NE(list, nullptr);
    // Ten lines and one very wide line are there to overflow the box in both directions, which the
    // checks on the two bars and the corner below depend on.
    const char16_t* lines[] = {u"Plain line",
                               u"<0xFF80FF80>Green<*> and plain",
                               u"A selected line",
                               u"A line far wider than the list box shows",
                               u"Fifth",
                               u"Sixth",
                               u"Seventh",
                               u"Eighth",
                               u"Ninth",
                               u"Tenth"};
    for (const char16_t* line : lines)
        list->AddString(line);
    // The index counts from 0, so 2 is the line that says it is selected.
    list->SetCurSel(2);
    ASSERT_NE(list->GetVerticalBar(), nullptr);
    ASSERT_NE(list->GetHorizontalBar(), nullptr);
    ASSERT_NE(list->GetCorner(), nullptr);

    auto* track = dynamic_cast<CIfTrackBar*>(dialog->GetControl(2));
    ASSERT_NE(track, nullptr);
    track->SetRange(0, 10, 1);
    track->SetPos(7);
    auto* across = dynamic_cast<CIfProgress*>(dialog->GetControl(3));
    auto* upward = dynamic_cast<CIfProgress*>(dialog->GetControl(4));
    ASSERT_NE(across, nullptr);
    ASSERT_NE(upward, nullptr);
    across->SetRangeAndPos(0, 100, 60);
    upward->SetRangeAndPos(0, 100, 35);
    // Both progress bars have the same style in the script and differ only in shape, 130 by 12
    // against 14 by 100. This makes sure the tall one really counts as vertical before it is
    // drawn.
    ASSERT_EQ(upward->IsHorizontal(), 0);

    auto* tabs = dynamic_cast<CIfTabControl*>(dialog->GetControl(5));
    ASSERT_NE(tabs, nullptr);
    for (const char16_t* text : {u"&Units", u"Map", u"Goals"})
    {
        auto page = CRefCountedPtr<CIfTabPage>::Adopted(new CIfTabPage);
        ASSERT_EQ(page->Create(CIfDialog::VisibleStyle | 0x1, {0, 0, 200, 160}, nullptr), 1);
        // Inserting at the current count appends, so the pages get the indices 0, 1 and 2 in the
        // order of the texts.
        ASSERT_EQ(tabs->InsertItem(tabs->GetItemCount(), page.Get(), text, nullptr), 1);
        // The local reference ends with this pass of the loop; the copy keeps the page reachable
        // for the list box below.
        pages.push_back(page);
    }
    auto* note = new CIfListBox;
    ASSERT_EQ(note->Create(0x10000000 | 0x80000000 | 0x4000, {360, 80, 540, 120}, pages[1].Get(), 6, nullptr), 1);
    // Gives up the test's own reference once the list box has been created as a child of the
    // second page. The pointer is used once more below, so the page has to be holding the control
    // by then.
    note->Release();
    note->AddString(u"On the second page");
    // Index 1 is the page that holds the extra list box, so its line is part of the picture.
    tabs->SetCurSel(1);

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
    EXPECT_TRUE(testsupport::MatchesGolden("ui-lists", 640, 480, pixels));
}

} // namespace
