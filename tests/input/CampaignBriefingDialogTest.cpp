// A campaign's ShowBriefing as the game dialogs show it: every member, called from a module of its own with values of
// its kinds while a game runs, opens the briefing with the text key's placeholders filled, its buttons' texts and
// disabled flags, the picture and the wave.
#include "app/state/CGame.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/TService.h"
#include "core/Translation.h"
#include "script/natives/ScriptNatives.h"
#include "script/natives/TextFamilies.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/state/GameFixture.h"
#include "tests/support/ModuleFromText.h"
#include "tests/support/TranslationTexts.h"
#include "ui/GameDialogs.h"
#include "ui/GameInterfaceService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace campaignbriefingdialog
{
namespace
{

// The kinds of the seven leading parameters: button text, its flag, second button text, its flag,
// picture, wave and text key. They match the leading arguments in the test one for one.
constexpr char Head[] = "string,int,string,int,string,string,string";
// The highest number of values after the head; the text "translateAll" has as many placeholders,
// %0 to %9.
constexpr int32_t Tail = 10;
// The member without values, the family's 126, then seven to ten ints.
constexpr int32_t Members = 1 + textfamilies::MemberCount + 4;

// Installs the real dialog service and a translation hook around a running campaign, so a script
// call goes the whole way to the shown briefing.
class CampaignBriefingDialog : public GameFixture
{
protected:
    CampaignBriefingDialog()
    {
        RegisterScriptClasses();
        BindScriptNatives();
        // EXPECT and not ASSERT, because a fatal assertion returns from the function, which a
        // constructor does not allow.
        EXPECT_EQ(testsupport::LoadTranslationTexts({
                      {"translateGo", u"Onward"},
                      {"translateAll", u"<%0>,<%1>,<%2>,<%3>,<%4>,<%5>,<%6>,<%7>,<%8>,<%9>"},
                  }),
                  1);
        // The hook in force is remembered first, so that the destructor can put it back.
        m_hook = GetTranslationHook();
        SetTranslationHook(TranslateToStr);
        CGame::WriteState(CGame::StateCampaign);
    }
    ~CampaignBriefingDialog() override
    {
        SetTranslationHook(m_hook);
        ResetTranslations();
    }

    CGameInterfaceService dialogs;
    // Declared after the service it points to: members are destroyed in reverse order, so the
    // installation ends before the service does.
    TServiceInstall<CInterfaceService> install{&dialogs};

private:
    TranslationHook m_hook = nullptr;
};

TEST_F(CampaignBriefingDialog, EveryMemberOpensTheBriefingWithItsValuesInPlace)
{
    for (int32_t member = 0; member < Members; ++member)
    {
        // Value i: the int 100 * member + i, or the 16-bit text "w<i>".
        int32_t count = 0;
        // One bit for each value, set for a string. It stays 0 for the members after the family,
        // whose values are all ints.
        uint32_t kinds = 0;
        if (member > 0 && member <= textfamilies::MemberCount)
        {
            const textfamilies::SMember family = textfamilies::MemberAt(member - 1);
            count = family.count;
            kinds = family.kinds;
        }
        else if (member > textfamilies::MemberCount)
        {
            // Members 127 to 130 carry on where the family's largest count ends, giving seven to
            // ten values.
            count = member - textfamilies::MemberCount + textfamilies::MaxArguments;
        }
        std::string text = "datasize 16\ndata\ngo: str \"translateGo\"\npicture: str \"Ford.jpg\"\n"
                           "wave: str \"Horn\"\nkey: str \"translateAll\"\n";
        for (int32_t i = 0; i < Tail; ++i)
            text += "w" + std::to_string(i) + ": wstr \"w" + std::to_string(i) + "\"\n";
        std::string parameters = Head;
        std::string arguments = "@go, 1, 0, 0, @picture, @wave, @key";
        std::u16string expected;
        for (int32_t i = 0; i < Tail; ++i)
        {
            // Without values the text keeps its placeholders as they stand. With values, a
            // placeholder that has none shows "<null>": a member 1 with a single int gives
            // "100,<null>,<null>" and so on.
            std::string value = member == 0 ? "<%" + std::to_string(i) + ">" : "<null>";
            // The first value has the highest of the count bits. With count 3 and kinds 0b100,
            // value 0 shifts by 2 and is a string, while values 1 and 2 are ints.
            if (i < count && ((kinds >> (count - 1 - i)) & 1u) != 0)
            {
                parameters += ",string";
                arguments += ", @w" + std::to_string(i);
                value = "w" + std::to_string(i);
            }
            else if (i < count)
            {
                parameters += ",int";
                value = std::to_string(100 * member + i);
                arguments += ", " + value;
            }
            expected += (i > 0 ? u"," : u"") + std::u16string(value.begin(), value.end());
        }
        // The parameter kinds are spelled out in the call, so that it names exactly the member
        // under test among those that share the name.
        text += "code\n    nop\ns0: invoke ScriptCampaign.ShowBriefing(" + parameters + "), " + arguments +
                "\n    mov eax, 0\n    ret 4\nstate 0 s0\n";

        CStr problem;
        CCompiledScript* module = testsupport::ModuleFromText(text, &problem);
        ASSERT_NE(module, nullptr) << problem.c_str();
        CScriptInstance* instance = CScriptInstance::Create(module, nullptr);
        // The test gives up its own reference here and from now on reaches the module through the
        // instance alone.
        module->Release();
        ASSERT_NE(instance, nullptr);
        // The count is compared before and after, because a call that opened nothing would leave
        // the briefing of the previous member to be read below.
        const uint32_t before = GetBriefingShowCount();
        instance->Step();
        // Destroyed before the checks, so a failing assertion leaves no instance behind and the
        // briefing is read when its script is gone.
        CScriptInstance::Destroy(instance);

        ASSERT_EQ(GetBriefingShowCount(), before + 1) << "member " << member;
        const SMissionBriefing& shown = GetShownBriefing();
        EXPECT_EQ(std::u16string(shown.text3.c_str()), expected) << "member " << member;
        EXPECT_EQ(shown.text1, CWStr(u"Onward"));
        EXPECT_EQ(shown.int1, 1);
        // The 0 passed for the second button's text arrives as an empty text.
        EXPECT_TRUE(shown.text2.IsEmpty());
        EXPECT_EQ(shown.int2, 0);
        EXPECT_EQ(shown.narrow1, CStr("Ford.jpg"));
        EXPECT_EQ(shown.narrow2, CStr("Horn"));
    }
}

} // namespace
} // namespace campaignbriefingdialog
