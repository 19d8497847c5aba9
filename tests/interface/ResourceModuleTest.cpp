/*
 * Checks where menus and dialog templates come from: the program's own set, or a resource pack
 * loaded over it by a console command. The first tests compare the program's menus and loading
 * screens with tables. The fixture then sets up a temporary folder, a file system and a console as
 * the global instances; a test writes a pack, runs the command through LoadResources and looks
 * dialogs up by number or name. A loaded pack is asked first and the program serves what it lacks.
 * The last test changes single bytes of a good pack to see what is refused and what is traced.
 */
#include "core/INTERFACE3/ResourceModule.h"

#include "core/CConsole.h"
#include "core/CSWDFileSystem.h"
#include "core/ConsoleNames.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/resources/DialogTemplateView.h"
#include "tests/interface/ResourceTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceLogCapture.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using restest::CompilePack;
using restest::U16;

namespace
{

std::u16string DialogTitle(const ResourceModule::SDialogBytes& found)
{
    DialogTemplateView view;
    // Not fatal, as the function returns a value: a lookup that found nothing fails here with the
    // decoder's own reason.
    EXPECT_TRUE(view.Decode(found.bytes)) << view.Problem();
    return view.Header().title;
}

// A file system holding "Interface\NAME.rpk" files and a console with the toolkit's entries; both and the module are
// put back when the test ends.
class ResourceModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_dir.Path() / "Interface");
        m_console.SetOutput(
            [this](const char16_t* text)
            {
                for (; *text != u'\0'; ++text)
                    m_output += static_cast<char>(*text);
            });
        // The console has to be the instance before the entries are registered, since the
        // registration is not told which console to use.
        CConsole::SetInstance(&m_console);
        RegisterInterfaceConsoleEntries();
        CSWDFileSystem::SetInstance(&m_files);
    }
    void TearDown() override
    {
        // The module outlives the fixture, so a pack left loaded would serve the next test. The
        // two instances point at members that are about to go, so they are cleared too.
        ResourceModule::UseProgramResources();
        CSWDFileSystem::SetInstance(nullptr);
        CConsole::SetInstance(nullptr);
    }
    void AddPack(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The file is written with a forward slash for the disk but made known with a backslash,
        // the form in which the trace lines name it. Adding a pack under the same name again
        // overwrites its bytes.
        testsupport::WriteFileBytes(m_dir / ("Interface/" + name + ".rpk"),
                                    std::vector<unsigned char>(bytes.begin(), bytes.end()));
        m_files.AddFile(m_dir.Path().string().c_str(), ("Interface\\" + name + ".rpk").c_str());
    }
    // Runs the console line and answers what the command answered ("NAME(ARGUMENT) -> ANSWER").
    int32_t LoadResources(const std::string& arguments)
    {
        // Emptied first, so that the answer found below cannot be that of an earlier command.
        m_output.clear();
        m_console.ExecuteLine((std::string(ConsoleNames::InterfaceLoadResources) + arguments).c_str(), 0, 1);
        const size_t arrow = m_output.rfind("-> ");
        EXPECT_NE(arrow, std::string::npos) << m_output;
        // Skips the three characters of the arrow to get at the number. A missing arrow has
        // already failed above and gives -1, which is neither of the command's answers 0 and 1.
        return arrow == std::string::npos ? -1 : std::stoi(m_output.substr(arrow + 3));
    }

    testsupport::TempDir m_dir;
    CSWDFileSystem m_files;
    CConsole m_console;
    std::string m_output;
};

// One dialog with a number the program also uses, to be shadowed, and one with a name only the
// pack has.
const char ModPack[] = R"(
15531 DIALOGEX 0, 0, 320, 240
CAPTION "modded"
BEGIN
END
Mod_Screen DIALOG 0, 0, 10, 10
CAPTION "named"
BEGIN
END
)";

} // namespace

TEST(ProgramResources, MenusHoldTheGameMenusItems)
{
    struct SItem
    {
        uint32_t id;
        const char* text; // null: a separator
    };
    // Three of the menus share this list. The id alone does not tell a separator, as the entry
    // that goes back to the game has id 0 too; the null text does.
    const std::vector<SItem> game = {{8194, "translateMenuSave"},        {8193, "translateMenuLoad"},
                                     {8196, "translateMenuGameRestart"}, {0, nullptr},
                                     {8201, "translateMenuOptions"},     {0, nullptr},
                                     {8202, "translateMenuEnd"},         {0, "translateMenuBackToGame"}};
    struct SMenuCase
    {
        uint32_t number;
        const char* popup;
        std::vector<SItem> items;
    };
    const SMenuCase cases[] = {
        {126,
         "translateMenuEditorMain",
         {{40352, "translateMenuEditorNew"},
          {40353, "translateMenuOpen"},
          {40324, "translateMenuSave"},
          {40359, "translateMenuEditorSaveAs"},
          {40355, "translateMenuEditorProperties"},
          {0, nullptr},
          {8201, "translateMenuOptions"},
          {0, nullptr},
          {8202, "translateMenuEnd"},
          {0, "translateMenuBackToEditor"}}},
        {8192, "translateMenuGameMain", game},
        {8193, "translateMenuGameMain", game},
        {8195, "translateMenuGameMain", game},
        {8194,
         "translateMenuGameMain",
         {{8201, "translateMenuOptions"}, {0, nullptr}, {8202, "translateMenuEnd"}, {0, "translateMenuBackToGame"}}},
        {8196,
         "translateMenuGameMain",
         {{8196, "translateMenuGameRestart"}, {8193, "translateMenuLoad"}, {8202, "translateMenuQuit"}}},
        {8197,
         "translateMenuGameMain",
         {{8194, "translateMenuSave"},
          {0, nullptr},
          {8201, "translateMenuOptions"},
          {0, nullptr},
          {8202, "translateMenuEnd"},
          {0, "translateMenuBackToGame"}}},
    };
    for (const SMenuCase& c : cases)
    {
        SCOPED_TRACE(c.number);
        const std::optional<std::vector<SMenuItem>> menu = ResourceModule::LoadMenu(c.number);
        ASSERT_TRUE(menu.has_value());
        // Each resource holds a single popup, and the entries in the table are that popup's.
        ASSERT_EQ(menu->size(), 1u);
        const SMenuItem& popup = (*menu)[0];
        EXPECT_TRUE(popup.popup);
        EXPECT_EQ(popup.text, U16(c.popup));
        ASSERT_EQ(popup.submenu.size(), c.items.size());
        for (size_t i = 0; i < c.items.size(); ++i)
        {
            const SMenuItem& item = popup.submenu[i];
            EXPECT_EQ(item.id, c.items[i].id) << i;
            EXPECT_EQ((item.type & MenuTypeSeparator) != 0, c.items[i].text == nullptr) << i;
            // A separator must carry an empty text besides its type bit.
            EXPECT_EQ(item.text, U16(c.items[i].text != nullptr ? c.items[i].text : "")) << i;
            EXPECT_FALSE(item.popup);
        }
    }
    // A number without a menu gives an empty answer. By now the other menus have been read, so the
    // check after it shows that reading them met no problem.
    EXPECT_FALSE(ResourceModule::LoadMenu(8198).has_value());
    EXPECT_TRUE(ResourceModule::ProgramPack().Problems().empty());
}

TEST(ProgramResources, LoadingTemplatesHoldTheLoadingScreensControls)
{
    // Controls of the loading screens as the loading screen uses them today: number, progress bar or text, width in
    // pixels (two per dialog unit). Control 1634, the background picture, is added when the screen is made.
    struct SControl
    {
        uint16_t id;
        bool progress;
        int16_t width;
    };
    struct SCase
    {
        uint32_t number;
        std::vector<SControl> controls;
    };
    // Both screens have the progress bar; only the first also has a text control.
    for (const SCase& c : {SCase{15531, {{1387, false, 320}, {1388, true, 400}}}, SCase{15563, {{1388, true, 400}}}})
    {
        const ResourceModule::SDialogBytes found = ResourceModule::FindDialog(c.number);
        ASSERT_TRUE(found) << c.number;
        DialogTemplateView view;
        ASSERT_TRUE(view.Decode(found.bytes));
        EXPECT_TRUE(view.Header().extended);
        EXPECT_TRUE(view.Header().MenuAndClassEmpty());
        for (const SControl& control : c.controls)
        {
            const SDialogItemTemplate* item = nullptr;
            // Extended templates store ids in 32 bits, so only the low 16 are compared. If an id
            // came twice, the later item would be taken.
            for (const SDialogItemTemplate& candidate : view.Items())
                item = (candidate.id & 0xFFFF) == control.id ? &candidate : item;
            ASSERT_NE(item, nullptr) << control.id;
            // The progress bar is known by its class name, while a static text is stored as the
            // number of a predefined class; the two forms do not compare equal.
            EXPECT_EQ(item->windowClass, control.progress ? SResourceName::Text(u"msctls_progress32")
                                                          : SResourceName::Number(ClassAtomStatic));
            // The template counts in dialog units: 160 of them make the text control 320 pixels
            // wide.
            EXPECT_EQ(item->cx * 2, control.width) << control.id;
        }
    }
    // The loading screen's dialog is built from the template: at two pixels per dialog unit its controls have those
    // widths.
    testsupport::UiHarness ui;
    // Set before the dialog is made, because the controls get their size in pixels at creation.
    InterfaceStyleData().unitX = 2.0f;
    InterfaceStyleData().unitY = 2.0f;
    CIfDialog* dialog = CIfDialog::CIfDialogFromTemplate(15531, -1);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetControl(1387)->GetWidth(), 320);
    EXPECT_EQ(dialog->GetProgress(1388)->GetWidth(), 400);
    // The dialog came as a plain pointer, so its reference is given back by hand, while the
    // harness still stands.
    dialog->Release();
}

TEST_F(ResourceModuleTest, APackShadowsTheProgramsTemplatesUntilTheCommandGoesBack)
{
    AddPack("Mod", CompilePack(ModPack));
    // The state before the pack, so that the changes below are known to come from it.
    EXPECT_EQ(DialogTitle(ResourceModule::FindDialog(15531)), u"translateLoading");
    EXPECT_FALSE(ResourceModule::FindDialog("mod_screen"));

    EXPECT_EQ(LoadResources(" Mod"), 1);
    EXPECT_EQ(DialogTitle(ResourceModule::FindDialog(15531)), u"modded");
    // A number written as text after a # finds the same template as the number itself.
    EXPECT_EQ(DialogTitle(ResourceModule::FindDialog("#15531")), u"modded");
    // Names are matched without regard to case.
    for (const char* name : {"Mod_Screen", "mod_screen", "MOD_SCREEN"})
        EXPECT_EQ(DialogTitle(ResourceModule::FindDialog(name)), u"named") << name;
    // What the pack lacks still comes from the program; menus always do.
    EXPECT_TRUE(ResourceModule::FindDialog(15563));
    EXPECT_TRUE(ResourceModule::LoadMenu(8193).has_value());
    // A template found keeps its pack alive after the module goes back.
    const ResourceModule::SDialogBytes kept = ResourceModule::FindDialog(15531);

    // Without an argument the command unloads the pack and answers 0, the same as for a pack it
    // could not load.
    EXPECT_EQ(LoadResources(""), 0);
    EXPECT_EQ(ResourceModule::LoadedPack(), nullptr);
    EXPECT_EQ(DialogTitle(ResourceModule::FindDialog(15531)), u"translateLoading");
    EXPECT_FALSE(ResourceModule::FindDialog("Mod_Screen"));
    // The pack is no longer loaded, yet its bytes can still be decoded through the result found
    // earlier.
    EXPECT_EQ(DialogTitle(kept), u"modded");
}

TEST_F(ResourceModuleTest, MissingOrUnsafePacksAnswerZeroAndLeaveTheProgramsOwn)
{
    AddPack("Mod", CompilePack(ModPack));
    AddPack("Junk", {'T', 'R', 'P', 'K', 2, 0, 0, 0, 0, 0, 0, 0});
    for (const char* name : {" Missing", " ../Interface/Mod", " Interface\\Mod", " /etc/passwd", " Junk"})
    {
        // A good pack is loaded anew in each round, so the checks below show that a refused name
        // also drops the pack loaded before it and does not just keep it. The names lead out of
        // the folder, carry a path, or point to a missing or unreadable pack.
        ASSERT_EQ(LoadResources(" Mod"), 1);
        EXPECT_EQ(LoadResources(name), 0) << name;
        EXPECT_EQ(ResourceModule::LoadedPack(), nullptr) << name;
        EXPECT_EQ(DialogTitle(ResourceModule::FindDialog(15531)), u"translateLoading") << name;
    }
}

TEST_F(ResourceModuleTest, DamagedEntriesAreUnreadableWithOneTraceLineAndTheRestServes)
{
    // Entry 0 is dialog 1 (directory bytes 12 to 27: type, kind, number, offset, size), then dialog 2 and menu 3.
    const std::vector<uint8_t> good = CompilePack("1 DIALOGEX 0, 0, 1, 1\nCAPTION \"one\"\nBEGIN\n"
                                                  "  LTEXT \"x\", 1, 0, 0, 1, 1\n  LTEXT \"y\", 2, 0, 0, 1, 1\nEND\n"
                                                  "2 DIALOGEX 0, 0, 1, 1\nCAPTION \"two\"\nBEGIN\nEND\n"
                                                  "3 MENUEX\nBEGIN\n  MENUITEM \"m\", 1\nEND\n");
    const auto u32 = [&](const std::vector<uint8_t>& bytes, size_t at)
    {
        // The directory's numbers are stored with the lowest byte first.
        return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    // Entries are 16 bytes long and start at byte 12, with the offset 8 and the size 12 bytes in:
    // for entry 0 that is bytes 20 and 24. The menu is entry 2, so its offset stands at 12 + 32 +
    // 8 = 52.
    const uint32_t offset = u32(good, 20);
    const uint32_t size = u32(good, 24);
    const uint32_t menuOffset = u32(good, 12 + 16 * 2 + 8);

    struct SCase
    {
        const char* what;
        // A plain function pointer, so the functions cannot capture the places worked out above
        // and are given them as arguments.
        void (*damage)(std::vector<uint8_t>&, uint32_t offset, uint32_t size, uint32_t menuOffset);
        const char* trace; // what the one trace line says after the pack's name
    };
    // The item count of an extended dialog is 16 bytes in, so 200 promises items behind the two
    // there are. A size of 32 ends the entry just after the title has begun at byte 30. In the
    // menu, 8 bytes of header and 12 of the first item lead to the flags that mark the last item;
    // at 0 the reader expects another.
    const SCase cases[] = {
        {"item count past the entry", [](std::vector<uint8_t>& b, uint32_t o, uint32_t, uint32_t) { b[o + 16] = 200; },
         "dialog 1 is unreadable: item 2 starts past the template"},
        {"entry cut in its title", [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t) { b[24] = 32; },
         "dialog 1 is unreadable: the title runs past the template"},
        {"unterminated item class",
         [](std::vector<uint8_t>& b, uint32_t o, uint32_t s, uint32_t)
         {
             // These 12 bytes take in the last item's class, title and data size. The class no
             // longer starts as a number, so it is read as text, and no zero is left to end it.
             // Item 0 lies before them and stays whole.
             for (uint32_t at = o + s - 12; at < o + s; ++at)
                 b[at] = 'z';
         },
         "dialog 1 is unreadable: item 1: its class runs past the template"},
        {"menu level without its last item",
         [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t m) { b[m + 8 + 12] = 0; },
         "menu 3 is unreadable: item 1 of level 0 runs past the template"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy, so the faults do not add up.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes, offset, size, menuOffset);
        AddPack("Damaged", bytes);
        testsupport::TraceLogCapture trace;
        // The pack still loads: a damaged entry is left out by itself. The trace is captured from
        // just before this, so the one line must come from loading.
        ASSERT_EQ(LoadResources(" Damaged"), 1);
        const std::vector<std::string> lines = trace.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], std::string("Resource pack Interface\\Damaged.rpk: ") + c.trace);
        // Tells by the start of the expected line whether dialog 1 or the menu was hit. In the
        // menu's case dialog 1 must still be found.
        const bool dialogDamaged = std::string(c.trace).rfind("dialog 1", 0) == 0;
        EXPECT_EQ(static_cast<bool>(ResourceModule::FindDialog(1)), !dialogDamaged);
        EXPECT_EQ(DialogTitle(ResourceModule::FindDialog(2)), u"two");
        ResourceModule::UseProgramResources();
    }

    // A damaged directory refuses the whole pack, with one line.
    const SCase refused[] = {
        {"offset past the pack", [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t) { b[23] = 0x7F; },
         "directory entry 0 (dialog 1) lies outside the pack"},
        {"too many entries", [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t) { b[10] = 0x10; },
         "the directory of 1048579 entries runs past the pack"},
        {"name too long",
         [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t)
         {
             // Marks entry 0 as named. Its number field then holds the length of the name: bytes 4
             // and 1 make 1 * 256 + 4 = 260.
             b[14] = 1;
             b[16] = 0x04;
             b[17] = 0x01;
         },
         "directory entry 0 has a name of 260 characters"},
        {"not a pack", [](std::vector<uint8_t>& b, uint32_t, uint32_t, uint32_t) { b[0] = 'X'; },
         "not a resource pack"},
    };
    // Byte 23 is the highest of the first entry's offset, so 0x7F puts it some two thousand
    // million bytes in. Byte 10 is the third of the entry count, where 0x10 adds 16 * 65536 =
    // 1048576 to the 3 there are.
    for (const SCase& c : refused)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes, offset, size, menuOffset);
        AddPack("Damaged", bytes);
        testsupport::TraceLogCapture trace;
        // Unlike a damaged entry, a directory that cannot be relied on makes the command answer 0,
        // and the lookup below is served by the program.
        EXPECT_EQ(LoadResources(" Damaged"), 0);
        const std::vector<std::string> lines = trace.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], std::string("Resource pack Interface\\Damaged.rpk: ") + c.trace);
        EXPECT_EQ(DialogTitle(ResourceModule::FindDialog(15531)), u"translateLoading");
    }
}
