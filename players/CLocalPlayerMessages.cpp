// What the human player reads: the message window's four slots, the pinned console text, the pause line, diplomacy
// changes, the money field and window tooltips.
#include "players/CLocalPlayer.h"

#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CStr.h"
#include "core/Format.h"
#include "core/Translation.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"

#include "core/Network2/services/NetSession.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// The mission flag that hides the money field.
constexpr int32_t MissionHidesMoney = 0x10000;
// The network session's state bit of a pause the server made.
constexpr uint32_t SessionServerPause = CNetSession::SESSION_HOSTING;
// Players 8 to 14 are the campaigns' own sides: their diplomacy is never announced.
constexpr int32_t FirstQuietPlayer = 8;
constexpr int32_t LastQuietPlayer = 14;

// Gives a slot its display time in steps. Slots without one get -1, the same value ClearMessage
// stores in the timer when nothing is shown.
int32_t SlotSteps(int32_t slot)
{
    if (slot == CLocalPlayer::SlotRefusal)
        return CLocalPlayer::RefusalSteps;
    if (slot == CLocalPlayer::SlotGoalList)
        return CLocalPlayer::GoalListSteps;
    return -1;
}

bool ContainsText(const CWStr& text, const char16_t* part)
{
    return std::u16string_view(text.c_str()).find(part) != std::u16string_view::npos;
}

// The number after the first "<f" of the text, or -1 when no number follows it.
int32_t FontMarkNumber(const CWStr& text)
{
    // Just the first "<f" is looked at and a digit must follow directly: "<f12>" gives 12, while
    // "<f=3>" gives -1.
    const std::u16string_view view(text.c_str());
    const size_t at = view.find(u"<f");
    if (at == std::u16string_view::npos)
        return -1;
    size_t i = at + 2;
    if (i >= view.size() || view[i] < u'0' || view[i] > u'9')
        return -1;
    int32_t n = 0;
    // Stopping once n reaches 100000000 allows at most nine significant digits, so the result
    // stays at or below 999999999 and cannot overflow.
    for (; i < view.size() && view[i] >= u'0' && view[i] <= u'9' && n < 100000000; ++i)
        n = n * 10 + (view[i] - u'0');
    return n;
}

// A computer side takes part in diplomacy messages only while bit 0 of its feature word is set.
bool TakesPartInDiplomacy(const CGamePlayer* side)
{
    if (side->m_control != CGamePlayer::ControlComputer)
        return true;
    // A computer side without a player or without an AI object counts as taking part; the feature
    // bit can exclude a side only when there is an AI to read it from.
    const CPlayer* player = side->GetPlayer(0);
    const CAIPlayer* ai = player != nullptr ? player->GetAI() : nullptr;
    return ai == nullptr || (ai->m_dwFeatures & CAIPlayer::FeatureAIOn) != 0;
}

CWStr DiplomacyName(const CGamePlayer* side)
{
    return InterfaceService().WrapPlayerColourName(side->m_name, side->m_position);
}

// The equal length lets one index run over both texts. Case is folded for A to Z alone, so
// accented or other letters must match exactly.
bool SameTextIgnoringCase(const CWStr& a, const CWStr& b)
{
    if (a.GetLength() != b.GetLength())
        return false;
    for (int32_t i = 0; i < a.GetLength(); ++i)
    {
        char16_t x = a.c_str()[i];
        char16_t y = b.c_str()[i];
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// Puts a stored slot text into the window and starts its time anew. The text must already be in
// m_astrConsole, since this method takes a slot and no text.
void CLocalPlayer::ShowMessageSlot(int32_t slot)
{
    m_nConsoleState = slot;
    m_nConsoleTimer = SlotSteps(slot);
    const int32_t height =
        InterfaceService().SetMessageText(CInterfaceService::MessageWindow, m_astrConsole[static_cast<size_t>(slot)]);
    // A negative height means the text was not placed; the last good height is then kept, while
    // the slot still counts as the current one.
    if (height >= 0)
        m_nConsoleFlags = height;
}

void CLocalPlayer::TellAssistant()
{
    // A hint that still shows keeps its time; one that another message covered or removed is forgotten.
    if (m_nConsoleState != SlotAssistant)
        m_assistant.Reset();
}

// Stores the line for the shown world and ignores calls for any other world.
void CLocalPlayer::SetConsoleText2(CW* world, const CWStr& text)
{
    if (world == nullptr || CGame::FindWorldSlot(world) != m_nWorld)
        return;
    m_astrConsole[SlotConsoleLine] = text;
    bool changed = false;
    if (!text.IsEmpty())
    {
        // Slot numbers act as priorities: a higher slot keeps the window, and the new line waits
        // in its own slot until ClearMessage steps down to it.
        if (m_nConsoleState <= SlotConsoleLine)
        {
            ShowMessageSlot(SlotConsoleLine);
            changed = true;
        }
    }
    else if (m_nConsoleState == SlotConsoleLine)
    {
        ClearMessage(0);
        changed = true;
    }
    if (changed)
        TellAssistant();
}

// Announces a changed goal list by text and by a blinking button. The translation is fetched on
// the first call and kept for later ones.
void CLocalPlayer::ShowGoalListUpdated()
{
    if (m_bGoalListTextRead == 0)
    {
        m_bGoalListTextRead = 1;
        TranslateOrEmpty(m_strGoalListText, "translateGoalListUpdated");
    }
    const CW* world = CGame::GetWorld(m_nWorld);
    // Early in a world's life the goals are still being set up, so below GoalListQuietTicks there
    // is neither text nor blinking.
    if (world == nullptr || world->m_tickCount < static_cast<uint32_t>(GoalListQuietTicks))
        return;
    m_astrConsole[SlotGoalList] = m_strGoalListText;
    if (!m_strGoalListText.IsEmpty())
    {
        if (m_nConsoleState <= SlotGoalList)
            ShowMessageSlot(SlotGoalList);
    }
    else if (m_nConsoleState == SlotGoalList)
        ClearMessage(0);
    TellAssistant();
    // During a talk replay the text is still handled above, but the button does not blink.
    if (g_bTalkReplay.load() == 0)
        InterfaceService().BlinkObjectivesButton(g_nGameTick.load());
}

// The hint takes the window from whatever slot is shown, and an empty text removes it only if it
// is the one showing.
void CLocalPlayer::SetAssistantText(const CWStr& text)
{
    m_astrConsole[SlotAssistant] = text;
    if (!text.IsEmpty())
    {
        // A refusal or goal note that the hint replaces is emptied, so it does not come back when
        // the hint is cleared. The console line is kept and can return.
        if (m_nConsoleState == SlotRefusal || m_nConsoleState == SlotGoalList)
        {
            m_astrConsole[SlotRefusal] = CWStr();
            m_astrConsole[SlotGoalList] = CWStr();
        }
        ShowMessageSlot(SlotAssistant);
    }
    else if (m_nConsoleState == SlotAssistant)
        ClearMessage(0);
}

// A refusal takes the window at once, even from an assistant hint. A goal note it replaces is
// emptied and will not reappear.
void CLocalPlayer::SetRefusalText(const CWStr& text)
{
    m_astrConsole[SlotRefusal] = text;
    if (!text.IsEmpty())
    {
        if (m_nConsoleState == SlotGoalList)
            m_astrConsole[SlotGoalList] = CWStr();
        ShowMessageSlot(SlotRefusal);
    }
    else if (m_nConsoleState == SlotRefusal)
        ClearMessage(0);
    // This has to follow the slot change: TellAssistant looks at m_nConsoleState to see whether
    // the hint was covered.
    TellAssistant();
}

// Empties the current slot and falls back to the next lower one that has text. With slot 3 shown,
// slot 2 empty and slot 1 filled, slot 1 appears. A nonzero all empties the lower slots too, so
// nothing is shown afterwards.
void CLocalPlayer::ClearMessage(int32_t all)
{
    InterfaceService().SetMessageText(CInterfaceService::MessageWindow, CWStr());
    int32_t index = m_nConsoleState;
    if (index >= 0)
    {
        m_astrConsole[static_cast<size_t>(index)] = CWStr();
        while (index >= 0 && (m_astrConsole[static_cast<size_t>(index)].IsEmpty() || all != 0))
        {
            m_astrConsole[static_cast<size_t>(index)] = CWStr();
            --index;
        }
    }
    // The fallback goes through ShowMessageSlot, so an uncovered message gets its full time again.
    if (index >= 0)
        ShowMessageSlot(index);
    else
    {
        m_nConsoleState = -1;
        m_nConsoleTimer = -1;
    }
}

// Pins the text and sizes its window to fit. The text is stored first, so CreateMessageWindows can
// set it again even if a window call fails here. Returns the marked-up text used for measuring, or
// an empty one when no measuring was needed.
CWStr CLocalPlayer::SetConsoleText(const CWStr& text)
{
    m_strPinned = text;
    CInterfaceService& ui = InterfaceService();
    CWStr measuring;
    int32_t measured = 0;
    // Text that already holds a paragraph end is taken as it is, and so is text without a font
    // number.
    const int32_t font = ContainsText(text, u"<p/>") ? -1 : FontMarkNumber(text);
    if (font >= 0)
    {
        // The measuring copy wraps the text in a paragraph with that font and turns line breaks
        // into markup, so the returned height reflects the real layout.
        measuring = WStrFormat(u"<d=%d><pa,f=%d,r=0,i=0>", ui.GetConsoleTextSetting(), font);
        measuring += text.Replace(u"\n", u"<br>");
        measuring += u"<p/>";
        measured = ui.SetMessageText(CInterfaceService::ConsoleTextWindow, measuring);
        if (measured < 0)
            return measuring;
    }
    const int32_t own = ui.SetMessageText(CInterfaceService::ConsoleTextWindow, text);
    if (own < 0)
        return measuring;
    // The tallest value wins: heights of 40 measured and 28 own with a line height of 16 give 40.
    // The text is then set again, because the window still held it at the old height.
    ui.SetConsoleTextHeight(std::max({measured, own, ui.GetConsoleLineHeight()}));
    ui.SetMessageText(CInterfaceService::ConsoleTextWindow, text);
    return measuring;
}

// Fills the windows from the stored state after they were made. The current slot's time starts
// over.
void CLocalPlayer::CreateMessageWindows()
{
    if (m_nConsoleState >= 0)
        ShowMessageSlot(m_nConsoleState);
    if (!m_strPinned.IsEmpty())
        SetConsoleText(CWStr(m_strPinned));
}

void CLocalPlayer::ShowPauseText()
{
    const bool serverPause = IsNetGame() != 0 && (NetSession().GetSessionFlags() & SessionServerPause) != 0;
    SetPauseText(IsGamePaused(), serverPause ? 1 : 0);
}

// With paused at 0 the line stays empty, which clears the status text. The server prefix can
// appear in a net game only.
void CLocalPlayer::SetPauseText(int32_t paused, int32_t serverPaused)
{
    CWStr line;
    if (paused != 0)
    {
        if (IsNetGame() != 0 &&
            (serverPaused != 0 || (NetSession().GetSessionFlags() & SessionServerPause) != 0))
            TranslateOrEmpty(line, "translateServerPausePrefix");
        // The pause word is translated into its own string and appended, so that a prefix already
        // in line is kept.
        CWStr pause;
        TranslateOrEmpty(pause, "translatePauseMode");
        line += pause;
    }
    InterfaceService().SetStatusText(line);
}

int32_t CLocalPlayer::AreAlliancesAvailable() const
{
    return m_pPlayer != nullptr && IsNetGame() != 0 && m_bObserver == 0 ? 1 : 0;
}

// Tells the local player about a change between sides a and b, where a is the one acting. A series
// of tests filters out changes that don't concern this player before the kind selects the text.
void CLocalPlayer::ShowDiplomacyMessage(int32_t a, int32_t b, int32_t kind)
{
    CGamePlayer* actor = CGame::GetPlayer(a);
    CGamePlayer* other = CGame::GetPlayer(b);
    if (actor == nullptr || other == nullptr)
        return;
    CInterfaceService& ui = InterfaceService();
    // The alliance button is brought up to date before the filters, so it is corrected even when
    // no message follows.
    if (ui.HasAllianceButton() != (AreAlliancesAvailable() != 0))
        ui.RefreshInterfaceBar();
    if (CGame::IsCampaignSource11() != 0 || CGame::IsCampaignSource12() != 0)
        return;
    if (actor->m_control == CGamePlayer::ControlComputer && other->m_control == CGamePlayer::ControlComputer)
        return;
    const int32_t local = m_pPlayer != nullptr ? m_pPlayer->GetNumber() : -1;
    if (local != a && local != b)
        return;
    if (!TakesPartInDiplomacy(actor) || !TakesPartInDiplomacy(other))
        return;
    for (int32_t number : {a, b})
    {
        if (number >= FirstQuietPlayer && number <= LastQuietPlayer)
            return;
    }
    const char* key = nullptr;
    const CGamePlayer* named = nullptr;
    // Kind 0 is told to both sides and names the partner. Kinds 1 to 3 are told to the side acted
    // upon and name the actor, and kind 4 is told to the actor and names the other. With a = 2, b
    // = 5 and local player 2, kind 3 shows nothing and kind 4 names player 5.
    const bool actorIsLocal = local == a;
    switch (kind)
    {
    case 0:
        key = "translateDialogPlayerBecomeAlly";
        named = actorIsLocal ? other : actor;
        // The actor gets no message while dialog kind 9 is visible; the other side still gets one.
        if (actorIsLocal && ui.GetCurrentDialogKind() == 9 && ui.IsCurrentDialogVisible())
            key = nullptr;
        break;
    case 1:
        key = actorIsLocal ? nullptr : "translateDialogPlayerBecomeNeutral";
        named = actor;
        break;
    case 2:
        key = actorIsLocal ? nullptr : "translateDialogPlayerBecomeEnemy";
        named = actor;
        break;
    case 3:
        key = actorIsLocal ? nullptr : "translateDialogAllianceRequest";
        named = actor;
        break;
    case 4:
        key = actorIsLocal ? "translateDialogAllianceRejected" : nullptr;
        named = other;
        break;
    default:
        break;
    }
    if (key == nullptr || named == nullptr)
        return;
    CWStr text;
    TranslateFormat(text, key, DiplomacyName(named));
    ui.ShowScreenMessage(text);
}

void CLocalPlayer::PrintMessage(const CWStr& text)
{
    if (text.IsEmpty())
        return;
    if (InterfaceService().GetUserOption(CInterfaceService::OptionShowMessagesOnConsole) != 0)
        InterfaceService().ShowScreenMessage(text);
}

void CLocalPlayer::ShowMoneyText()
{
    if (g_nGameState.load() == GameStateEditor)
        return;
    int32_t money = 0;
    if (m_pPlayer != nullptr)
    {
        const float value = m_pPlayer->m_money;
        // Converting a float outside the int32 range is undefined in C++, so such values show as
        // 0. NaN fails both comparisons and also gives 0; 1234.9 is cut to 1234.
        money = value > -2147483648.0f && value < 2147483648.0f ? static_cast<int32_t>(value) : 0;
    }
    // The amount is remembered even when the mission hides the field.
    m_nShownMoney = money;
    if (TestMissionFlags(MissionHidesMoney) == 0)
        WriteMoneyField(money);
}

void CLocalPlayer::PlaceConsoleTextWindow()
{
    InterfaceService().PlaceConsoleTextWindow();
}

void CLocalPlayer::SetWindowTooltip(int32_t window, const CWStr& text)
{
    CInterfaceService& ui = InterfaceService();
    const CWStr shown = ui.GetWindowTooltip(window);
    // A tooltip that differs in case alone is left in place, which avoids removing and setting it
    // again.
    if (!shown.IsEmpty() && SameTextIgnoringCase(shown, text))
        return;
    // The old tooltip is removed first, so with tooltips switched off or an empty new text the
    // window ends up without one.
    if (!shown.IsEmpty())
        ui.SetWindowTooltip(window, CWStr());
    if (ui.GetUserOption(CInterfaceService::OptionInterfaceTooltips) != 0 && !text.IsEmpty())
        ui.SetWindowTooltip(window, text);
}
