// The texts of the talks a mission plays, written down for the dialogs screen: the paragraph of the talk being
// defined, the saved texts with their titles and scenes, and the formatted lines.
#include "script/mission/CAIW.h"

#include "app/state/GameFlowValues.h"
#include "core/Translation.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CScriptedActive.h"
#include "objects/units/CommandPanelEntry.h"

namespace
{

constexpr const char* StartParagraphKey = "translateDialogsTextsStartParagraph";
constexpr const char* TalkFormatKey = "translateDialogsTextsTalkFormat";
constexpr const char* ChoicePointKey = "translateTalkChoicePoint";
constexpr const char* EndParagraphKey = "translateDialogsTextsEndParagraph";
// A choice in a talk line; the recorded line breaks before it and names the choice point after it.
constexpr const char16_t* ChoiceTag = u"<choice>";

bool IsTalkReplaying()
{
    return g_bTalkReplay != 0;
}

CWStr TranslatedTalkText(const char* key)
{
    CWStr text;
    TranslateHook(text, key);
    return text;
}

} // namespace

CWStr CAIW::GetDialogsSpeakerName(CGeneric* speaker)
{
    if (speaker == nullptr)
        return CWStr();
    if (IsA(speaker->GetClassId(), ClassIds::ScriptedActive))
    {
        const CWStr& own = static_cast<CScriptedActive*>(speaker)->GetName();
        if (!own.IsEmpty())
            return own;
    }
    return commandpanel::TypeKeyText("translate", speaker->GetTypeId());
}

void CAIW::ClearDialogsParagraph()
{
    if (IsTalkReplaying())
        return;
    m_dialogsParagraph.Empty();
    m_bDialogsTextOpen = 0;
}

void CAIW::EndDialogsParagraph()
{
    if (IsTalkReplaying())
        return;
    AddDialogsText(nullptr, nullptr, 1);
    ClearDialogsParagraph();
}

void CAIW::SaveDialogsTexts(const char16_t* title)
{
    if (IsTalkReplaying())
        return;
    if (title != nullptr)
        m_aDialogsTitles.Add(CWStr(title));
    m_aDialogsTexts.Add(m_dialogsParagraph);
    m_bDialogsTextOpen = 1;
}

void CAIW::SaveTalkDialogTexts(const CGuid& scene, const CWStr& title)
{
    if (IsTalkReplaying())
        return;
    m_aSaveTalkDialogs.Add(scene);
    m_aDialogsTitles.Add(title);
    m_currSaveTalkDialog = scene;
    m_aDialogsTexts.Add(m_dialogsParagraph);
    m_bDialogsTextOpen = 1;
}

void CAIW::AddDialogsText(CGeneric* speaker, const char16_t* text, int32_t end)
{
    if (IsTalkReplaying())
        return;
    if (end == 0 && (speaker == nullptr || text == nullptr || text[0] == 0))
        return;
    // The open text: the paragraph, or once a dialog is saved the last saved text (none when nothing was saved).
    CWStr* open = &m_dialogsParagraph;
    if (m_bDialogsTextOpen != 0)
    {
        const int32_t count = m_aDialogsTexts.GetSize();
        if (count == 0)
            return;
        open = &m_aDialogsTexts[count - 1];
    }
    if (end != 0)
    {
        if (!open->IsEmpty())
            *open += TranslatedTalkText(EndParagraphKey);
        return;
    }
    if (open->IsEmpty())
        *open = TranslatedTalkText(StartParagraphKey);
    if (IsA(speaker->GetClassId(), ClassIds::Building))
    {
        if (CGeneric* towerUnit = static_cast<CBuilding*>(speaker)->GetTowerUnit())
            speaker = towerUnit;
    }
    const CWStr name = GetDialogsSpeakerName(speaker);
    CWStr choice(u"<br>");
    choice += ChoiceTag;
    choice += TranslatedTalkText(ChoicePointKey);
    const CWStr words = CWStr(text).Replace(ChoiceTag, choice.c_str());
    CWStr line;
    TranslateFormatF(line, TalkFormatKey, name, words);
    *open += line;
}
