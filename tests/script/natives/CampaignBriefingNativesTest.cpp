// The campaign's ShowBriefing: every one of its members, called from a compiled module with arguments of its kinds,
// fills the text key's placeholders with its values; the buttons' keys are translated; a running game shows the
// briefing at once, the front end keeps it for the campaign's start; strings are read no further than their memory.
#include "app/state/CGame.h"
#include "app/state/ShellHooks.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/TService.h"
#include "core/Translation.h"
#include "script/natives/ScriptNatives.h"
#include "script/natives/TextFamilies.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/state/GameFixture.h"
#include "tests/support/GuestNativeCalls.h"
#include "tests/support/ModuleFromText.h"
#include "tests/support/TranslationTexts.h"
#include "ui/services/CInterfaceService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace campaignbriefingtest
{
namespace
{

constexpr char Head[] = "string,int,string,int,string,string,string";
constexpr int32_t TailFirst = 7;
constexpr int32_t TailLast = 10;
constexpr int32_t Members = 1 + textfamilies::MemberCount + (TailLast - TailFirst + 1);

// What a briefing showed or kept, as one line: "button1|disabled1|button2|disabled2|picture|wave|text".
std::string Line(const CWStr& button1, int32_t disabled1, const CWStr& button2, int32_t disabled2, const CStr& picture,
                 const CStr& wave, const CWStr& text)
{
    auto narrow = [](const CWStr& wide)
    {
        std::string out;
        for (int32_t i = 0; i < wide.GetLength(); ++i)
        {
            const char16_t c = wide.c_str()[i];
            char code[8];
            std::snprintf(code, sizeof(code), "{%04x}", static_cast<unsigned>(c));
            out += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string(code);
        }
        return out;
    };
    return narrow(button1) + "|" + std::to_string(disabled1) + "|" + narrow(button2) + "|" + std::to_string(disabled2) +
           "|" + picture.c_str() + "|" + wave.c_str() + "|" + narrow(text);
}

class BriefingDialog : public CInterfaceService
{
public:
    void ShowMissionBriefing(const CWStr& button1, int32_t disabled1, const CWStr& button2, int32_t disabled2,
                             const CStr& picture, const CStr& wave, const CWStr& text) override
    {
        shown.push_back(Line(button1, disabled1, button2, disabled2, picture, wave, text));
    }
    std::vector<std::string> shown;
};

class PendingBriefing : public CShellHooks
{
public:
    void SetPendingBriefing(const CWStr& button1, int32_t disabled1, const CWStr& button2, int32_t disabled2,
                            const CStr& picture, const CStr& wave, const CWStr& text) override
    {
        pending.push_back(Line(button1, disabled1, button2, disabled2, picture, wave, text));
    }
    std::vector<std::string> pending;
};

// A member's values: bit (count - 1 - i) of kinds set when value i is a string.
struct SValues
{
    int32_t count = 0;
    uint32_t kinds = 0;
};

SValues ValuesOf(int32_t member)
{
    if (member == 0)
        return {};
    if (member <= textfamilies::MemberCount)
    {
        const textfamilies::SMember family = textfamilies::MemberAt(member - 1);
        return {family.count, family.kinds};
    }
    return {TailFirst + member - 1 - textfamilies::MemberCount, 0};
}

bool IsString(const SValues& values, int32_t i)
{
    return ((values.kinds >> (values.count - 1 - i)) & 1u) != 0;
}

class CampaignBriefings : public GameFixture
{
protected:
    CampaignBriefings()
    {
        RegisterScriptClasses();
        BindScriptNatives();
        EXPECT_EQ(testsupport::LoadTranslationTexts({
                      {"translateStart", u"Go"},
                      {"translateQuit", u"Back"},
                      {"translatePair", u"<%0> and <%1>"},
                      {"translateAll", u"<%0>,<%1>,<%2>,<%3>,<%4>,<%5>,<%6>,<%7>,<%8>,<%9>"},
                  }),
                  1);
        m_hook = GetTranslationHook();
        SetTranslationHook(TranslateToStr);
    }
    ~CampaignBriefings() override
    {
        SetTranslationHook(m_hook);
        ResetTranslations();
    }

    uint32_t Text(const std::string& text) { return testsupport::GuestText(memory, text); }
    uint32_t Wide(const std::u16string& text) { return testsupport::GuestWide(memory, text); }
    // ShowBriefing with the head's words and the values (ints, or 16-bit texts where the kinds say string).
    void Show(const std::vector<uint32_t>& head, const std::string& values, const std::vector<uint32_t>& words)
    {
        CNativeTable& table = CNativeTable::Instance();
        const int32_t index = table.Find("ScriptCampaign", "ShowBriefing", std::string(Head) + values);
        ASSERT_GE(index, 0) << values;
        std::vector<uint32_t> all = head;
        all.insert(all.end(), words.begin(), words.end());
        table.Call({index, all.data(), static_cast<int32_t>(all.size()), &memory});
    }
    std::vector<uint32_t> StandardHead(const char* key)
    {
        return {Text("translateStart"), 0, Text("translateQuit"), 1, Text("Intro.jpg"), Text("Horn"), Text(key)};
    }

    CGuestMemory memory{0x02000000};
    BriefingDialog dialog;
    PendingBriefing shell;
    TServiceInstall<CInterfaceService> installDialog{&dialog};
    TServiceInstall<CShellHooks> installShell{&shell};

private:
    TranslationHook m_hook = nullptr;
};

// A module whose first step calls every member once, in table order, with value i of member m the int
// 1000 * m + i or the 16-bit text "s<i>"; the dialog sees each text with its values in their places.
TEST_F(CampaignBriefings, EveryMemberCalledFromAModuleFillsThePlaceholdersWithItsValues)
{
    std::string text = "datasize 16\ndata\nstart: str \"translateStart\"\nquit: str \"translateQuit\"\n"
                       "picture: str \"Map.jpg\"\nwave: str \"Drum\"\nkey: str \"translateAll\"\n";
    for (int32_t i = 0; i < TailLast; ++i)
        text += "v" + std::to_string(i) + ": wstr \"s" + std::to_string(i) + "\"\n";
    text += "code\n    nop\ns0:\n";
    std::vector<std::string> expected;
    for (int32_t member = 0; member < Members; ++member)
    {
        const SValues values = ValuesOf(member);
        std::string parameters = Head;
        std::string arguments = "@start, 0, @quit, 1, @picture, @wave, @key";
        std::string shown = "Go|0|Back|1|Map.jpg|Drum|";
        for (int32_t i = 0; i < TailLast; ++i)
        {
            std::string value = member == 0 ? "<%" + std::to_string(i) + ">" : "<null>";
            if (i < values.count && IsString(values, i))
            {
                parameters += ",string";
                arguments += ", @v" + std::to_string(i);
                value = "s" + std::to_string(i);
            }
            else if (i < values.count)
            {
                parameters += ",int";
                value = std::to_string(1000 * member + i);
                arguments += ", " + value;
            }
            shown += (i > 0 ? "," : "") + value;
        }
        text += "    invoke ScriptCampaign.ShowBriefing(" + parameters + "), " + arguments + "\n";
        expected.push_back(shown);
    }
    text += "    mov eax, 0\n    ret 4\nstate 0 s0\n";

    CStr problem;
    CCompiledScript* module = testsupport::ModuleFromText(text, &problem);
    ASSERT_NE(module, nullptr) << problem.c_str();
    CScriptInstance* instance = CScriptInstance::Create(module, nullptr);
    module->Release();
    ASSERT_NE(instance, nullptr);
    CGame::WriteState(CGame::StateCampaign);
    instance->Step();
    CScriptInstance::Destroy(instance);

    ASSERT_EQ(dialog.shown.size(), expected.size());
    for (size_t member = 0; member < expected.size(); ++member)
        EXPECT_EQ(dialog.shown[member], expected[member]) << "member " << member;
    EXPECT_TRUE(shell.pending.empty());
}

TEST_F(CampaignBriefings, MembersStandAtTheirIndexes)
{
    CNativeTable& table = CNativeTable::Instance();
    struct Case
    {
        const char* values;
        int32_t index;
    };
    const Case cases[] = {
        {"", 2349},
        {",int", 2341},
        {",string", 2340},
        {",int,int", 2339},
        {",string,string,string,string,string,string", 2216},
        {",int,int,int,int,int,int,int", 2215},
        {",int,int,int,int,int,int,int,int,int,int", 2212},
    };
    for (const Case& c : cases)
    {
        const int32_t index = table.Find("ScriptCampaign", "ShowBriefing", std::string(Head) + c.values);
        EXPECT_EQ(index, c.index) << c.values;
        ASSERT_NE(table.Get(index), nullptr);
        EXPECT_NE(table.Get(index)->thunk, nullptr) << c.values;
    }
}

TEST_F(CampaignBriefings, ValuesButtonsAndNamesReachTheDialog)
{
    CGame::WriteState(CGame::StateSingle);
    Show(StandardHead("translatePair"), ",int,int", {5, static_cast<uint32_t>(-2)});
    Show(StandardHead("translatePair"), ",string,int", {Wide(u"Anna"), 7});
    // A key the language files lack shows its own text; null button keys and names give empty texts.
    Show({0, 3, 0, 0, 0, 0, Text("Plain <%0>")}, ",int", {9});
    // A null text key does nothing.
    Show({Text("translateStart"), 0, 0, 0, 0, 0, 0}, ",int", {1});
    Show({Text("translateStart"), 0, 0, 0, 0, 0, 0}, "", {});
    const std::vector<std::string> expected = {
        "Go|0|Back|1|Intro.jpg|Horn|5 and -2",
        "Go|0|Back|1|Intro.jpg|Horn|Anna and 7",
        "|3||0|||Plain 9",
    };
    EXPECT_EQ(dialog.shown, expected);
}

// Below the front end's state a game runs and the dialog opens; from the front end on, the briefing is kept for
// the campaign's start.
TEST_F(CampaignBriefings, OnlyARunningGameShowsTheBriefingAtOnce)
{
    for (int32_t state = CGame::StateCampaign; state <= CGame::StateStartUp; ++state)
    {
        CGame::WriteState(state);
        dialog.shown.clear();
        shell.pending.clear();
        Show(StandardHead("translatePair"), ",int,string", {static_cast<uint32_t>(state), Wide(u"x")});
        const std::string line = "Go|0|Back|1|Intro.jpg|Horn|" + std::to_string(state) + " and x";
        const bool running = state < CGame::StateFrontEnd;
        EXPECT_EQ(dialog.shown, running ? std::vector<std::string>{line} : std::vector<std::string>{}) << state;
        EXPECT_EQ(shell.pending, running ? std::vector<std::string>{} : std::vector<std::string>{line}) << state;
    }
}

// Values are 16-bit texts whatever they point at, read no further than readable memory; a button key in memory
// the guest cannot read gives an empty button text.
TEST_F(CampaignBriefings, StringsAreReadNoFurtherThanTheirMemory)
{
    const uint32_t page = memory.AllocateRegion(2 * 4096, CGuestMemory::ReadWrite);
    ASSERT_NE(page, 0u);
    ASSERT_TRUE(memory.SetRights(page + 4096, 4096, CGuestMemory::RightWrite));
    const char literal[] = "ABCD";
    const uint32_t atEnd = page + 4096 - 5;
    ASSERT_TRUE(memory.Write(atEnd, literal, 5));
    CGame::WriteState(CGame::StateCampaign);
    std::vector<uint32_t> head = StandardHead("translatePair");
    head[0] = page + 4096;
    Show(head, ",string,int", {atEnd, 3});
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(dialog.shown[0], "|0|Back|1|Intro.jpg|Horn|{4241}{4443} and 3");
}

} // namespace
} // namespace campaignbriefingtest
