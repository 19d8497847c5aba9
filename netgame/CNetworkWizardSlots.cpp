// The slot rows of the set-up pages: slot changes from the host applied to the records and shown in the rows, the
// ready bit moving with its player, the latency texts and the combo boxes of computer players, races and heroes.
#include "core/CSWDFileSystem.h"
#include "core/Format.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/services/MarkupEscape.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Network2/services/NetSession.h"
#include "core/ResourcePath.h"
#include "core/Translation.h"
#include "lobby/services/LobbyServices.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardControls.h"
#include "objects/CParamDatabase.h"
#include "objects/CRPGCharacterData.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"
#include "ui/profiles/CPlayerProfile.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>
#include <cstring>

namespace
{

// Keeps the slot records of a network game and the controls of their rows in step. ApplySlotState
// writes a slot message into m_aSlots, moves the ready bit with the player and calls
// UpdateSlotControls, which picks the client's or the host's form of the row from the session
// flags. BuildAIList, FillRaceCombos and FillHeroCombos put the lines into the combos. Rows select
// lines by number, so the lists must be filled before a row can show its choice. The same numbers
// are stored as values: nRace and a computer player's nPlayer are places in these lists.
constexpr int32_t SlotsStrAIPlayers = 6150;
// The three fixed lines of a host's slot-type combo before the computer players.
constexpr int32_t SlotsFixedTypeLines = 3;

// Puts four bytes together with the lowest first, so 03 00 00 00 reads as 3. Reading single bytes
// also allows any offset, such as the 6 and 10 used by ApplySlotState.
uint32_t SlotsU32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Takes the row number from the address, so the reference must be to an element of m_aSlots itself
// and not to a copy. The number is also the slot's bit in m_dwReadyMask.
int32_t SlotsIndexOf(const CNetworkWizard::SSlot& slot)
{
    return static_cast<int32_t>(&slot - CNetworkWizard::m_aSlots.data());
}

// An event of the game-type script; 0 without one.
int32_t SlotsGameTypeEvent(int32_t event)
{
    return CNetworkWizard::m_pGameTypeScript != nullptr ? CNetworkWizard::m_pGameTypeScript->CallEvent0(event) : 0;
}

// The negative test is needed because an unseated slot holds -1 and the search for the local id
// can be negative too; equality alone would take such a slot for the local player's.
bool SlotsLocalPlayerIs(int32_t player)
{
    return player >= 0 && player == CDPNetBase::FindSlot(CDPNetBase::GetLocalId());
}

CWStr SlotsPlayerName(int32_t player)
{
    if (player < 0 || player >= CDPNetBase::MaxSlots)
        return CWStr();
    return CDPNetBase::m_aPlayers[static_cast<size_t>(player)].strName;
}

// A text from another computer for a control: escaped when the control reads markup.
CWStr SlotsComboText(CIfComboBox* combo, const CWStr& text)
{
    return (combo->GetFlags() & CIfComboBox::MarkupFlag) != 0 ? EscapeMarkup(text) : text;
}

CWStr SlotsEditText(CIfEdit* edit, const CWStr& text)
{
    return (edit->GetFlags() & CIfEdit::MarkupFlag) != 0 ? EscapeMarkup(text) : text;
}

int32_t SlotsLineCount(CIfComboBox* combo)
{
    return combo != nullptr && combo->GetList() != nullptr ? combo->GetList()->GetCount() : 0;
}

bool SlotsListOpen(CIfComboBox* combo)
{
    return combo->IsListShown();
}

void SlotsShowControl(CIfControl* control, bool show)
{
    if (control != nullptr)
        control->Show(show ? 5 : 0);
}

void SlotsSelectLine(CIfComboBox* combo, int32_t line)
{
    if (line < 0 || line >= SlotsLineCount(combo))
        return;
    combo->SelectItem(line);
}

// Selects a line unless the player has the list open on it already.
void SlotsSelectUnlessOpenOn(CIfComboBox* combo, int32_t line)
{
    if (SlotsListOpen(combo) && combo->GetList()->GetCurSel() == line)
        return;
    SlotsSelectLine(combo, line);
}

CWStr SlotsHeroText(const CRPGCharacterData& hero)
{
    CWStr text;
    if (hero.m_typeId == -1)
        return text;
    TranslateFormatF(text, "translateRPGSelectCharacterFormat", hero.m_sName, hero.m_nLevel);
    return text;
}

// The race combo of a human's row, on either page.
void SlotsShowHumanRaceCombo(CNetworkWizard::SSlot& slot)
{
    CIfComboBox* combo = slot.pRaceCombo.Get();
    if (combo == nullptr)
        return;
    const bool own = SlotsLocalPlayerIs(slot.nPlayer);
    if (CNetworkWizard::m_bRPG != 0)
    {
        combo->Enable(own ? 1 : 0);
        // nPlayer is used as an index without a check here: both row functions return early for a
        // player outside 0 to MaxSlots - 1, and a new caller has to do the same.
        const CWStr text = CNetworkWizard::m_aHeroes[static_cast<size_t>(slot.nPlayer)].m_typeId != -1
                               ? SlotsHeroText(CNetworkWizard::m_aHeroes[static_cast<size_t>(slot.nPlayer)])
                               : CWStr();
        SlotsShowControl(combo, !text.IsEmpty());
        if (!SlotsListOpen(combo))
        {
            // The hero belongs to the row's player and need not be a line of this computer's list,
            // so the selection is cleared before the text is set. An open list is left alone.
            if (combo->GetList() != nullptr)
                combo->GetList()->SetCurSel(-1);
            combo->SetText(SlotsComboText(combo, text));
        }
        return;
    }
    combo->Enable(own ? 1 : 0);
    // One line or none offers no choice. FillRaceCombos leaves a list like that when fewer than
    // two races are playable.
    if (SlotsLineCount(combo) <= 1)
    {
        SlotsShowControl(combo, false);
        return;
    }
    // When event 9 gives 0, PrepareGameInfo takes the race from the start point, so the combo is
    // disabled; it is hidden as well if m_bRandomPositions is set. A missing script also reads as
    // 0.
    const int32_t racesFree = SlotsGameTypeEvent(9);
    if (CNetworkWizard::m_pGameTypeScript == nullptr || racesFree == 0)
        combo->Enable(0);
    else if (!SlotsListOpen(combo))
        SlotsSelectLine(combo, slot.nRace);
    SlotsShowControl(combo, racesFree != 0 || CNetworkWizard::m_bRandomPositions == 0);
}

// The ready box of a human's row: never for the host, checked from the ready mask.
void SlotsShowHumanReadyBox(CNetworkWizard::SSlot& slot)
{
    CIfButton* box = slot.pReadyCheck.Get();
    if (box == nullptr)
        return;
    // The ready bit belongs to the row and not to the player, which is why ApplySlotState has to
    // carry it along when a player changes rows.
    const int32_t b = SlotsIndexOf(slot);
    const uint32_t id = slot.nPlayer >= 0 ? CDPNetBase::m_aPlayers[static_cast<size_t>(slot.nPlayer)].dpnid.load() : 0;
    SlotsShowControl(box, id != CDPNetBase::GetHostId());
    box->SetCheck((CNetworkWizard::m_dwReadyMask & (1u << b)) != 0 ? 1 : 0);
}

// What a human's row shows besides its name, the same on the host and on a client.
void SlotsShowHumanExtras(CNetworkWizard::SSlot& slot)
{
    SlotsShowHumanRaceCombo(slot);
    CNetworkWizard::UpdateHeroInfo(slot);
    SlotsShowHumanReadyBox(slot);
}

// A computer player's nPlayer is its line in the host's type combo, so the fixed lines come off
// first: player 4 gives index 1, the second name.
CWStr SlotsComputerName(int32_t player)
{
    const int32_t index = player - SlotsFixedTypeLines;
    if (index < 0 || index >= static_cast<int32_t>(CNetworkWizard::m_aAINames.size()))
        return CWStr();
    return CNetworkWizard::m_aAINames[static_cast<size_t>(index)];
}

int32_t SlotsUpdateClientRow(CNetworkWizard::SSlot& slot)
{
    CIfEdit* name = slot.pNameEdit.Get();
    CIfComboBox* race = slot.pRaceCombo.Get();
    switch (slot.nType)
    {
        case 0:
        case 1:
            if (name != nullptr)
            {
                name->SetText(
                    Translate(slot.nType == 0 ? "translateInterfacePlayerNone" : "translateMultiplayerSlotClosed"));
                SlotsShowControl(name, true);
            }
            SlotsShowControl(race, false);
            CNetworkWizard::UpdateHeroInfo(slot);
            SlotsShowControl(slot.pReadyCheck.Get(), false);
            return 1;
        case 2:
        {
            if (name != nullptr)
            {
                name->SetText(SlotsEditText(name, SlotsComputerName(slot.nPlayer)));
                SlotsShowControl(name, true);
            }
            if (race != nullptr)
            {
                if (SlotsLineCount(race) < 2)
                    SlotsShowControl(race, false);
                else
                {
                    const int32_t racesFree = SlotsGameTypeEvent(9);
                    if (racesFree != 0)
                        SlotsSelectLine(race, slot.nRace);
                    SlotsShowControl(race, racesFree != 0 || CNetworkWizard::m_bRandomPositions == 0);
                }
                SlotsSelectLine(race, slot.nRace);
                race->Enable(0);
            }
            SlotsShowControl(slot.pReadyCheck.Get(), false);
            CNetworkWizard::UpdateHeroInfo(slot);
            return 1;
        }
        case 3:
            // A slot can be of the human type with nobody seated, see ApplySlotState. Its row is
            // left as it stands, and the call still counts as handled.
            if (slot.nPlayer < 0 || slot.nPlayer >= CNetworkWizard::MaxSlots)
                return 1;
            if (name != nullptr)
            {
                name->SetText(SlotsEditText(name, SlotsPlayerName(slot.nPlayer)));
                SlotsShowControl(name, true);
            }
            SlotsShowHumanExtras(slot);
            return 1;
        default:
            return 0;
    }
}

// Works through the type combo, whose lines come from BuildAIList: 0 and 1 equal the slot types,
// and a computer player's nPlayer is its line as it stands. Without that combo nothing is touched
// and the result is 0.
int32_t SlotsUpdateHostRow(CNetworkWizard::SSlot& slot)
{
    CIfComboBox* type = slot.pTypeCombo.Get();
    if (type == nullptr)
        return 0;
    CIfComboBox* race = slot.pRaceCombo.Get();
    switch (slot.nType)
    {
        case 0:
        case 1:
            SlotsShowControl(type, true);
            if (!SlotsListOpen(type))
                SlotsSelectLine(type, slot.nType);
            SlotsShowControl(race, false);
            CNetworkWizard::UpdateHeroInfo(slot);
            SlotsShowControl(slot.pReadyCheck.Get(), false);
            return 1;
        case 2:
            SlotsShowControl(type, true);
            SlotsSelectUnlessOpenOn(type, slot.nPlayer);
            if (race != nullptr && SlotsLineCount(race) > 1)
            {
                const int32_t racesFree = SlotsGameTypeEvent(9);
                SlotsShowControl(race, racesFree != 0 || CNetworkWizard::m_bRandomPositions == 0);
                if (!(SlotsListOpen(race) && race->GetList()->GetCurSel() == slot.nRace))
                {
                    if (CNetworkWizard::m_pGameTypeScript == nullptr)
                        race->Enable(0);
                    else if (racesFree != 0)
                    {
                        SlotsSelectLine(race, slot.nRace);
                        race->Enable(1);
                    }
                    else
                        race->Enable(0);
                }
            }
            else
                SlotsShowControl(race, false);
            CNetworkWizard::UpdateHeroInfo(slot);
            SlotsShowControl(slot.pReadyCheck.Get(), false);
            return 1;
        case 3:
            SlotsShowControl(type, true);
            if (slot.nPlayer < 0 || slot.nPlayer >= CNetworkWizard::MaxSlots)
                return 1;
            // The name is set as text and not selected as a line, since the list has a line for
            // the local player's name but none for the other humans.
            if (!SlotsListOpen(type))
                type->SetText(SlotsComboText(type, SlotsPlayerName(slot.nPlayer)));
            SlotsShowHumanExtras(slot);
            return 1;
        default:
            return 0;
    }
}

// "<0x%08x>" at the start of a text: the colour, or 0 when the text does not start so.
uint32_t SlotsParseColourTag(const char16_t* text)
{
    if (text == nullptr || text[0] != u'<' || text[1] != u'0' || (text[2] != u'x' && text[2] != u'X'))
        return 0;
    uint32_t value = 0;
    int32_t digits = 0;
    // Takes up to eight digits and stops at the first other character, the terminator included. A
    // shorter tag works too: 0xFF gives 255, while 0x with no digit behind it gives 0.
    for (const char16_t* at = text + 3; digits < 8; ++at, ++digits)
    {
        const char16_t c = *at;
        uint32_t digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = static_cast<uint32_t>(c - u'0');
        else if (c >= u'a' && c <= u'f')
            digit = static_cast<uint32_t>(c - u'a' + 10);
        else if (c >= u'A' && c <= u'F')
            digit = static_cast<uint32_t>(c - u'A' + 10);
        else
            break;
        value = value << 4 | digit;
    }
    return digits > 0 ? value : 0;
}

} // namespace

// Blends two packed colours byte by byte: latency 0 gives low, 100 or more gives big. With a low
// byte of 0, a big byte of 200 and a latency of 25, w is 75 and the byte becomes 200 * 25 / 100 =
// 50.
uint32_t CNetworkWizard::LatencyColour(uint32_t low, uint32_t big, uint32_t latency)
{
    // The subtraction is done in signed 64 bits, so a latency above 100 goes negative and is held
    // at 0 instead of wrapping to a huge weight.
    const int64_t w = std::max<int64_t>(0, 100 - static_cast<int64_t>(latency));
    uint32_t colour = 0;
    for (int32_t shift = 0; shift < 32; shift += 8)
    {
        const int64_t lowByte = (low >> shift) & 0xFF;
        const int64_t bigByte = (big >> shift) & 0xFF;
        const int64_t byte = (bigByte * (100 - w) + lowByte * w) / 100;
        colour |= static_cast<uint32_t>(byte & 0xFF) << shift;
    }
    return colour;
}

// Reads up to byte 13, so the message must hold at least 14 bytes: the race in byte 5, the type
// from byte 6 and the player from byte 10. That last field is a list number for a computer player
// but a session id for a human.
int32_t CNetworkWizard::ApplySlotState(SSlot& slot, const uint8_t* message)
{
    const int32_t b = SlotsIndexOf(slot);
    const int32_t race = message[5];
    const auto kind = static_cast<int32_t>(SlotsU32(message + 6));
    const uint32_t id = SlotsU32(message + 10);
    switch (kind)
    {
        case 2:
            DPNetTraceLog("Packet income : Slot %d, AI\n", b);
            break;
        case 3:
            DPNetTraceLog("Packet income : Slot %d, Player\n", b);
            break;
        case 0:
            DPNetTraceLog("Packet income : Slot %d, Empty\n", b);
            break;
        case 1:
            DPNetTraceLog("Packet income : Slot %d, Closed\n", b);
            break;
        default:
            DPNetTraceLog("Packet income : Slot %d, %08X\n", b, static_cast<uint32_t>(kind));
            break;
    }
    // Covers type and race only. A human's player is compared separately below, and a message for
    // a computer player refreshes the row in any case, since its number may be the only thing that
    // differs.
    bool changed = true;
    if (kind == slot.nType)
        changed = race != slot.nRace;
    slot.nType = kind;
    slot.nRace = race;
    if (kind == 2)
        slot.nPlayer = static_cast<int32_t>(id);
    else if (kind == 3)
    {
        // An id the session does not know seats nobody: the slot keeps its kind, so every peer sets up the same
        // positions.
        const int32_t p = PlayerOfId(id);
        if (!changed && p == slot.nPlayer)
            return 1;
        // Searches before the new player is stored, so j is the row the player held until now; it
        // is b itself when only the race changed. With nPlayer stored first, the search could stop
        // at the new row and leave the player in two.
        const int32_t j = p >= 0 ? FindPlayerSlot(p) : -1;
        if (j >= 0 && j != b)
        {
            SSlot& old = m_aSlots[static_cast<size_t>(j)];
            old.nType = 0;
            old.nPlayer = -1;
            old.nRace = 0;
            UpdateSlotControls(old);
            ShowLatency(-1, j, 0);
        }
        if (j >= 0)
        {
            // The old bit is read before both are cleared, as j and b can be the same row. A ready
            // player moving from row 1 to row 3 turns mask 0x02 into 0x08; one who is not ready
            // also clears a bit left in row 3.
            const bool wasReady = (m_dwReadyMask & (1u << j)) != 0;
            m_dwReadyMask &= ~((1u << j) | (1u << b));
            if (wasReady)
                m_dwReadyMask |= 1u << b;
        }
        slot.nPlayer = p;
    }
    else if (!changed)
        return 1;
    const int32_t result = UpdateSlotControls(slot);
    // Only a seated player other than the local one gets a latency text. Hiding it otherwise also
    // removes the text of whoever held the row before.
    if (kind == 3)
        ShowLatency(slot.nPlayer, b, slot.nPlayer >= 0 && !SlotsLocalPlayerIs(slot.nPlayer) ? 1 : 0);
    else
        ShowLatency(slot.nPlayer, b, 0);
    RedrawSetupMap();
    return result;
}

int32_t CNetworkWizard::UpdateSlotControls(SSlot& slot)
{
    const uint32_t session = CDPNetBase::GetSessionFlags();
    if ((session & CNetSession::SESSION_CONNECTED) != 0)
        return SlotsUpdateClientRow(slot);
    if ((session & CNetSession::SESSION_HOSTING) != 0)
        return SlotsUpdateHostRow(slot);
    return 0;
}

// A session with neither flag counts as hosting here, while UpdateSlotControls does nothing for
// it. A host row without a type combo returns 0 before the other controls are touched.
int32_t CNetworkWizard::HideSlotRow(SSlot& slot)
{
    const bool hosting = (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_CONNECTED) == 0;
    if (hosting)
    {
        if (slot.pTypeCombo == nullptr)
            return 0;
        SlotsShowControl(slot.pTypeCombo.Get(), false);
    }
    else
        SlotsShowControl(slot.pNameEdit.Get(), false);
    SlotsShowControl(slot.pRaceCombo.Get(), false);
    SlotsShowControl(slot.pReadyCheck.Get(), false);
    UpdateHeroInfo(slot);
    return 1;
}

int32_t CNetworkWizard::ShowLatency(int32_t player, int32_t slot, int32_t show)
{
    if (m_pDialog == nullptr || slot < 0 || slot >= MaxSlots)
        return 0;
    CIfControl* text = m_pDialog->GetControl(IdSlotLatency + slot);
    if (text == nullptr)
        return 0;
    if (show == 0)
    {
        text->Show(0);
        return 1;
    }
    const uint32_t low = SlotsParseColourTag(Translate("translateLowLatencyColor"));
    const uint32_t big = SlotsParseColourTag(Translate("translateBigLatencyColor"));
    const uint32_t latency = CDPNetBase::GetLatency(player);
    const CWStr line = WStrFormat(u"<0x%08X>%d", LatencyColour(low, big, latency), static_cast<int32_t>(latency));
    text->SetText(line);
    text->Show(5);
    return 1;
}

// With reload 0 only the combos are refilled from the names already held. Clients also keep names
// and scripts, which their rows and the game set-up look up, but they return before the combos.
int32_t CNetworkWizard::BuildAIList(int32_t reload)
{
    if (reload != 0)
    {
        CStr pattern;
        FormatResourcePath(pattern, SlotsStrAIPlayers, nullptr);
        CSWDFileSystem& fileSystem = CSWDFileSystem::Instance();
        CStr name;
        const int handle = fileSystem.FindFirst(pattern, name);
        if (handle < 0)
            return 0;
        // Cleared only after the search has succeeded, so a failed one returns 0 and leaves the
        // names, the scripts and the combos as they were.
        m_aAIScripts.clear();
        m_aAINames.clear();
        // Sorted because a place in this list travels in slot messages: the host's number must
        // lead to the same script on a client, whatever order the file system returns the files
        // in.
        std::vector<CStr> names;
        do
        {
            if (CCompiledScript::IsScriptFile(name) == 0)
                continue;
            // Byte-wise order; an equal name goes after the earlier one.
            const auto at =
                std::upper_bound(names.begin(), names.end(), name,
                                 [](const CStr& a, const CStr& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
            names.insert(at, name);
        } while (fileSystem.FindNext(handle, name) == 0);
        fileSystem.FindClose(handle);
        for (const CStr& script : names)
        {
            CSWDFileInfo info;
            const bool found = fileSystem.Lookup(script, info) != nullptr;
            CWStr display;
            if (found && !info.displayName.IsEmpty())
                display = Translate(info.displayName);
            // A missing display name, or an empty translation, falls back to the file name without
            // folder and last extension, so Hard.v2.x becomes Hard.v2.
            if (display.IsEmpty())
            {
                std::string plain = script.c_str();
                const size_t slash = plain.find_last_of("\\/");
                if (slash != std::string::npos)
                    plain.erase(0, slash + 1);
                const size_t dot = plain.find_last_of('.');
                if (dot != std::string::npos)
                    plain.erase(dot);
                display = CStr(plain.c_str()).ToWStr();
            }
            // Both lists grow together because one index serves name and script. A file without a
            // guid still gets an empty entry, or the later scripts would shift against their
            // names.
            m_aAINames.push_back(display);
            m_aAIScripts.push_back(found && info.guid ? info.guid->GetGuid() : CGuid());
        }
    }
    if ((CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) == 0)
        return 1;
    CWStr own;
    if ((m_dwFlags & FlagLobbyStarted) != 0)
        own = LobbyService().GetAccountName().ToWStr();
    else
        own = CPlayerProfile::GetCurrentName();
    const bool computers = SlotsGameTypeEvent(12) != 0;
    for (SSlot& slot : m_aSlots)
    {
        CIfComboBox* combo = slot.pTypeCombo.Get();
        if (combo == nullptr || combo->GetList() == nullptr)
            continue;
        wizardcontrols::EmptyCombo(combo);
        CIfListBox* list = combo->GetList();
        list->AddString(Translate("translateInterfacePlayerNone"));
        list->AddString(Translate("translateMultiplayerSlotClosed"));
        list->AddString(own.c_str());
        if (computers)
        {
            for (const CWStr& name : m_aAINames)
                list->AddString(name.c_str());
        }
    }
    return 1;
}

// Rebuilds the type combos when the answer of event 12 no longer fits them. The line count shows
// it: with five names a list has 8 lines if computer players are allowed and 3 if not. Slot 0
// speaks for the rest, as BuildAIList fills them alike.
int32_t CNetworkWizard::CheckSlotTypeCombos()
{
    if ((CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) == 0)
        return 0;
    const bool computers = SlotsGameTypeEvent(12) != 0;
    const int32_t expected = SlotsFixedTypeLines + (computers ? static_cast<int32_t>(m_aAINames.size()) : 0);
    if (SlotsLineCount(m_aSlots[0].pTypeCombo.Get()) == expected)
        return 1;
    BuildAIList(0);
    if (computers)
        return 1;
    // Slots still holding a computer player have lost their line. Each is set to the empty line
    // and passed to the page's own handler, as if the host had picked it.
    for (int32_t b = 0; b < MaxSlots; ++b)
    {
        SSlot& slot = m_aSlots[static_cast<size_t>(b)];
        if (slot.nType != 2 || slot.pTypeCombo == nullptr)
            continue;
        slot.pTypeCombo->SelectItem(0);
        HostPageProc(m_pDialog.Get(), IfComboChanged, IdSlotType + b, 0);
    }
    return 1;
}

// Shares its combos with FillHeroCombos: m_bRPG decides which of the two fills them, and the other
// empties and hides them. The one that does not fit the mode must therefore not run last.
int32_t CNetworkWizard::FillRaceCombos()
{
    if (m_bRPG != 0)
    {
        if (m_pDialog != nullptr)
            SlotsShowControl(m_pDialog->GetControl(IdRaceLabel), false);
        for (SSlot& slot : m_aSlots)
        {
            if (slot.pRaceCombo != nullptr)
            {
                wizardcontrols::EmptyCombo(slot.pRaceCombo.Get());
                SlotsShowControl(slot.pRaceCombo.Get(), false);
            }
            UpdateHeroInfo(slot);
        }
        return 1;
    }
    const CParamDatabase& database = CParamDatabase::Instance();
    const auto& table = database.GetRaceTable();
    std::vector<int32_t> playable;
    for (int32_t race = 0; race < table.GetSize(); ++race)
    {
        const CParRecord* record = table[race];
        if (record != nullptr && (record->GetInt(1) & 1) != 0)
            playable.push_back(race);
    }
    std::vector<CWStr> lines;
    if (playable.size() > 1)
        lines.emplace_back(Translate("translateChooseRaceRandom"));
    for (const int32_t race : playable)
        lines.push_back(database.GetRaceText(race));
    // With two races, leaving one out would be the same as choosing the other, so these lines need
    // at least three.
    if (playable.size() > 2)
    {
        for (const int32_t race : playable)
        {
            CStr key = "translateChooseRaceNo";
            key += database.GetRaceRecord(race)->GetText(0);
            lines.emplace_back(Translate(key));
        }
    }
    for (SSlot& slot : m_aSlots)
    {
        CIfComboBox* combo = slot.pRaceCombo.Get();
        if (combo == nullptr || combo->GetList() == nullptr)
            continue;
        wizardcontrols::EmptyCombo(combo);
        combo->GetList()->AddStrings(lines);
    }
    return 1;
}

int32_t CNetworkWizard::FillHeroCombos()
{
    if (m_bRPG == 0)
    {
        if (m_pDialog != nullptr)
            SlotsShowControl(m_pDialog->GetControl(IdRaceLabel), false);
        for (SSlot& slot : m_aSlots)
        {
            if (slot.pRaceCombo != nullptr)
            {
                SlotsShowControl(slot.pRaceCombo.Get(), false);
                wizardcontrols::EmptyCombo(slot.pRaceCombo.Get());
            }
            UpdateHeroInfo(slot);
        }
        return 1;
    }
    if (m_pDialog != nullptr)
    {
        if (CIfControl* label = m_pDialog->GetControl(IdRaceLabel))
        {
            label->SetText(Translate("translateScriptSelectHero"));
            label->Show(5);
        }
    }
    // Lines follow the store's records one to one; a record without a hero keeps an empty line, so
    // the later numbers stay right.
    std::vector<CWStr> heroes;
    if (const CRPGCharacterList* store = InterfaceService().GetRPGCharacterStore())
    {
        for (const CRPGCharacterData& hero : store->records)
            heroes.push_back(SlotsHeroText(hero));
    }
    for (SSlot& slot : m_aSlots)
    {
        CIfComboBox* combo = slot.pRaceCombo.Get();
        if (combo != nullptr && combo->GetList() != nullptr)
        {
            SlotsShowControl(combo, slot.nType != 0);
            wizardcontrols::EmptyCombo(combo);
            combo->GetList()->AddStrings(heroes);
            SlotsSelectLine(combo, 0);
        }
        UpdateHeroInfo(slot);
    }
    return 1;
}

// The pointer is dropped even if the window was closed already, so a second call finds nothing
// left to do.
int32_t CNetworkWizard::CloseSlotWindows()
{
    for (SSlot& slot : m_aSlots)
    {
        if (slot.pHeroInfo == nullptr)
            continue;
        if (slot.pHeroInfo->IsOpen() != 0)
            slot.pHeroInfo->Close();
        slot.pHeroInfo = nullptr;
    }
    return 1;
}

// Closed slots, computer players and numbers out of range give 0 here and in IsEmptySlot alike, so
// a 0 from one does not imply the other.
int32_t CNetworkWizard::IsPlayerSlot(int32_t slot)
{
    return slot >= 0 && slot < MaxSlots && m_aSlots[static_cast<size_t>(slot)].nType == 3 ? 1 : 0;
}

int32_t CNetworkWizard::IsEmptySlot(int32_t slot)
{
    return slot >= 0 && slot < MaxSlots && m_aSlots[static_cast<size_t>(slot)].nType == 0 ? 1 : 0;
}
