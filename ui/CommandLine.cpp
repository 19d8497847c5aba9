/*
 * Runs a one-line input window that is a chat line in a network game and a console line elsewhere.
 * CommandLineProc builds its controls on opening, steps through chat targets or the console
 * history on the arrow keys, and on Enter closes the window and passes the text to
 * SubmitCommandLine. GatherChatPlayers takes a snapshot of the other players, in which
 * NextChatTarget searches for the next position that has someone to talk to. LineState() holds the
 * target, label and history position between events, and its target index outlives the window, so
 * the next opening starts from the same target.
 */
#include "ui/CommandLine.h"

#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CRefCountedPtr.h"
#include "core/CStr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/MarkupTags.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/Network2/services/NetSession.h"
#include "core/Translation.h"
#include "lobby/services/LobbyServices.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceSet.h"
#include "ui/InterfaceWindows.h"

#include <algorithm>

namespace
{

constexpr int32_t LineStyleSet = 2;
constexpr uint32_t LineWindowStyle = 0x10400001u;
constexpr uint32_t LabelStyle = 0x9080000Cu;
constexpr uint32_t EditStyle = 0x90000080u;
constexpr int32_t NetworkGameMode = 2;
constexpr uint32_t AllPlayersMask = 0xFFFF;

// Virtual key codes the edit reports.
constexpr int32_t KeyEscape = 0x1B;
constexpr int32_t KeyEnd = 0x23;
constexpr int32_t KeyUp = 0x26;
constexpr int32_t KeyDown = 0x28;

// A targetMask of 0 means there is no target, and then no label is built. A historyPosition of -1
// means that no history entry has been picked yet.
struct SLineState
{
    int32_t targetIndex = 0;
    uint32_t targetMask = 0;
    CWStr label;
    int32_t historyPosition = -1;
};

SLineState& LineState()
{
    static SLineState state;
    return state;
}

bool InNetworkGame()
{
    return GetInterfaceState().mode == NetworkGameMode;
}

// Whether a position is a valid target, with its mask and label.
bool TryTarget(const SChatPlayers& players, int32_t position, CWStr& text, uint32_t& mask)
{
    // With no other player to talk to there is no target at all, not even the one for everybody.
    const uint32_t qualifying = players.qualifying;
    if (qualifying == 0)
        return false;
    switch (position)
    {
        case 0:
            mask = AllPlayersMask;
            text = Translate(players.voice ? "translateChatAndNetVoiceToAll" : "translateChatToAll");
            return true;
        case 1:
            // The label is written even when the mask turns out empty, so text and mask count only
            // if the result is true.
            mask = qualifying & players.allies;
            text = Translate(players.voice ? "translateChatAndNetVoiceToAllies" : "translateChatToAllies");
            return mask != 0;
        case 2:
            // This position takes in the allies as well: with qualifying 1110, allies 0010 and
            // neutral 0100 in binary, the mask is 0110.
            mask = qualifying & (players.allies | players.neutral);
            text = Translate(players.voice ? "translateChatAndNetVoiceToNeutral" : "translateChatToNeutral");
            return mask != 0;
        default:
        {
            const int32_t number = position - ChatTargetFirstPlayer;
            if ((qualifying & (1u << number)) == 0)
                return false;
            mask = 1u << number;
            // The colour tag is built here; the name comes from the player's peer and shows as typed.
            CWStr format;
            // The colour is padded to eight digits, so 0xFF00 gives "<0x0000ff00>"; the "<*>"
            // added below closes it after the translated text.
            format.Format(u"<0x%08x>", players.colours[static_cast<size_t>(number)]);
            format += Translate(players.voice ? "translateChatAndNetVoiceToUser" : "translateChatToUser");
            format += u"<*>";
            text = format.Replace(u"%s", EscapeMarkup(players.names[static_cast<size_t>(number)]).c_str());
            return true;
        }
    }
}

CIfEdit* LineEdit(CIfDialog* dialog)
{
    // Null without a dialog, without a control of that id, or when the control is not an edit, so
    // callers test the result.
    return dialog != nullptr ? dynamic_cast<CIfEdit*>(dialog->GetControl(CommandLineEditId)) : nullptr;
}

// The label (only with a target) at the left as wide as its text, the edit in the rest of the window.
void BuildLineControls(CIfDialog* dialog)
{
    SLineState& state = LineState();
    SIfRect client;
    dialog->GetClientRect(client);
    int32_t editLeft = client.left;
    CIfStyleSet* set = GetStyleSet(LineStyleSet);
    if (state.targetMask != 0)
    {
        CIfFont* font = GetStyleFont(LineStyleSet, 0);
        const int32_t width =
            font != nullptr ? TextSizeWidth(MeasureTextLine(state.label.c_str(), CaptionFormat::Tags, font, nullptr,
                                                            nullptr, nullptr, nullptr, nullptr))
                            : 0;
        auto label = CRefCountedPtr<CIfStatic>::Adopted(new CIfStatic);
        label->Create(state.label, LabelStyle, SIfRect{client.left, client.top, client.left + width, client.bottom},
                      dialog, CommandLineLabelId, set);
        // The edit starts where the label ends: with client.left 4 and a label 80 wide, at 84.
        // Without a font the width is 0 and the edit takes the whole line.
        editLeft += width;
    }
    auto edit = CRefCountedPtr<CIfEdit>::Adopted(new CIfEdit);
    edit->Create(EditStyle, SIfRect{editLeft, client.top, client.right, client.bottom}, dialog, CommandLineEditId,
                 set);
    dialog->SetFocusControl(edit.Get(), 0);
    dialog->Update();
}

void RemoveLineControls(CIfDialog* dialog)
{
    for (const int32_t id : {CommandLineLabelId, CommandLineEditId})
        if (CIfControl* control = dialog->GetControl(id))
            dialog->RemoveControl(control);
}

// With voice chat on, voice goes where the chat line's target says.
void FollowWithVoice(uint32_t mask)
{
    CNetSession& session = NetSession();
    // Unchanged targets are not set again.
    if (session.GetVoiceSwitch() != 0 && session.GetVoiceTargets() != mask)
        session.SetVoiceTargets(mask);
}

void StepChatTarget(CIfDialog* dialog, int32_t forward)
{
    SLineState& state = LineState();
    const int32_t before = state.targetIndex;
    NextChatTarget(GatherChatPlayers(), state.label, state.targetIndex, state.targetMask, forward);
    // If the search came back to the same position, the controls stay as they are and the typed
    // text is not disturbed.
    if (state.targetMask == 0 || state.targetIndex == before)
        return;
    // The label's width changes with the target, so both controls are rebuilt. The typed text goes
    // with the old edit unless it is saved here and put into the new one.
    CWStr typed;
    if (CIfEdit* edit = LineEdit(dialog))
        typed = edit->GetText();
    RemoveLineControls(dialog);
    BuildLineControls(dialog);
    if (CIfEdit* edit = LineEdit(dialog))
        edit->SetText(typed);
    FollowWithVoice(state.targetMask);
}

void StepHistory(CIfDialog* dialog, bool back)
{
    SLineState& state = LineState();
    CConsole* console = CConsole::GetInstance();
    const int32_t count = console != nullptr ? console->GetHistoryCount() : 0;
    int32_t& position = state.historyPosition;
    if (back)
    {
        // The first step back picks the newest entry: with 5 entries the position goes from -1 to
        // 4, then down to 0, where it stays.
        if (position == -1 && count > 0)
            position = count - 1;
        else if (position > 0)
            --position;
        else
            return;
    }
    else
    {
        // Stops at the newest entry. With an empty history -1 is compared with -1, so nothing
        // happens either.
        if (position >= count - 1)
            return;
        ++position;
    }
    CIfEdit* edit = LineEdit(dialog);
    const char* line = console != nullptr ? console->GetHistoryEntry(position) : nullptr;
    if (edit == nullptr || line == nullptr)
        return;
    edit->SetText(CStr(line).ToWStr());
    // The End key moves the caret behind the inserted line, ready for more typing.
    CIfDesktop::OnKeyDown(KeyEnd, 0);
}

void RunConsoleLine(const CWStr& text, int addToHistory)
{
    if (CConsole* console = CConsole::GetInstance())
        console->ExecuteLine(text.ToStr().c_str(), addToHistory, 1);
}

} // namespace

SChatPlayers GatherChatPlayers()
{
    SChatPlayers players;
    CLocalPlayer* local = CGame::GetLocalController();
    const CGamePlayer* own = local != nullptr ? local->GetGamePlayer() : nullptr;
    // Without a local player the alliance masks keep their defaults.
    if (own != nullptr)
    {
        players.localNumber = own->m_number;
        players.allies = own->m_allies;
        players.neutral = own->m_neutral;
    }
    for (int32_t number = 0; number < 16; ++number)
    {
        const CGamePlayer* player = CGame::GetPlayer(number);
        // The local player is left out, so the masks built from qualifying never contain the
        // sender.
        if (player == nullptr || player == own || player->GetPlayer(0) == nullptr)
            continue;
        players.qualifying = static_cast<uint16_t>(players.qualifying | (1u << number));
        // The colour goes by the player's m_position, while the bit and the name go by the player
        // number.
        players.colours[static_cast<size_t>(number)] = GetPlayerColour(player->m_position);
        players.names[static_cast<size_t>(number)] = player->m_name;
    }
    players.voice = NetSession().GetVoiceSwitch() != 0;
    return players;
}

void NextChatTarget(const SChatPlayers& players, CWStr& text, int32_t& index, uint32_t& mask, int32_t forward)
{
    if (forward != 0)
    {
        // Running to twice the number of positions lets the search wrap and try every position
        // once, the current one included. An index of -1 starts it at position 0.
        for (int32_t at = index + 1; at < 2 * ChatTargetPositions; ++at)
            if (TryTarget(players, at % ChatTargetPositions, text, mask))
            {
                index = at % ChatTargetPositions;
                return;
            }
    }
    else
    {
        // Adding ChatTargetPositions keeps the number from going negative at index 0, where %
        // would give a negative position; from there the search starts at the last one.
        for (int32_t at = index + ChatTargetPositions - 1; at >= 0; --at)
            if (TryTarget(players, at % ChatTargetPositions, text, mask))
            {
                index = at % ChatTargetPositions;
                return;
            }
    }
    // Nobody qualifies: index, mask and text are cleared together, so a caller can tell by the
    // mask alone.
    index = 0;
    mask = 0;
    text.Empty();
}

int32_t& ChatTargetIndex()
{
    return LineState().targetIndex;
}

void OpenCommandLineWindow()
{
    auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    dialog->Create(LineWindowStyle, CommandLineRect(), GetStyleSet(LineStyleSet));
    dialog->Open(&CommandLineProc, 0, 1, 0);
}

int32_t CommandLineProc(CIfDialog* dialog, int32_t event, int32_t id, int32_t param)
{
    SLineState& state = LineState();
    if (event == IfEventInit)
    {
        // Cleared before the mode is checked, so a target left from an earlier network game puts
        // no label on a console line.
        state.targetMask = 0;
        if (InNetworkGame())
        {
            // One step back and a search forward try the last used target first: index 1 becomes 0
            // and the search starts at 1, moving on to 2 if no ally is left.
            state.targetIndex -= 1;
            NextChatTarget(GatherChatPlayers(), state.label, state.targetIndex, state.targetMask, 1);
        }
        BuildLineControls(dialog);
        state.historyPosition = -1;
    }
    else if (event == IfEditKey)
    {
        if (param == KeyEscape)
        {
            dialog->EndDialog(-1);
            return 0;
        }
        // Both arrow keys end here with 0 and do not reach the default handling.
        if (param == KeyUp || param == KeyDown)
        {
            if (InNetworkGame())
                StepChatTarget(dialog, param == KeyDown ? 1 : 0);
            else
                StepHistory(dialog, param == KeyUp);
            return 0;
        }
    }
    else if (event == IfEditEnter && id == CommandLineEditId && param == 1)
    {
        // Ending the dialog may release its last other reference, so this one keeps it alive until
        // the handler returns.
        CRefCountedPtr<CIfDialog> hold(dialog);
        CIfEdit* edit = LineEdit(dialog);
        // The text is copied out before the dialog ends, because the edit belongs to it. The mask
        // lives in the static state and can still be read afterwards.
        const CWStr text = edit != nullptr ? edit->GetText() : CWStr();
        dialog->EndDialog(-1);
        SubmitCommandLine(text, state.targetMask);
        return 0;
    }
    return CIfDialog::DefaultProc(dialog, event, id, param);
}

void SubmitCommandLine(const CWStr& text, uint32_t mask)
{
    if (!InNetworkGame())
    {
        RunConsoleLine(text, 1);
        return;
    }
    // This comes before the observer check, so the voice targets follow the line even when an
    // observer's text is not sent.
    FollowWithVoice(mask);
    CLocalPlayer* local = CGame::GetLocalController();
    if (local != nullptr && local->IsObserver() != 0)
        return;
    const char16_t* chars = text.c_str();
    const int32_t length = text.GetLength();
    const UiHooks& hooks = GetUiHooks();
    const bool lobbyGame = hooks.isLobbyGame != nullptr && hooks.isLobbyGame() != 0;
    // In a lobby game "/ab" runs as a command, while "/a" is too short and "//ab" starts with two
    // slashes, so neither is taken as a command.
    if (lobbyGame && length > 2 && chars[0] == u'/' && chars[1] != u'/')
    {
        LobbyService().RunChatCommand(text);
        return;
    }
    // "@name" runs "name" on the console without adding it to the history, but a text starting
    // with "@#" is sent as chat. The length test keeps a lone "@" from being checked for a second
    // character.
    if (length > 0 && chars[0] == u'@' && (length < 2 || chars[1] != u'#'))
    {
        RunConsoleLine(text.MidFrom(1), 0);
        return;
    }
    uint32_t own = 0;
    const CGamePlayer* player = local != nullptr ? local->GetGamePlayer() : nullptr;
    // The range check keeps the shift within the 16 player bits; otherwise no own bit is added.
    if (player != nullptr && player->m_number >= 0 && player->m_number < 16)
        own = 1u << player->m_number;
    // The target mask leaves out the sender unless it is the one for everybody, so the own bit is
    // added: player 2 writing to mask 0010 sends to 0110.
    NetSession().SendChatMessage(text, mask | own);
}
