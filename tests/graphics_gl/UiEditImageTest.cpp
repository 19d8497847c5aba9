// Typing controls of a dialog template in the demo interface style: a focused field with a selection and its caret,
// the input method's composition window at that caret with its target clause in yellow, a password field and a
// simple combo box, whose list is always open, in one picture compared with its golden picture.
#include "core/CRefCountedPtr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfImeContext.h"
#include "core/INTERFACE3/CIfListBox.h"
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

const char EditScript[] = R"(
100 DIALOGEX 10, 10, 300, 220
STYLE 0x80000000 | 0x10000000
BEGIN
    EDITTEXT 1, 8, 8, 140, 20
    EDITTEXT 2, 8, 60, 140, 20, 0x20
    COMBOBOX 3, 160, 8, 120, 70, 0x1
END
)";

class UiEdit : public gltest::DemoStyleGraphics
{
protected:
    void TearDown() override
    {
        if (dialog)
            dialog->SetFocusChild(nullptr, 0);
        dialog = CRefCountedPtr<CIfDialog>();
        ResourceModule::UseProgramResources();
        DemoStyleGraphics::TearDown();
    }

    CRefCountedPtr<CIfDialog> dialog;
};

TEST_F(UiEdit, ASelectionACompositionAPasswordAndAnOpenListInOnePicture)
{
    SResourceScript script;
    std::string error;
    ASSERT_TRUE(CompileResourceScript(EditScript, "edit.rc", FileIncludeReader({}), script, error)) << error;
    auto pack = std::make_shared<CResourcePack>();
    ASSERT_TRUE(pack->Load(WriteResourcePack(script), "edit.rpk"));
    ResourceModule::UsePack(pack);

    dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    ASSERT_EQ(dialog->CreateFromTemplate(100u, nullptr), 1);
    ASSERT_EQ(dialog->Open(nullptr, 0, 0, 0), 1);

    auto* password = dynamic_cast<CIfEdit*>(dialog->GetControl(2));
    ASSERT_NE(password, nullptr);
    password->SetText(u"secret");

    auto* combo = dynamic_cast<CIfComboBox*>(dialog->GetControl(3));
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(combo->GetList(), nullptr);
    for (const char16_t* line : {u"Easy", u"Normal", u"Hard", u"Very hard"})
        combo->GetList()->AddString(line);
    combo->SelectItem(1);

    auto* field = dynamic_cast<CIfEdit*>(dialog->GetControl(1));
    ASSERT_NE(field, nullptr);
    field->SetText(u"Typed text");
    dialog->SetFocusChild(field, 0);
    field->SetSel(6, 10);
    CIfImeContext* ime = CIfImeContext::Of(dialog.Get());
    ASSERT_NE(ime, nullptr);
    // A romanised composition (the demo fonts draw Latin letters), its last three letters the target clause.
    ime->OnComposition("nihon", 2, 3);
    ASSERT_NE(ime->GetCompositionWindow(), nullptr);
    ASSERT_TRUE(combo->IsListShown());
    ASSERT_TRUE(ime->IsComposing());

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
    EXPECT_TRUE(testsupport::MatchesGolden("ui-edit", 640, 480, pixels));
}

} // namespace
