// The mission natives that put texts before the human player: the console text line, the briefing entries of the
// host and the goal texts, with the formatted families that make one member for every sequence of text arguments.
#include "script/mission/MissionTextNatives.h"

#include "app/state/CGame.h"
#include "app/state/GameModule.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/TService.h"
#include "core/Translation.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/natives/TextFamilies.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/ScriptReports.h"
#include "tests/script/mission/MissionHostArchive.h"
#include "tests/script/mission/MissionHostFixture.h"
#include "tests/state/GameFixture.h"
#include "tests/support/GuestNativeCalls.h"
#include "tests/support/TranslationTexts.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

namespace missiontest
{
namespace
{

// Runs the mission text natives through the native table with guest memory words and checks what
// they leave behind: the controller's console texts, the host's briefing lists and the player's
// goal table. The fixture builds two worlds, a human side with its controller, known translations
// and a report sink. CallFamily turns a family and an argument list into a signature and words,
// Call looks the member up and runs it, and FamilyResult reads the text back. Reports gather in
// this global list because the sink is a plain function pointer, so the list has to be cleared
// before a test relies on its content.
std::vector<std::string> g_textReports;

// Stores a copy of the text, so the reporter's buffer need not outlive the call.
void CollectTextReport(const char* text)
{
    g_textReports.emplace_back(text);
}

// The view switches a briefing asks for.
struct ViewInterface : CInterfaceService
{
    // Records the request and reports success, but leaves the current world untouched. A test that
    // asks twice therefore sees two switches, since the view still shows the other world at the
    // second call.
    bool SwitchToWorld(CW* world, int32_t force) override
    {
        switches.push_back({world, force});
        return true;
    }
    struct Switch
    {
        CW* world;
        int32_t force;
    };
    std::vector<Switch> switches;
};

using Argument = testsupport::TextArgument;
using testsupport::Chars;
using testsupport::NullText;

// The three text families of the mission class, each with what it changes.
enum class Family
{
    ConsoleText,
    Briefing,
    Goal
};
// The tests loop over this list, so a new family has to be added here as well as to the switches
// below.
constexpr Family AllFamilies[] = {Family::ConsoleText, Family::Briefing, Family::Goal};

// Goal leaves the switch by break and gets the final return. A new enumerator without its own case
// would end there too and be called as RegisterGoal.
const char* FamilyName(Family family)
{
    switch (family)
    {
        case Family::ConsoleText:
            return "SetConsoleText2";
        case Family::Briefing:
            return "AddBriefing";
        case Family::Goal:
            break;
    }
    return "RegisterGoal";
}

// The fixed parameters in front of the formatted arguments: the key for the console, name and key
// for a briefing, number and key for a goal. They must match the order in which CallFamily pushes
// its words.
const char* FamilyHead(Family family)
{
    switch (family)
    {
        case Family::ConsoleText:
            return "string";
        case Family::Briefing:
            return "string,string";
        case Family::Goal:
            break;
    }
    return "int,string";
}

// World 0 with its host, a second world (slot 1) with its own, the human side 3 with a CPlayer in both and its
// controller on world 0, a language file's texts, and the script reports collected.
class MissionTexts : public MissionHost
{
protected:
    // The interface is installed before the body runs, so the worlds and players are already set
    // up with the recording view in place.
    MissionTexts() : m_interface(&ui)
    {
        // The later lookup of world 1 relies on this world landing in slot 1.
        EXPECT_EQ(AddWorld(MakeWorld("W1", 64, 0, 128, 64), 1), 1);
        other = CGame::GetWorld(1);
        side = CreateGamePlayer(3, 3, 0, 0, 1, 0, u"Anna");
        controller = CreateLocalController(side, 0);
        host = world->m_script;
        // The current world is what the view shows. The world's console line and the briefing
        // switch both depend on it, so each test starts with the host's world on screen.
        CGame::SetCurrentWorld(world);
        // Placeholders count from zero. "translateSixth" names only <%6>, one past the six
        // arguments a family member can take, and the key "missing <%0>" used further down is
        // deliberately not in this list.
        EXPECT_EQ(testsupport::LoadTranslationTexts({
                      {"translateOne", u"Value <%0>."},
                      {"translateTwo", u"Goal <%0> of <%1>"},
                      {"translateThree", u"<%0>|<%1>|<%2>"},
                      {"translatePlain", u"Nothing to fill in"},
                      {"translateSixth", u"[<%6>]"},
                      {"translateAll", u"<%0>,<%1>,<%2>,<%3>,<%4>,<%5>,<%6>"},
                  }),
                  1);
        // The former hook is kept so that the destructor can put it back; the hook is global and
        // would otherwise carry over into other tests.
        m_hook = GetTranslationHook();
        SetTranslationHook(TranslateToStr);
        // The list outlives each fixture, so entries of an earlier test are dropped before the
        // sink is connected.
        g_textReports.clear();
        SetScriptReportSink(&CollectTextReport);
    }
    ~MissionTexts() override
    {
        // Everything global set by the constructor is undone here, before the base fixture is torn
        // down, so no current world pointer remains while the worlds go away.
        SetScriptReportSink(nullptr);
        SetTranslationHook(m_hook);
        ResetTranslations();
        CGame::SetCurrentWorld(nullptr);
    }

    // A narrow or 16-bit text in guest memory, terminator included.
    uint32_t Text(const std::string& text) { return testsupport::GuestText(memory, text); }
    uint32_t Wide(const std::u16string& text) { return testsupport::GuestWide(memory, text); }
    uint32_t Word(const Argument& argument) { return testsupport::TextArgumentWord(memory, argument); }
    // Each kind carries a leading comma so that the result can be appended straight to FamilyHead:
    // a briefing with {5, "x"} becomes "string,string,int,string". A NullText counts as a string,
    // since only int32_t is told apart.
    static std::string Kinds(const std::vector<Argument>& arguments)
    {
        std::string kinds;
        for (const Argument& argument : arguments)
            kinds += std::holds_alternative<int32_t>(argument) ? ",int" : ",string";
        return kinds;
    }

    // Finds a member by its exact parameter list. The occurrence picks between members that share
    // both name and parameters, as the two SetConsoleText(string) do. The first word is the host
    // handle, followed by one word per parameter.
    uint32_t Call(const char* name, const std::string& parameters, const std::vector<uint32_t>& words,
                  int32_t occurrence = 0)
    {
        CNativeTable& table = CNativeTable::Instance();
        const int32_t index = table.Find("ScriptMission", name, parameters, occurrence);
        // These checks do not stop the test, which is why the next line tests the entry for null
        // before reading its thunk.
        EXPECT_GE(index, 0) << name << "(" << parameters << ")";
        EXPECT_NE(table.Get(index) != nullptr ? table.Get(index)->thunk : nullptr, nullptr) << name;
        return table.Call({index, words.data(), static_cast<int32_t>(words.size()), &memory});
    }
    // A family member of the arguments' kinds on a host (its handle; 0 for none) with a key (0 for none).
    void CallFamily(Family family, uint32_t hostHandle, uint32_t key, const std::vector<Argument>& arguments)
    {
        // The words follow the signature: host, then briefing name or goal number, then key, then
        // arguments. A goal call with {4, 10} gives host, 2, key, 4, 10.
        std::vector<uint32_t> words{hostHandle};
        if (family == Family::Briefing)
            words.push_back(Text("entry"));
        if (family == Family::Goal)
            words.push_back(static_cast<uint32_t>(GoalNumber));
        words.push_back(key);
        for (const Argument& argument : arguments)
            words.push_back(Word(argument));
        Call(FamilyName(family), FamilyHead(family) + Kinds(arguments), words);
    }
    // What the family's last call left: the console line, the last briefing text, the goal's text.
    std::u16string FamilyResult(Family family) const
    {
        switch (family)
        {
            case Family::ConsoleText:
                return Chars(controller->GetSlotText(CLocalPlayer::SlotConsoleLine));
            case Family::Briefing:
            {
                // Briefings are appended, so the newest is the last one. An empty list gives an
                // empty text instead of an index of -1.
                const int32_t count = host->m_aBriefingTexts.GetSize();
                return count > 0 ? Chars(host->m_aBriefingTexts[count - 1]) : u"";
            }
            case Family::Goal:
                break;
        }
        CPlayer* player = side->GetPlayer(0);
        // The table only reaches as far as the highest goal registered, so the count is checked
        // before entry 2 is read.
        return player->GetGoalsCount() > GoalNumber ? Chars(player->GetGoalEntry(GoalNumber)->text) : u"";
    }
    uint32_t HostHandle() const { return static_cast<uint32_t>(Handle(host)); }

    static constexpr int32_t GoalNumber = 2;

    // Declared before m_interface, so it is built first and destroyed after the installation that
    // points to it.
    ViewInterface ui;
    TServiceInstall<CInterfaceService> m_interface;
    CGuestMemory memory;
    CW* other = nullptr;
    CGamePlayer* side = nullptr;
    CLocalPlayer* controller = nullptr;
    CAIW* host = nullptr;

private:
    TranslationHook m_hook = nullptr;
};

TEST_F(MissionTexts, EveryFamilyFormatsItsKeyWithItsArguments)
{
    struct Case
    {
        const char* key;
        std::vector<Argument> arguments;
        const char16_t* expected;
    };
    // Neighbouring cases expect different texts. The console line and the goal keep their previous
    // text when a call does nothing, so such a call fails the comparison instead of passing on a
    // leftover.
    const Case cases[] = {
        {"translateOne", {-5}, u"Value -5."},
        {"translateOne", {-7}, u"Value -7."},
        {"translateOne", {INT_MIN}, u"Value -2147483648."},
        {"translateTwo", {4, 10}, u"Goal 4 of 10"},
        {"translateTwo", {4}, u"Goal 4 of <null>"},
        // A null string ends the list: it and everything after it show "<null>".
        {"translateThree", {7, NullText{}}, u"7|<null>|<null>"},
        {"translateThree", {NullText{}, 8, 9}, u"<null>|<null>|<null>"},
        {"translateThree", {std::u16string(u"Zo\u00eb"), std::u16string(), 1}, u"Zo\u00eb||1"},
        {"translatePlain", {1, std::u16string(u"x"), 3}, u"Nothing to fill in"},
        {"translateSixth", {1, 2, 3, 4, 5, 6}, u"[<null>]"},
        // A key the language files lack shows its own text, placeholders filled.
        {"missing <%0>", {3}, u"missing 3"},
    };
    for (Family family : AllFamilies)
    {
        for (const Case& c : cases)
        {
            CallFamily(family, HostHandle(), Text(c.key), c.arguments);
            EXPECT_EQ(FamilyResult(family), c.expected) << FamilyName(family) << " " << c.key;
        }
    }
    EXPECT_TRUE(g_textReports.empty());
}

// Every member of the three families, called with arguments of its kinds: each argument lands in its placeholder,
// and the placeholder past the last shows "<null>".
TEST_F(MissionTexts, EachOfTheThreeHundredSeventyEightMembersFillsItsPlaceholders)
{
    // Seven placeholders, one more than the longest member can fill, so even a member with six
    // arguments has an open one at the end.
    const uint32_t key = Text("translateAll");
    int32_t members = 0;
    for (Family family : AllFamilies)
    {
        for (int32_t member = 0; member < textfamilies::MemberCount; ++member)
        {
            const textfamilies::SMember kinds = textfamilies::MemberAt(member);
            std::vector<Argument> arguments;
            std::u16string expected;
            // Runs one step past MaxArguments to cover that last placeholder. For a member with
            // two arguments, steps 2 to 6 add nothing to the call and expect "<null>".
            for (int32_t i = 0; i < textfamilies::MaxArguments + 1; ++i)
            {
                std::u16string shown = u"<null>";
                if (i < kinds.count && textfamilies::IsStringArgument(kinds, i))
                {
                    // The letter tells the position, "sa" for the first argument and "sb" for the
                    // second, so swapped arguments show up. The sharp s lies outside ASCII and
                    // checks that the text is not narrowed.
                    arguments.emplace_back(u"s" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u"\u00df");
                    shown = std::get<std::u16string>(arguments.back());
                }
                else if (i < kinds.count)
                {
                    // Position and member both enter the value: member 5 at the third position
                    // gives -3005. With 126 members the ranges of two positions never overlap, so
                    // a misplaced number cannot match by chance.
                    const int32_t value = -1000 * (i + 1) - member;
                    arguments.emplace_back(value);
                    const std::string digits = std::to_string(value);
                    shown.assign(digits.begin(), digits.end());
                }
                expected += (i > 0 ? u"," : u"") + shown;
            }
            CallFamily(family, HostHandle(), key, arguments);
            EXPECT_EQ(FamilyResult(family), expected) << FamilyName(family) << Kinds(arguments);
            ++members;
        }
    }
    // One to six arguments, each an int or a string, give 2+4+8+16+32+64 = 126 members per family,
    // and three families give 378.
    EXPECT_EQ(members, 378);
    // Each briefing member must append exactly one entry; the other two families must leave the
    // list alone.
    EXPECT_EQ(host->m_aBriefingTexts.GetSize(), textfamilies::MemberCount);
    EXPECT_TRUE(g_textReports.empty());
}

// A family member reads every string as 16-bit text: a narrow literal gives other characters, and a text that runs
// into unmapped memory stops there.
TEST_F(MissionTexts, AStringArgumentIsReadAsSixteenBitTextNoFurtherThanItsMemory)
{
    // A readable page, then one the guest cannot read.
    const uint32_t page = memory.AllocateRegion(2 * 4096, CGuestMemory::ReadWrite);
    ASSERT_NE(page, 0u);
    // Only the write right is left on the second page, so it stays part of the region while guest
    // reads of it are refused.
    ASSERT_TRUE(memory.SetRights(page + 4096, 4096, CGuestMemory::RightWrite));
    // "ABCD" and its terminator end the readable page: the third 16-bit character would need a byte beyond it.
    const char literal[] = "ABCD";
    const uint32_t atEnd = page + 4096 - 5;
    ASSERT_TRUE(memory.Write(atEnd, literal, 5));
    const uint32_t inside = page + 16;
    // Writes "Hi" with its single zero byte. Read as 16-bit text this is 0x6948, and the zero byte
    // together with the untouched zero byte after it forms the terminator.
    ASSERT_TRUE(memory.Write(inside, "Hi", 3));

    const uint32_t key = Text("translateThree");
    Call("SetConsoleText2", "string,string,string", {HostHandle(), key, atEnd, inside});
    const CWStr shown = controller->GetSlotText(CLocalPlayer::SlotConsoleLine);
    // The bytes pair up low byte first: 'A' 0x41 and 'B' 0x42 become 0x4241. The call passes two
    // arguments, so the third placeholder shows "<null>".
    const std::u16string expected = u"\x4241\x4443|\x6948|<null>";
    // Built with the stored length, so an extra zero character at the end would fail the
    // comparison.
    EXPECT_EQ(std::u16string(shown.c_str(), static_cast<size_t>(shown.GetLength())), expected);
}

TEST_F(MissionTexts, ANullKeyDoesNothingAndReportsNothingEvenWithoutAHost)
{
    CPlayer* player = side->GetPlayer(0);
    // Gives the line a known text; a native that cleared it for a null key would be noticed.
    controller->SetConsoleText2(world, u"before");
    for (Family family : AllFamilies)
    {
        // The zero handle shows that the key is tested before the host: the other way round, these
        // calls would report the host they cannot reach.
        for (uint32_t handle : {HostHandle(), 0u})
            CallFamily(family, handle, 0, {5, std::u16string(u"x")});
    }
    // The members with the key alone: the goal's is silent, both console members too (a null key shows nothing).
    Call("RegisterGoal", "int,string", {HostHandle(), 1, 0});
    Call("SetConsoleText", "string", {HostHandle(), 0}, 0);
    Call("SetConsoleText", "string", {HostHandle(), 0}, 1);
    EXPECT_TRUE(g_textReports.empty());
    EXPECT_EQ(Chars(controller->GetSlotText(CLocalPlayer::SlotConsoleLine)), u"before");
    EXPECT_TRUE(controller->GetConsoleText().IsEmpty());
    EXPECT_EQ(host->m_aBriefingTexts.GetSize(), 0);
    EXPECT_EQ(player->GetGoalsCount(), 0);
}

// The formatted members report only the host and, for goals, the number. The members with the key
// alone also quote the key, or "(null)" for a null one, so AddBriefing reports a null key here
// although its formatted members stay silent.
TEST_F(MissionTexts, EachNativeReportsWhatItCannotReachInItsOwnShape)
{
    const uint32_t key = Text("translateOne");
    struct Case
    {
        const char* name;
        const char* parameters;
        std::vector<uint32_t> words;
        int32_t occurrence;
        std::string report;
    };
    // The reports print the host handle as eight uppercase hex digits with leading zeros, so a
    // zero handle reads 00000000.
    const std::string hostName = [this]
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", HostHandle());
        return std::string(text);
    }();
    // Side 3 has no CPlayer in world 0 once its entry is gone: the goal natives find no human player there.
    const Case cases[] = {
        {"SetConsoleText2", "string,int", {0, key, 1}, 0, "(00000000)->SetConsoleText2()"},
        {"SetConsoleText", "string", {0, key}, 0, "(00000000)->SetConsoleText()"},
        {"SetConsoleText", "string", {0, key}, 1, "(00000000)->SetConsoleText()"},
        {"AddBriefing", "string,string,int", {0, 0, key, 1}, 0, "(00000000)->AddBriefing()"},
        {"AddBriefing", "string,string", {0, 0, key}, 0, "(00000000)->AddBriefing('translateOne')"},
        {"AddBriefing", "string,string", {HostHandle(), 0, 0}, 0, "(" + hostName + ")->AddBriefing('(null)')"},
        {"RegisterGoal", "int,string,int", {0, 3, key, 1}, 0, "(00000000)->RegisterGoal(3)"},
        {"RegisterGoal", "int,string,int", {HostHandle(), 3, key, 1}, 0, "(" + hostName + ")->RegisterGoal(3)"},
        {"RegisterGoal", "int,string", {HostHandle(), 3, key}, 0, "(" + hostName + ")->RegisterGoal(3,'translateOne')"},
    };
    // Removes only the host's entry. The side still reaches its CPlayer, which lets the end of the
    // test check that no goal was written to it.
    host->SetPlayerEntry(3, nullptr);
    for (const Case& c : cases)
    {
        g_textReports.clear();
        Call(c.name, c.parameters, c.words, c.occurrence);
        // Comparing the whole list also demands exactly one report per call.
        EXPECT_EQ(g_textReports, std::vector<std::string>{"\nError in script -> " + c.report})
            << c.name << "(" << c.parameters << ")";
    }
    EXPECT_EQ(host->m_aBriefingTexts.GetSize(), 0);
    EXPECT_EQ(side->GetPlayer(0)->GetGoalsCount(), 0);
}

// ---- Console texts ------------------------------------------------------------------------------------------

TEST_F(MissionTexts, TheWorldsLineShowsOnlyOnScreenWhileThePinnedTextIgnoresTheWorld)
{
    struct Case
    {
        int32_t occurrence; // 0 the pinned member, 1 the world's
        bool otherWorld;
        const char16_t* line;
        const char16_t* pinned;
    };
    const Case cases[] = {
        {1, false, u"Nothing to fill in", u""},
        {1, true, u"", u""},
        {0, false, u"", u"Nothing to fill in"},
        {0, true, u"", u"Nothing to fill in"},
    };
    for (const Case& c : cases)
    {
        // Both texts are emptied before each case, since a case that expects no change would
        // otherwise see the text of the one before.
        controller->SetConsoleText2(world, CWStr());
        controller->SetConsoleText(CWStr());
        CAIW* target = c.otherWorld ? other->m_script : host;
        Call("SetConsoleText", "string", {static_cast<uint32_t>(Handle(target)), Text("translatePlain")}, c.occurrence);
        EXPECT_EQ(Chars(controller->GetSlotText(CLocalPlayer::SlotConsoleLine)), c.line) << c.occurrence;
        EXPECT_EQ(Chars(controller->GetConsoleText()), c.pinned) << c.occurrence;
    }
    // The formatted line of another world is dropped too.
    Call("SetConsoleText2", "string,int", {static_cast<uint32_t>(Handle(other->m_script)), Text("translateOne"), 1});
    EXPECT_TRUE(controller->GetSlotText(CLocalPlayer::SlotConsoleLine).IsEmpty());
    EXPECT_TRUE(g_textReports.empty());
}

TEST_F(MissionTexts, WithoutAControllerTheConsoleNativesDoNothingAndReportNothing)
{
    // The natives find the controller through the module, while the test keeps its own pointer.
    // That lets it put the controller back and confirm that neither text changed.
    Module().localController = nullptr;
    Call("SetConsoleText", "string", {HostHandle(), Text("translatePlain")}, 0);
    Call("SetConsoleText", "string", {HostHandle(), Text("translatePlain")}, 1);
    Call("SetConsoleText2", "string,int", {HostHandle(), Text("translateOne"), 1});
    Module().localController = controller;
    EXPECT_TRUE(g_textReports.empty());
    EXPECT_TRUE(controller->GetSlotText(CLocalPlayer::SlotConsoleLine).IsEmpty());
    EXPECT_TRUE(controller->GetConsoleText().IsEmpty());
}

// ---- Briefings ----------------------------------------------------------------------------------------------

TEST_F(MissionTexts, BriefingsPairTextAndNameInCallOrder)
{
    Call("AddBriefing", "string,string,int", {HostHandle(), Text("first"), Text("translateOne"), 1});
    // The key alone: no placeholder is filled.
    Call("AddBriefing", "string,string", {HostHandle(), Text("second"), Text("translateThree")});
    // A null name is an empty one.
    Call("AddBriefing", "string,string,string", {HostHandle(), 0, Text("translateOne"), Wide(u"x")});
    // Names and texts are two parallel lists joined by index, so both must grow by one with each
    // accepted briefing. The loop below would read past the end if they did not.
    ASSERT_EQ(host->m_aBriefingTexts.GetSize(), 3);
    ASSERT_EQ(host->m_aBriefingNames.GetSize(), 3);
    const char16_t* texts[] = {u"Value 1.", u"<%0>|<%1>|<%2>", u"Value x."};
    const char* names[] = {"first", "second", ""};
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Chars(host->m_aBriefingTexts[i]), texts[i]) << i;
        EXPECT_STREQ(host->m_aBriefingNames[i].c_str(), names[i]) << i;
    }
    // The view already shows the host's world.
    EXPECT_TRUE(ui.switches.empty());
    EXPECT_TRUE(g_textReports.empty());
}

TEST_F(MissionTexts, ABriefingBringsTheHostsWorldIntoAViewShowingAnother)
{
    // With the other world on screen, both the plain and the formatted member have to ask for the
    // host's world.
    CGame::SetCurrentWorld(other);
    Call("AddBriefing", "string,string", {HostHandle(), Text("n"), Text("translatePlain")});
    Call("AddBriefing", "string,string,int", {HostHandle(), Text("n"), Text("translateOne"), 2});
    ASSERT_EQ(ui.switches.size(), 2u);
    for (const ViewInterface::Switch& change : ui.switches)
    {
        EXPECT_EQ(change.world, world);
        EXPECT_EQ(change.force, 0);
    }
    // A refused entry switches nothing.
    Call("AddBriefing", "string,string", {0, Text("n"), Text("translatePlain")});
    // The count stays at the two earlier requests: a call without a host must fail before it
    // touches the view.
    EXPECT_EQ(ui.switches.size(), 2u);
    EXPECT_EQ(host->m_aBriefingTexts.GetSize(), 2);
}

TEST_F(MissionTexts, TheBriefingListsStopAtTheCountASavedGameCarries)
{
    // Fills both lists to one below the limit, leaving room for exactly one more pair.
    host->m_aBriefingTexts.SetSize(CAIW::MaxLoadedCount - 1, -1, 1);
    host->m_aBriefingNames.SetSize(CAIW::MaxLoadedCount - 1, -1, 1);
    Call("AddBriefing", "string,string,int", {HostHandle(), Text("last"), Text("translateOne"), 9});
    ASSERT_EQ(host->m_aBriefingTexts.GetSize(), CAIW::MaxLoadedCount);
    EXPECT_TRUE(g_textReports.empty());

    const std::string hostName = [this]
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", HostHandle());
        return std::string(text);
    }();
    // Both kinds of member must respect the limit. The refusals differ only in shape: the
    // formatted one names no key, the plain one quotes it.
    Call("AddBriefing", "string,string,int", {HostHandle(), Text("over"), Text("translateOne"), 10});
    Call("AddBriefing", "string,string", {HostHandle(), Text("over"), Text("translatePlain")});
    EXPECT_EQ(g_textReports,
              (std::vector<std::string>{"\nError in script -> (" + hostName + ")->AddBriefing()",
                                        "\nError in script -> (" + hostName + ")->AddBriefing('translatePlain')"}));
    EXPECT_EQ(host->m_aBriefingTexts.GetSize(), CAIW::MaxLoadedCount);
    EXPECT_EQ(host->m_aBriefingNames.GetSize(), CAIW::MaxLoadedCount);
    // The last entry is still the one that fitted, so a refused briefing neither replaces nor
    // shifts what is there.
    EXPECT_EQ(Chars(host->m_aBriefingTexts[CAIW::MaxLoadedCount - 1]), u"Value 9.");
}

TEST_F(MissionTexts, AReloadedHostAppendsAfterItsSavedBriefings)
{
    Call("AddBriefing", "string,string,int", {HostHandle(), Text("a"), Text("translateOne"), 1});
    Call("AddBriefing", "string,string", {HostHandle(), Text("b"), Text("translatePlain")});
    CSavedWorld home;
    // The lists are copied into a separate host that is then saved and loaded, so the append below
    // works on lists restored from an archive and not on the fixture's own.
    CAIW* saved = new CAIW(&home);
    saved->m_aBriefingTexts = host->m_aBriefingTexts;
    saved->m_aBriefingNames = host->m_aBriefingNames;
    Loaded loaded;
    LoadHost(SaveHost(saved, {&home}), loaded, 1);
    saved->Release();
    ASSERT_NE(loaded.host, nullptr);

    // The handle is that of the loaded host; the new entry must land at index 2, behind the two
    // restored ones.
    Call("AddBriefing", "string,string,int",
         {static_cast<uint32_t>(Handle(loaded.host)), Text("c"), Text("translateOne"), 3});
    ASSERT_EQ(loaded.host->m_aBriefingTexts.GetSize(), 3);
    const char16_t* texts[] = {u"Value 1.", u"Nothing to fill in", u"Value 3."};
    const char* names[] = {"a", "b", "c"};
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Chars(loaded.host->m_aBriefingTexts[i]), texts[i]) << i;
        EXPECT_STREQ(loaded.host->m_aBriefingNames[i].c_str(), names[i]) << i;
    }
}

// ---- Goal texts ---------------------------------------------------------------------------------------------

TEST_F(MissionTexts, AGoalTextGrowsTheTableAndBecomesCurrentWithoutBeingEnabled)
{
    CPlayer* player = side->GetPlayer(0);
    Call("RegisterGoal", "int,string,int,int", {HostHandle(), 3, Text("translateTwo"), 4, 10});
    // Registering goal 3 in an empty table creates entries 0 to 3. The ones in between stay blank,
    // and even the named goal keeps state and enabled at 0.
    ASSERT_EQ(player->GetGoalsCount(), 4);
    for (int32_t goal = 0; goal < 4; ++goal)
    {
        const CPlayerGoal* entry = player->GetGoalEntry(goal);
        EXPECT_EQ(Chars(entry->text), goal == 3 ? u"Goal 4 of 10" : u"") << goal;
        EXPECT_EQ(entry->state, 0) << goal;
        EXPECT_EQ(entry->enabled, 0) << goal;
    }
    EXPECT_EQ(player->m_currentGoal, 3);

    // The key alone keeps its placeholders; goals outside 0..1023 are ignored, and the table stays as it is.
    Call("RegisterGoal", "int,string", {HostHandle(), 1, Text("translateTwo")});
    EXPECT_EQ(Chars(player->GetGoalEntry(1)->text), u"Goal <%0> of <%1>");
    EXPECT_EQ(player->m_currentGoal, 1);
    // The first value above the range, the first below it, and INT_MAX, for which a size computed
    // as goal + 1 would overflow before any comparison. All three are ignored without a report,
    // and the current goal stays 1.
    for (int32_t goal : {1024, -1, INT_MAX})
    {
        Call("RegisterGoal", "int,string,int", {HostHandle(), static_cast<uint32_t>(goal), Text("translateOne"), 1});
        Call("RegisterGoal", "int,string", {HostHandle(), static_cast<uint32_t>(goal), Text("translatePlain")});
        EXPECT_EQ(player->GetGoalsCount(), 4) << goal;
        EXPECT_EQ(player->m_currentGoal, 1) << goal;
    }
    // The highest goal accepted: the table grows from 4 to 1024 entries, its full size.
    Call("RegisterGoal", "int,string,int", {HostHandle(), 1023, Text("translateOne"), 1});
    EXPECT_EQ(player->GetGoalsCount(), 1024);
    EXPECT_TRUE(g_textReports.empty());
}

} // namespace
} // namespace missiontest
