// The settings menu and its four option pages as the front end's screens of the demo menu style at 640 x 480, with
// the live settings the shell captures and the English texts of the development data, each compared with its golden
// picture.
#include "app/SettingsPageHooks.h"
#include "app/state/CGame.h"
#include "core/CRefCountedPtr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/Translation.h"
#include "graphics/device/CD3DAdapter.h"
#include "graphics/setup/GraphSetup.h"
#include "tests/graphics_gl/DemoStyleFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TranslationTexts.h"
#include "tests/support/ui/DrawDesktopToImage.h"
#include "tools/demolayout/DemoTexts.h"
#include "tools/styletext/DemoSetPictures.h"
#include "ui/CGameInterface.h"
#include "ui/InterfaceControl.h"
#include "ui/KeyBindingTable.h"
#include "ui/MenuScreens.h"
#include "ui/dialogs/options/COptionsPage.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Opens the settings menu and its four option pages one after another and compares each with a
// stored picture. The texts, a made-up display and the page hooks are put in place before the
// first screen opens, so that the pages find them ready. These are program-wide values: the
// members copy the hooks, adapter, full-screen flag and game state when the fixture is built, and
// TearDown writes them back.
class UiOptions : public gltest::DemoStyleGraphics
{
protected:
    void TearDown() override
    {
        // Closed first, so that no page is open while the hooks and the display change beneath it.
        CloseCurrentScreenWindow();
        SetUiHooks(m_hooks);
        GraphSetupData().currentAdapter = m_adapter;
        GraphSetupData().fullScreen = m_fullScreen;
        ResetTranslations();
        ResetInterfaceState();
        SetInterfaceScreenSizeOnly(0, 0);
        CGame::WriteState(m_state);
        ResourceModule::UseProgramResources();
        DemoStyleGraphics::TearDown();
    }

    // The texts as the development data words them.
    void LoadTexts()
    {
        std::vector<std::pair<std::string, std::u16string>> owned;
        const auto add = [&owned](const std::string& key, const std::string& text)
        {
            // Widens char by char, so "K" (0x4B) becomes the unit 0x004B. This holds for ASCII
            // text only; a UTF-8 sequence would be split into separate units.
            owned.emplace_back(key, std::u16string(text.begin(), text.end()));
        };
        const KeyBinding* table = GetKeyBindingTable();
        for (int32_t k = 0; k < KeyBindingCount; ++k)
        {
            // Entries without a name key are passed over, since a std::string must not be made
            // from a null pointer.
            if (table[k].nameKey != nullptr)
                add(table[k].nameKey, ShortcutDisplayName(table[k].nameKey));
        }
        for (int32_t k = 0; k < KeyNameCount; ++k)
        {
            const char* key = GetKeyNameEntry(k, nullptr);
            // Steps over the 12 characters of the prefix, so "translateKeyF1" would leave "F1".
            // Each key name has to begin with that prefix.
            add(key, KeyDisplayName(key + std::strlen("translateKey")));
        }
        add("translatePlayerMenuBack", "Back");
        for (const auto& [key, text] : DemoOptionTexts())
            add(key, text);
        // Filled in a second pass because the entries are made from c_str pointers into owned.
        // Adding to owned could move its strings and leave earlier pointers dangling.
        std::vector<testsupport::TranslationText> texts;
        for (const auto& [key, text] : owned)
            texts.emplace_back(key.c_str(), text.c_str());
        ASSERT_EQ(testsupport::LoadTranslationTexts(texts, "options.lan"), 1);
        // As after the program's language files: texts asked for through the hook come from the table too.
        SetTranslationHook(&TranslateToStr);
    }

    // A display of three window sizes, the middle one in use.
    void UseDisplay()
    {
        auto entry = CRefCountedPtr<CD3DAdapter>::Adopted(new CD3DAdapter);
        entry->m_desktopWidth = 1280;
        entry->m_desktopHeight = 1024;
        // The heights follow at 4:3: 640 gives 480, 800 gives 600 and 1024 gives 768.
        for (const int32_t width : {640, 800, 1024})
            entry->AppendMode(
                CRefCountedPtr<CD3DMode>::Adopted(new CD3DMode(width, width * 3 / 4, 32, 60, CD3DMode::FlagWindowed))
                    .Get());
        // The modes form a linked list, so the one after the head is the second added, 800 by 600.
        entry->m_currentMode = entry->m_modes->m_next;
        GraphSetupData().currentAdapter = entry;
        GraphSetupData().fullScreen = 0;
    }

private:
    UiHooks m_hooks = GetUiHooks();
    // Holding the pointer keeps the former adapter alive while UseDisplay has another in its
    // place.
    CRefCountedPtr<CD3DAdapter> m_adapter = GraphSetupData().currentAdapter;
    int32_t m_fullScreen = GraphSetupData().fullScreen;
    int32_t m_state = CGame::GetState();
};

TEST_F(UiOptions, TheSettingsMenuAndItsPagesOfTheDevelopmentData)
{
    for (const DemoSetPicture& picture : DemoSetPictures())
    {
        std::string error;
        ASSERT_TRUE(SaveTexFile(("Interface\\" + picture.name + ".tex").c_str(), picture.file, error)) << error;
    }
    LoadTexts();
    // A failed assertion inside LoadTexts leaves only that function, so the test has to stop
    // itself here.
    ASSERT_FALSE(HasFatalFailure());
    UseDisplay();
    InstallSettingsPageHooks();
    ResourceModule::UseProgramResources();
    CGame::WriteState(CGame::StateFrontEnd);
    GetInterfaceState().mode = InterfaceMode::FrontEnd;
    SetInterfaceScreenSizeOnly(640, 480);
    const struct
    {
        int32_t screen;
        const char* golden;
    } screens[] = {
        {OptionsScreen::Menu, "dlg-options-menu"},         {OptionsScreen::Game, "dlg-options-game"},
        {OptionsScreen::Keyboard, "dlg-options-keyboard"}, {OptionsScreen::Video, "dlg-options-video"},
        {OptionsScreen::Sound, "dlg-options-sound"},
    };
    for (const auto& s : screens)
    {
        // Adds the picture's name to a failure message, which otherwise would not tell which of
        // the five screens failed.
        SCOPED_TRACE(s.golden);
        // Each screen is opened over the one before without closing it in between; only TearDown
        // closes the last.
        ASSERT_EQ(ShowMenuScreen(s.screen), 1);
        ASSERT_NE(GetCurrentScreenWindow(), nullptr);
        const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
        EXPECT_TRUE(testsupport::MatchesGolden(s.golden, 640, 480, pixels));
    }
}

} // namespace
