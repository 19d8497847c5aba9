#include "script/natives/CampaignBriefingNatives.h"

#include "app/state/CGame.h"
#include "app/state/ShellHooks.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/Translation.h"
#include "script/natives/TextFamilies.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/NativeFunction.h"
#include "ui/services/CInterfaceService.h"

#include <cstdint>
#include <optional>

// Names kept apart from the other files of this folder, which share unity batches.
namespace campaignbriefing
{

using textfamilies::CTextArguments;

// Button 1 key, button 1 disabled, button 2 key, button 2 disabled, picture file, wave name, text key.
constexpr char BriefingHead[] = "string,int,string,int,string,string,string";
constexpr int32_t BriefingHeadWords = 7;
constexpr int32_t Button1Word = 0;
constexpr int32_t Disabled1Word = 1;
constexpr int32_t Button2Word = 2;
constexpr int32_t Disabled2Word = 3;
constexpr int32_t PictureWord = 4;
constexpr int32_t WaveWord = 5;
constexpr int32_t KeyWord = 6;
// The tail after the family's members: seven to ten ints.
constexpr int32_t FirstTail = 7;
constexpr int32_t LastTail = 10;

std::optional<CStr> NarrowWord(const CNativeCall& call, int32_t word)
{
    return CGuestText(call.memory, call.arguments[word]).Narrow();
}

// A button's text: its key translated, empty for a null key.
CWStr ButtonText(const CNativeCall& call, int32_t word)
{
    CWStr text;
    if (const std::optional<CStr> key = NarrowWord(call, word))
        TranslateHook(text, key->c_str());
    return text;
}

CStr NameWord(const CNativeCall& call, int32_t word)
{
    std::optional<CStr> name = NarrowWord(call, word);
    return name.has_value() ? *name : CStr();
}

// Shown at once while a game runs (a state below the front end), else kept for the campaign's start.
void Deliver(const CNativeCall& call, const CWStr& text)
{
    const CWStr button1 = ButtonText(call, Button1Word);
    const CWStr button2 = ButtonText(call, Button2Word);
    const auto disabled1 = static_cast<int32_t>(call.arguments[Disabled1Word]);
    const auto disabled2 = static_cast<int32_t>(call.arguments[Disabled2Word]);
    const CStr picture = NameWord(call, PictureWord);
    const CStr wave = NameWord(call, WaveWord);
    if (CGame::GetState() < CGame::StateFrontEnd)
        InterfaceService().ShowMissionBriefing(button1, disabled1, button2, disabled2, picture, wave, text);
    else
        ShellHooks().SetPendingBriefing(button1, disabled1, button2, disabled2, picture, wave, text);
}

void ShowBriefingFormatted(const CNativeCall& call, const CTextArguments& texts)
{
    const std::optional<CStr> key = NarrowWord(call, KeyWord);
    if (!key.has_value())
        return;
    Deliver(call, texts.Format(key->c_str()));
}

// The member without values: the key's plain translation, placeholders as they stand.
uint32_t ShowBriefingPlain(const CNativeCall& call)
{
    if (call.count < BriefingHeadWords || call.arguments == nullptr)
        return 0;
    const std::optional<CStr> key = NarrowWord(call, KeyWord);
    if (!key.has_value())
        return 0;
    CWStr text;
    TranslateHook(text, key->c_str());
    Deliver(call, text);
    return 0;
}

} // namespace campaignbriefing

void BindCampaignBriefingNatives(CNativeTable& table)
{
    namespace cb = campaignbriefing;
    constexpr char Campaign[] = "ScriptCampaign";
    table.Bind(table.Find(Campaign, "ShowBriefing", cb::BriefingHead), &cb::ShowBriefingPlain, cb::BriefingHeadWords);
    textfamilies::BindTextFamily<&cb::ShowBriefingFormatted, cb::BriefingHeadWords>(table, Campaign, "ShowBriefing",
                                                                                    cb::BriefingHead);
    textfamilies::BindTextFamilyTail<&cb::ShowBriefingFormatted, cb::BriefingHeadWords, cb::FirstTail, cb::LastTail>(
        table, Campaign, "ShowBriefing", cb::BriefingHead);
}
