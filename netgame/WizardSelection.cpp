// The choice of game type and level on the set-up pages: the level list filtered by the game type, the game-type
// script's options, the host's choice sent to all players and a received choice applied on host and clients.
#include "core/CSWDFileSystem.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Network2/NetFileTransfer.h"
#include "core/Network2/services/NetSession.h"
#include "core/Translation.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardControls.h"
#include "netgame/WizardMessages.h"
#include "objects/CRPGCharacterData.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"
#include "world/LevelFiles.h"

#include <optional>
#include <string>

namespace
{

constexpr int32_t ChoiceSetUpCommand = 2;
constexpr int32_t ChoiceFirstOptionCommand = 4;
constexpr int32_t ChoiceLevelTypeEvent = 11;
const char16_t* const ChoiceGrey = u"<0xFF808080>";

// The other control helpers here go through this one. Without a dialog, or with an id the open
// page lacks, it gives null and they do nothing, so the same code can run for host page, client
// page or no page.
CIfControl* ChoiceControl(int32_t id)
{
    return CNetworkWizard::m_pDialog != nullptr ? CNetworkWizard::m_pDialog->GetControl(id) : nullptr;
}

CIfComboBox* ChoiceCombo(int32_t id)
{
    return dynamic_cast<CIfComboBox*>(ChoiceControl(id));
}

CIfListBox* ChoiceList(int32_t id)
{
    return dynamic_cast<CIfListBox*>(ChoiceControl(id));
}

void ChoiceShow(int32_t id, bool show)
{
    if (CIfControl* control = ChoiceControl(id))
        control->Show(show ? 5 : 0);
}

void ChoiceSetText(int32_t id, const CWStr& text)
{
    if (CIfControl* control = ChoiceControl(id))
        control->SetText(text);
}

void ChoiceSetCheck(int32_t id, int32_t on)
{
    if (auto* box = dynamic_cast<CIfButton*>(ChoiceControl(id)))
        box->SetCheck(on != 0 ? 1 : 0);
}

// A line outside the list leaves the combo as it is; passing -1 therefore does not clear the
// selection.
void ChoiceSelectComboLine(CIfComboBox* combo, int32_t line)
{
    if (combo == nullptr || combo->GetList() == nullptr || line < 0 || line >= combo->GetList()->GetCount())
        return;
    combo->SelectItem(line);
}

// The host page is the one with the Start Session button.
bool ChoiceOnHostPage()
{
    return ChoiceControl(CNetworkWizard::IdStartSession) != nullptr;
}

// An index of -1 stands for no choice, so m_nLevel and m_nGameType must pass these tests before
// they index their tables. The tests also catch an index left over from a longer table.
bool ChoiceValidLevel(int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(CNetworkWizard::m_aLevels.size());
}

bool ChoiceValidGameType(int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(CNetworkWizard::m_aGameTypes.size());
}

// The script itself says which level types fit its game type. Without a script the mask is 0,
// which FillLevelList reads as "levels of type 0 only".
uint32_t ChoiceLevelMask()
{
    return CNetworkWizard::m_pGameTypeScript != nullptr
               ? static_cast<uint32_t>(CNetworkWizard::m_pGameTypeScript->CallEvent0(ChoiceLevelTypeEvent))
               : 0u;
}

// Ends only the running instance. The module in m_pGameTypeModule stays held until
// LoadGameTypeScript replaces it or FreeGameType releases it.
void ChoiceDestroyScript()
{
    if (CNetworkWizard::m_pGameTypeScript != nullptr)
        CScriptInstance::Destroy(CNetworkWizard::m_pGameTypeScript);
    CNetworkWizard::m_pGameTypeScript = nullptr;
}

// A command counts as an option when the module has an entry for it and the instance's data area
// yields a current line of 0 or more. Without a script the answer is false.
bool ChoiceHasOptionList(int32_t command)
{
    const CScriptInstance* script = CNetworkWizard::m_pGameTypeScript;
    const CCompiledScript* module = script != nullptr ? script->GetModule() : nullptr;
    return module != nullptr && module->GetCommandEntry(command) != 0 &&
           module->GetCommandOptionIndex(command, script->GetDataArea()) >= 0;
}

// A display name for a file this computer has: the translated title of its entry, else its physical path.
CWStr ChoiceNameOfFile(const CGuid& id)
{
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    // An id without a file name skips both the lookup and the path, so the result is then an empty
    // text.
    const CStr name = CNetworkWizard::FileNameOfId(id);
    CSWDFileInfo info;
    if (!name.IsEmpty() && files.Lookup(name.c_str(), info) != nullptr && !info.displayName.IsEmpty())
        return CWStr(Translate(info.displayName.c_str()));
    CStr path;
    if (!name.IsEmpty())
        files.GetPhysicalPath(path, name.c_str());
    return path.ToWStr();
}

// A file's name without folder and extension.
CWStr ChoiceBaseName(const CStr& path)
{
    std::string name = path.c_str();
    // The folder goes first, so that a dot in a folder name is not taken for the extension:
    // "a.b\Map" becomes "Map". Only the last dot cuts, so "Maps\Big.Two.x" becomes "Big.Two".
    const size_t slash = name.find_last_of('\\');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return CStr(name.c_str()).ToWStr();
}

bool ChoiceUpdatesAllowed()
{
    // A page without the update box counts as not allowing requests.
    auto* box = dynamic_cast<CIfButton*>(ChoiceControl(CNetworkWizard::IdUpdateFiles));
    return box != nullptr && box->GetCheck() != 0;
}

void ChoiceRequestFromHost(const CGuid& file)
{
    // The null id names no file: nobody could answer.
    if (!file.IsSet())
        return;
    CStr path;
    const CStr name = CNetworkWizard::FileNameOfId(file);
    if (!name.IsEmpty())
        CSWDFileSystem::Instance().GetPhysicalPath(path, name.c_str());
    DPNetTraceLog("Requesting file : %s\n", path.c_str());
    const uint32_t host = CDPNetBase::GetHostId();
    if (host == 0)
        return;
    // The expected file is noted before the request leaves, so the answer cannot arrive ahead of
    // the note.
    netfile::ExpectFile(host, file);
    const std::vector<uint8_t> bytes = wizardmsg::WriteFileRequest(file);
    CDPNetBase::SendTo(bytes.data(), bytes.size(), host);
}

// A client's row for a file the host chose that its table lacks: named from the scripts table when this computer
// has the file, else a placeholder that asks the host (while the page allows requests).
template <class Record>
int32_t ChoiceAppendRow(std::vector<Record>& table, const CGuid& id, const char* missingLine)
{
    // Each slot owns one bit in dwHaveMask: slot 3 tests 1 << 3 = 8. If the local player has no
    // valid slot the bit is 0, no record matches, and the file counts as missing.
    const int32_t local = CDPNetBase::FindSlot(CDPNetBase::GetLocalId());
    const uint32_t bit = local >= 0 && local < CNetworkWizard::MaxSlots ? 1u << local : 0u;
    bool have = false;
    for (const CNetworkWizard::SFileRecord& record : CNetworkWizard::m_aFiles)
        have = have || (record.guid == id && (record.dwHaveMask & bit) != 0);
    Record row;
    row.guid = id;
    if (have)
    {
        row.strName = ChoiceNameOfFile(id);
        DPNetTraceLog("Have new level, so add it to table\n");
    }
    else
    {
        row.strName = CWStr(Translate("translateDownloadingFile"));
        // The flag keeps the row on the list of those RefreshTableNames tries again, which
        // replaces the placeholder name once the file can be read.
        row.bMissing = 1;
        DPNetTraceLog("%s", missingLine);
        if (ChoiceUpdatesAllowed())
            ChoiceRequestFromHost(id);
    }
    table.push_back(row);
    return static_cast<int32_t>(table.size()) - 1;
}

int32_t ChoiceFindGameType(const CGuid& id)
{
    // The current row is tried first, so the selection does not jump to an earlier row with the
    // same id. The result is -1 when no row matches.
    if (ChoiceValidGameType(CNetworkWizard::m_nGameType) &&
        CNetworkWizard::m_aGameTypes[static_cast<size_t>(CNetworkWizard::m_nGameType)].guid == id)
        return CNetworkWizard::m_nGameType;
    for (size_t i = 0; i < CNetworkWizard::m_aGameTypes.size(); ++i)
    {
        if (CNetworkWizard::m_aGameTypes[i].guid == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// The row of a level id; role-playing: the level one of whose variants it is, with that variant now its id.
int32_t ChoiceFindLevel(const CGuid& id)
{
    if (ChoiceValidLevel(CNetworkWizard::m_nLevel) &&
        CNetworkWizard::m_aLevels[static_cast<size_t>(CNetworkWizard::m_nLevel)].guid == id)
        return CNetworkWizard::m_nLevel;
    for (size_t i = 0; i < CNetworkWizard::m_aLevels.size(); ++i)
    {
        CNetworkWizard::SLevelRecord& level = CNetworkWizard::m_aLevels[i];
        // In role-playing mode only the variants are compared. Storing the match in level.guid
        // matters, because SendLevelChoice looks for that id among the variants to find the next
        // one.
        if (CNetworkWizard::m_bRPG != 0)
        {
            for (const CGuid& variant : level.aVariants)
            {
                if (variant == id)
                {
                    level.guid = variant;
                    return static_cast<int32_t>(i);
                }
            }
        }
        else if (level.guid == id)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void ChoiceWriteSessionData()
{
    if (!ChoiceValidLevel(CNetworkWizard::m_nLevel))
        return;
    const CWStr& name = CNetworkWizard::m_aLevels[static_cast<size_t>(CNetworkWizard::m_nLevel)].strName;
    std::vector<uint8_t> data;
    // Byte 0 is 2 for role-playing, else 0; the level name follows as UTF-16, low byte first. "Ab"
    // outside role-playing gives 00 41 00 62 00 00 00.
    data.push_back(static_cast<uint8_t>(CNetworkWizard::m_bRPG != 0 ? 2 : 0));
    // The loop runs one step past the last character to write the terminating zero.
    // SessionsLevelName rejects a name without it, and the session would be listed as still
    // initializing.
    for (int32_t i = 0; i <= name.GetLength(); ++i)
    {
        const char16_t c = i < name.GetLength() ? name.c_str()[i] : u'\0';
        data.push_back(static_cast<uint8_t>(c & 0xFF));
        data.push_back(static_cast<uint8_t>(c >> 8));
    }
    CDPNetBase::SetSessionData(data.data(), static_cast<int32_t>(data.size()));
}

} // namespace

// Replaces module and instance together. The new module is fetched before the old one is released,
// and an id without a file or script leaves both pointers null, so callers must test
// m_pGameTypeScript afterwards.
void CNetworkWizard::LoadGameTypeScript(const CGuid& id)
{
    const CStr name = FileNameOfId(id);
    CCompiledScript* module = name.IsEmpty() ? nullptr : CCompiledScript::GetByFileName(name.c_str());
    CCompiledScript::Release(m_pGameTypeModule);
    m_pGameTypeModule = module;
    ChoiceDestroyScript();
    if (module == nullptr)
        return;
    m_pGameTypeScript = CScriptInstance::Create(module, nullptr);
    // The set-up command runs right after creation, before FillGameTypeOptions or ChoiceLevelMask
    // ask the script for anything.
    if (m_pGameTypeScript != nullptr)
        m_pGameTypeScript->CallCommand0(ChoiceSetUpCommand);
}

// Destroys the instance before releasing the module it was created from. Both pointers end up
// null, so a second call does nothing.
void CNetworkWizard::FreeGameType()
{
    if (m_pGameTypeScript != nullptr)
    {
        CScriptInstance::Destroy(m_pGameTypeScript);
        m_pGameTypeScript = nullptr;
    }
    if (m_pGameTypeModule != nullptr)
    {
        CCompiledScript::Release(m_pGameTypeModule);
        m_pGameTypeModule = nullptr;
    }
}

// Returns 1 as soon as one counted player's hero carries the level's file name. Counted are the
// players in slots of type 3 and extraPlayer; -1 for extraPlayer adds nobody, as players start at
// 0. An invalid level or one without a file name gives 0.
int32_t CNetworkWizard::PlayerHasFinishedLevel(int32_t level, int32_t extraPlayer)
{
    if (!ChoiceValidLevel(level))
        return 0;
    const CStr name = FileNameOfId(m_aLevels[static_cast<size_t>(level)].guid);
    if (name.IsEmpty())
        return 0;
    for (int32_t player = 0; player < MaxSlots; ++player)
    {
        bool counted = player == extraPlayer;
        for (const SSlot& slot : m_aSlots)
            counted = counted || (slot.nType == 3 && slot.nPlayer == player);
        if (counted && m_aHeroes[static_cast<size_t>(player)].HasLevelName(name.c_str()) != 0)
            return 1;
    }
    return 0;
}

const char* CNetworkWizard::LevelSizeClassKey(uint32_t value)
{
    // Only the low 16 bits count and each limit belongs to the smaller class: 0x000100A0 is cut to
    // 160 and gives medium, while 161 gives large.
    const uint32_t size = value & 0xFFFF;
    if (size <= 96)
        return "translateEditorNewSmall";
    if (size <= 160)
        return "translateEditorNewMedium";
    if (size <= 192)
        return "translateEditorNewLarge";
    return "translateEditorNewExtraLarge";
}

// Builds two tables along with the list: m_aRowLevel maps a row to its level, m_aLevelRow a level
// to its row or -1. With mask 2 and level types 2, 1, 2 they become {0, 2} and {0, -1, 1}. Both
// are filled even when the page has no list control.
int32_t CNetworkWizard::FillLevelList(int32_t player)
{
    m_aRowLevel.clear();
    m_aLevelRow.clear();
    CIfListBox* list = ChoiceList(IdLevelList);
    if (list != nullptr)
        list->ResetContent();
    for (size_t i = 0; i < m_aLevels.size(); ++i)
    {
        const SLevelRecord& level = m_aLevels[i];
        // A mask of 0 lists just the levels of type 0; any other mask lists levels sharing at
        // least one bit with it, which leaves type 0 out.
        const bool listed = (m_dwLevelMask == 0 && level.dwLevelType == 0) || (m_dwLevelMask & level.dwLevelType) != 0;
        if (!listed)
        {
            m_aLevelRow.push_back(-1);
            continue;
        }
        CWStr text = level.strName;
        // A role-playing level with a linked level is greyed until one of the counted players has
        // finished it. It keeps its row, so greying does not disturb the two tables.
        if (m_bRPG != 0 && !level.strLinkedLevel.IsEmpty() &&
            PlayerHasFinishedLevel(static_cast<int32_t>(i), player) == 0)
        {
            const std::u16string name = text.c_str();
            std::u16string greyed;
            // The colour tag goes behind the first "<*>" if there is one, so that tag stays in
            // front: "<*>Name" becomes "<*><0xFF808080>Name". Otherwise the colour leads the text.
            const size_t close = name.find(u"<*>");
            if (close != std::u16string::npos)
                greyed = name.substr(0, close + 3) + ChoiceGrey + name.substr(close + 3);
            else
                greyed = ChoiceGrey + name;
            text = CWStr(greyed.c_str(), static_cast<int32_t>(greyed.size()));
        }
        if (list != nullptr)
            list->AddString(text.c_str());
        m_aLevelRow.push_back(static_cast<int32_t>(m_aRowLevel.size()));
        m_aRowLevel.push_back(static_cast<int32_t>(i));
    }
    // The loop has pushed one m_aLevelRow entry for each level, listed or not, so a valid m_nLevel
    // is also a valid index here.
    if (list != nullptr && ChoiceValidLevel(m_nLevel) && m_aLevelRow[static_cast<size_t>(m_nLevel)] >= 0)
        list->SetCurSel(m_aLevelRow[static_cast<size_t>(m_nLevel)]);
    return 1;
}

int32_t CNetworkWizard::FillGameTypeOptions()
{
    if (m_pGameTypeScript == nullptr)
        return 0;
    const bool host = IsHosting();
    // A host away from its set-up page has no combos to fill. A client is let through, and its
    // missing controls are skipped by the helpers.
    if (host && !ChoiceOnHostPage())
        return 0;
    const CCompiledScript* module = m_pGameTypeScript->GetModule();
    int32_t n = 0;
    // k walks the script commands 4 to 6 while n walks the controls. n moves on only for a command
    // with an option list, so the visible options close up: if only 4 and 6 have lists, they take
    // the first two places and the third is hidden.
    for (int32_t k = ChoiceFirstOptionCommand; k < ChoiceFirstOptionCommand + 3 && n < 3; ++k)
    {
        if (host)
            wizardcontrols::EmptyCombo(ChoiceCombo(IdOptionBox + n));
        else
            ChoiceSetText(IdOptionBox + n, CWStr());
        if (!ChoiceHasOptionList(k))
            continue;
        ChoiceShow(IdOptionLabel + n, true);
        ChoiceShow(IdOptionBox + n, true);
        const char16_t* label = module->GetCommandName(k);
        ChoiceSetText(IdOptionLabel + n, CWStr(label != nullptr ? label : u""));
        CIfComboBox* combo = host ? ChoiceCombo(IdOptionBox + n) : nullptr;
        if (combo != nullptr && combo->GetList() != nullptr)
        {
            // The module does not give a count here; the first null text ends the list.
            for (int32_t option = 0;; ++option)
            {
                const char16_t* text = module->GetOptionTextByIndex(k, option);
                if (text == nullptr)
                    break;
                combo->GetList()->AddString(text);
            }
        }
        const int32_t line = module->GetCommandOptionIndex(k, m_pGameTypeScript->GetDataArea());
        if (host)
        {
            ChoiceSelectComboLine(combo, line);
        }
        else
        {
            const char16_t* text = module->GetOptionTextByIndex(k, line);
            ChoiceSetText(IdOptionBox + n, CWStr(text != nullptr ? text : u""));
        }
        // The command runs with the line just read, so the script acts on the same choice the
        // control shows.
        m_pGameTypeScript->CallCommand1(k, line);
        ++n;
    }
    // Places not used by this script are hidden and emptied, or they would still show the options
    // of the game type before it.
    for (; n < 3; ++n)
    {
        ChoiceShow(IdOptionLabel + n, false);
        ChoiceShow(IdOptionBox + n, false);
        ChoiceSetText(IdOptionLabel + n, CWStr());
        if (host)
            wizardcontrols::EmptyCombo(ChoiceCombo(IdOptionBox + n));
        else
            ChoiceSetText(IdOptionBox + n, CWStr());
    }
    return 1;
}

// Brings the page in line with the current choice. A host selects lines in its combo and list and
// publishes the level in the session data; a client writes plain texts and loads the script once
// its file is here. The level details and the map at the end serve both.
int32_t CNetworkWizard::UpdateGameDescription()
{
    RefreshTableNames();
    const uint32_t session = CDPNetBase::GetSessionFlags();
    if ((session & CNetSession::SESSION_HOSTING) != 0)
    {
        if (ChoiceValidGameType(m_nGameType))
            ChoiceSelectComboLine(ChoiceCombo(IdGameTypeBox), m_nGameType);
        const uint32_t mask = ChoiceLevelMask();
        if (mask != m_dwLevelMask)
        {
            m_dwLevelMask = mask;
            // The list must be refilled before the test below, because m_aLevelRow still describes
            // the rows of the old mask until then.
            FillLevelList(-1);
            CheckSlotTypeCombos();
            FillRaceCombos();
            if (!ChoiceValidLevel(m_nLevel) || m_aLevelRow[static_cast<size_t>(m_nLevel)] < 0)
            {
                // With the choice cleared, SendLevelChoice sees a level other than the current one
                // and sends its id as it stands, instead of stepping on to the next role-playing
                // variant.
                m_nLevel = -1;
                SyncSelectionIds();
                SendLevelChoice(m_aRowLevel.empty() ? 0 : m_aRowLevel.front());
            }
        }
        CIfListBox* list = ChoiceList(IdLevelList);
        if (list != nullptr)
        {
            // m_aLevelRow is filled only by FillLevelList and may be shorter than the level table
            // if that has not run since the table grew; the row is then -1.
            const int32_t row = ChoiceValidLevel(m_nLevel) && static_cast<size_t>(m_nLevel) < m_aLevelRow.size()
                                    ? m_aLevelRow[static_cast<size_t>(m_nLevel)]
                                    : -1;
            list->SetCurSel(row);
        }
        if (ChoiceValidLevel(m_nLevel) && (m_dwFlags & FlagLobbyStarted) == 0)
            ChoiceWriteSessionData();
    }
    else if ((session & CNetSession::SESSION_CONNECTED) != 0)
    {
        ChoiceSetText(IdGameTypeBox, ChoiceValidGameType(m_nGameType)
                                         ? m_aGameTypes[static_cast<size_t>(m_nGameType)].strName
                                         : CWStr(Translate("translateDownoading")));
        // While the script's file is on its way the pointer stays null, so every update tries the
        // load again until it works.
        if (ChoiceValidGameType(m_nGameType) && m_pGameTypeScript == nullptr)
        {
            LoadGameTypeScript(m_aGameTypes[static_cast<size_t>(m_nGameType)].guid);
            if (m_pGameTypeScript != nullptr)
            {
                const CCompiledScript* module = m_pGameTypeScript->GetModule();
                // A new instance starts with its own values, so the lines kept in m_aOptions are
                // played into it before FillGameTypeOptions reads them back for display. Lines
                // below 0 or without an option text are skipped.
                for (int32_t k = 0; k < 3; ++k)
                {
                    const int32_t command = ChoiceFirstOptionCommand + k;
                    const int32_t line = m_aOptions[static_cast<size_t>(k)];
                    if (ChoiceHasOptionList(command) && line >= 0 && module->GetOptionTextByIndex(command, line))
                        m_pGameTypeScript->CallCommand1(command, line);
                }
            }
            FillGameTypeOptions();
        }
        const uint32_t mask = ChoiceLevelMask();
        // A client has no level list to refill, but the race combos still have to follow the new
        // mask.
        if (mask != m_dwLevelMask)
        {
            m_dwLevelMask = mask;
            FillRaceCombos();
        }
        ChoiceSetText(IdLevelList, ChoiceValidLevel(m_nLevel) ? m_aLevels[static_cast<size_t>(m_nLevel)].strName
                                                              : CWStr(Translate("translateDownoading")));
    }
    ChoiceSetCheck(IdRandomPositions, m_bRandomPositions);
    ChoiceSetCheck(IdDynamicConnect, m_bDynamicConnect);
    if (ChoiceValidLevel(m_nLevel))
    {
        SLevelRecord& level = m_aLevels[static_cast<size_t>(m_nLevel)];
        CLevelDesc desc;
        // A level that cannot be read is marked missing, which makes RefreshTableNames try it
        // again, and the texts on the page stay as they were.
        if (ReadLevelInfo(level.guid, desc, 0) == 0)
        {
            level.bMissing = 1;
        }
        else
        {
            level.bMissing = 0;
            ChoiceSetText(IdLevelName, CWStr(Translate(desc.m_sText1.c_str())));
            ChoiceSetText(IdLevelSize, CWStr(Translate(LevelSizeClassKey(desc.m_wWidth))));
            ChoiceSetText(IdLevelStartPoints, CStr(std::to_string(desc.CountPlayers()).c_str()).ToWStr());
        }
    }
    RedrawSetupMap();
    return 1;
}

// Only sends the choice; m_nLevel changes when ApplySettings handles the message. It returns 0 for
// a client or an invalid level, otherwise the result of the send.
int32_t CNetworkWizard::SendLevelChoice(int32_t level)
{
    if (!IsHosting() || !ChoiceValidLevel(level))
        return 0;
    const SLevelRecord& record = m_aLevels[static_cast<size_t>(level)];
    CGuid id = record.guid;
    // Choosing the current role-playing level again moves on to its next variant. With variants
    // {A, B, unset} and B current, step 1 meets the unset entry and step 2 wraps round to A, so A
    // is sent.
    if (m_bRPG != 0 && level == m_nLevel)
    {
        for (size_t k = 0; k < record.aVariants.size(); ++k)
        {
            if (record.aVariants[k] != record.guid)
                continue;
            // The last step comes back to the current variant, so a level with a single set
            // variant sends its own id again.
            for (size_t step = 1; step <= record.aVariants.size(); ++step)
            {
                const CGuid& next = record.aVariants[(k + step) % record.aVariants.size()];
                if (next.IsSet())
                {
                    id = next;
                    break;
                }
            }
            break;
        }
    }
    wizardmsg::SSettings settings;
    // Bit 2 says that the message carries a level and nothing else, so game type and options stay
    // untouched at the receivers.
    settings.present = 2;
    settings.level = id;
    const std::vector<uint8_t> bytes = wizardmsg::WriteSettings(settings);
    return CDPNetBase::SendTo(bytes.data(), bytes.size(), 0);
}

// The bits of present name the parts carried: 1 game type, 2 level, 4 options, 8 random positions,
// 16 dynamic connect; 10 means level and random positions. The game type has to come first, since
// the options go to the script it loads. An unreadable message changes nothing and gives 0.
int32_t CNetworkWizard::ApplySettings(const uint8_t* message)
{
    const std::optional<wizardmsg::SSettings> settings = wizardmsg::ReadSettings(message, wizardmsg::SettingsSize);
    if (!settings)
        return 0;
    const bool host = IsHosting();
    bool optionsApplied = false;
    if ((settings->present & 1) != 0)
    {
        int32_t row = ChoiceFindGameType(settings->gameType);
        // A host cannot fetch a file from anyone, so an unknown id clears its choice and the rest
        // of the message is dropped. A client adds a row for it instead.
        if (row < 0 && host)
        {
            m_nGameType = -1;
            SyncSelectionIds();
            return 0;
        }
        if (row < 0)
            row = ChoiceAppendRow(m_aGameTypes, settings->gameType,
                                  "Do not have new game type, so requestiong form server ...\n");
        m_nGameType = row;
        // The old script goes even when the new file is missing. The null pointer is what lets
        // UpdateGameDescription load the right script after the file has arrived.
        ChoiceDestroyScript();
        if (m_aGameTypes[static_cast<size_t>(row)].bMissing == 0)
            LoadGameTypeScript(m_aGameTypes[static_cast<size_t>(row)].guid);
        FillGameTypeOptions();
    }
    if ((settings->present & 2) != 0)
    {
        const int32_t row = ChoiceFindLevel(settings->level);
        if (row < 0 && host)
        {
            m_nLevel = -1;
            SyncSelectionIds();
            return 0;
        }
        if (row >= 0)
        {
            m_nLevel = row;
            SLevelRecord& level = m_aLevels[static_cast<size_t>(row)];
            // A client can know the level and still lack the file of the variant chosen now; that
            // variant is then asked for and the row marked missing.
            if (!host && m_bRPG != 0 && FileNameOfId(settings->level).IsEmpty())
            {
                level.bMissing = 1;
                ChoiceRequestFromHost(settings->level);
            }
            SyncSelectionIds();
            UpdateSlots();
        }
        else
        {
            m_nLevel =
                ChoiceAppendRow(m_aLevels, settings->level, "Do not have new level, so requestiong form server ...\n");
        }
    }
    // Options need a script to act on; without one this part is passed over.
    if ((settings->present & 4) != 0 && m_pGameTypeScript != nullptr)
    {
        const CCompiledScript* module = m_pGameTypeScript->GetModule();
        for (int32_t j = 0; j < 3; ++j)
        {
            // Each option has its own bit, so optionsPresent 5 changes the first and third and
            // leaves the second alone.
            if ((settings->optionsPresent & (1u << j)) == 0)
                continue;
            const auto value = static_cast<int32_t>(settings->options[static_cast<size_t>(j)]);
            m_pGameTypeScript->CallCommand1(ChoiceFirstOptionCommand + j, value);
            if (host)
            {
                ChoiceSelectComboLine(ChoiceCombo(IdOptionBox + j), value);
            }
            else
            {
                // The client keeps the line so that UpdateGameDescription can repeat it to a newly
                // loaded script.
                m_aOptions[static_cast<size_t>(j)] = value;
                const char16_t* text =
                    module != nullptr ? module->GetOptionTextByIndex(ChoiceFirstOptionCommand + j, value) : nullptr;
                ChoiceSetText(IdOptionBox + j, CWStr(text != nullptr ? text : u""));
            }
            optionsApplied = true;
        }
    }
    if ((settings->present & 8) != 0)
        m_bRandomPositions = settings->randomPositions;
    if ((settings->present & 16) != 0)
        m_bDynamicConnect = settings->dynamicConnect;
    SyncSelectionIds();
    UpdateGameDescription();
    // Options and the two switches refresh the slots here; a level found in the table has already
    // done so above.
    if (optionsApplied || (settings->present & (8 | 16)) != 0)
        UpdateSlots();
    RefreshTableNames();
    return 1;
}

int32_t CNetworkWizard::RefreshTableNames()
{
    const uint32_t session = CDPNetBase::GetSessionFlags();
    // Names are looked up only in an established session; while connecting, or without a
    // connection, the tables stay as they are and the result is still 1.
    if ((session & CNetSession::SESSION_CONNECTED) == 0 || (session & CNetSession::SESSION_CONNECTING) != 0)
        return 1;
    for (SLevelRecord& level : m_aLevels)
    {
        if (level.bMissing == 0)
            continue;
        CLevelDesc desc;
        // Only rows marked missing are read again, and success clears the mark. The name then
        // comes from the level itself, else from its file entry's title, else from the bare file
        // name.
        level.bMissing = ReadLevelInfo(level.guid, desc, 0) == 0 ? 1 : 0;
        if (level.bMissing != 0)
            continue;
        if (!desc.m_sLevelName.IsEmpty())
        {
            level.strName = CWStr(Translate(desc.m_sLevelName.c_str()));
        }
        else
        {
            CSWDFileInfo info;
            const CStr name = FileNameOfId(level.guid);
            if (!name.IsEmpty() && CSWDFileSystem::Instance().Lookup(name.c_str(), info) != nullptr &&
                !info.displayName.IsEmpty())
                level.strName = CWStr(Translate(info.displayName.c_str()));
            else if (!name.IsEmpty())
                level.strName = ChoiceBaseName(name);
        }
    }
    // A game type's row is complete once its script is here: the flag clears and the row takes the file's title.
    for (SGameTypeRecord& type : m_aGameTypes)
    {
        if (type.bMissing == 0)
            continue;
        const CStr name = FileNameOfId(type.guid);
        // No file name yet means the file has not arrived; the row stays marked and is tried at
        // the next refresh.
        if (name.IsEmpty())
            continue;
        // A file that is there but is no script is logged and stays marked as missing, so it is
        // never shown as a usable game type.
        if (CCompiledScript::IsScriptFile(name.c_str()) == 0)
        {
            const std::array<char, 37> text = type.guid.ToText();
            DPNetTraceLog("ERROR : NULL Name for guid %s\n", text.data());
            continue;
        }
        type.bMissing = 0;
        type.strName = ChoiceNameOfFile(type.guid);
        type.strPath = name.ToWStr();
    }
    return 1;
}
