// The level and game-type tables of the set-up pages: built from the file system (the game's own folders,
// "Download\" and "Editor\"), sorted, and the level list as the host sends it to a joining client.
#include "core/CCycleCounter.h"
#include "core/CSWDFileSystem.h"
#include "core/CStream.h"
#include "core/GameRandom.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Network2/NetFileTransfer.h"
#include "core/Network2/services/NetSession.h"
#include "core/ResourcePath.h"
#include "core/StringTable.h"
#include "core/Translation.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardControls.h"
#include "netgame/WizardMessages.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"
#include "ui/GameSetupScreen.h"
#include "world/LevelFiles.h"

#include <algorithm>
#include <optional>
#include <string>

// Builds the game-type and level tables from the files found, sends the level list and host
// settings, and applies what a client receives. TablesBuild serves both session kinds: it filters
// the game types, loads the first one's script, takes the options and the level mask from it, and
// then collects the levels. On a client, ReadLevelListBytes replaces the level table and
// ApplySessionSetup finds or adds the rows the host chose. Selections are held as table indexes,
// so the builder and both receivers call SyncSelectionIds after changing them to renew the
// matching file ids.
std::vector<CNetworkWizard::SGameTypeRecord> CNetworkWizard::m_aGameTypes;
std::vector<CGuid> CNetworkWizard::m_aOfficialGameTypes;
// -1 means no row is selected; SyncSelectionIds then gives a null id.
int32_t CNetworkWizard::m_nGameType = -1;
int32_t CNetworkWizard::m_nLevel = -1;
uint32_t CNetworkWizard::m_dwLevelMask = 0;
// Leads from a row of the shown list to an index in m_aLevels, so it goes stale as soon as that
// table is reordered.
std::vector<int32_t> CNetworkWizard::m_aRowLevel;
std::vector<int32_t> CNetworkWizard::m_aLevelRow;
std::array<int32_t, 3> CNetworkWizard::m_aOptions = {};

namespace
{

constexpr int32_t TablesStrGameTypePattern = 6147;
constexpr int32_t TablesStrOfficialList = 6152;
constexpr int32_t TablesStrRPGPrefix = 6154;
constexpr int32_t TablesStrLevelPattern = 4866;
constexpr uint32_t TablesGameTypeWord = 10;
constexpr int32_t TablesFirstOptionCommand = 4;
constexpr int32_t TablesLevelTypeEvent = 11;

// These lack the trailing space of the TablesFolders formats. TablesResign can therefore recognise
// a name built with either and exchange the sign without losing the space after it.
const char16_t* const TablesRedSign = u"<0xFF0000FF>*<*>";
const char16_t* const TablesGreenSign = u"<0xFF00FF00>*<*>";

// The folders the tables search, each with the display format of its rows.
struct STablesFolder
{
    const char* prefix;
    // A null sign leaves the name as it is.
    const char16_t* sign;
};
// The order matters: the game-type search takes just the first two entries, while the level search
// goes through all three.
constexpr STablesFolder TablesFolders[] = {
    {"", nullptr}, {"Download\\", u"<0xFF0000FF>*<*> "}, {"Editor\\", u"<0xFF00FF00>*<*> "}};

std::vector<CStr> TablesFind(const std::string& pattern)
{
    std::vector<CStr> names;
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    CStr name;
    // A negative handle means no match and gives an empty list. Otherwise the search is closed
    // once FindNext reports that nothing follows.
    for (int handle = files.FindFirst(pattern.c_str(), name); handle >= 0;)
    {
        // Stored before FindNext, which writes the next name into the same variable.
        names.push_back(name);
        if (files.FindNext(handle, name) != 0)
        {
            files.FindClose(handle);
            break;
        }
    }
    return names;
}

// The search pattern of a string-table pattern ("%s" replaced by "*") in its folder.
std::string TablesPattern(int32_t id)
{
    CStr pattern;
    FormatResourcePath(pattern, id, nullptr, "*");
    return pattern.c_str();
}

std::string TablesBaseName(const char* path)
{
    std::string name = path;
    // The folder goes first, so a dot in a folder name is not taken for the extension.
    // "Editor\Lake.v2.lvl" becomes "Lake.v2".
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

CGuid TablesFileId(const char* name)
{
    CSWDFileInfo info;
    // An unknown file, or one without an id, gives the null id.
    if (CSWDFileSystem::Instance().Lookup(name, info) == nullptr || info.guid == nullptr)
        return CGuid();
    return info.guid->GetGuid();
}

CWStr TablesFormat(const char16_t* sign, const CWStr& name)
{
    if (sign == nullptr)
        return name;
    CWStr text(sign);
    text += name;
    return text;
}

// The digit position of a name ending, before its extension, in "_" and a digit; npos otherwise.
size_t TablesVariantDigit(const std::string& path)
{
    const size_t dot = path.rfind('.');
    // For "Lake_3.lvl" the dot is at 6, the underscore at 4 and the digit at 5, so 5 is returned.
    // "Lake_12.lvl" has '1' where the underscore must be and gives npos. The test for dot < 2
    // keeps the index from wrapping below zero.
    if (dot == std::string::npos || dot < 2 || path[dot - 2] != '_' || path[dot - 1] < '0' || path[dot - 1] > '9')
        return std::string::npos;
    return dot - 1;
}

bool TablesTypeMatches(uint32_t mask, uint32_t type)
{
    // A zero mask accepts only type 0; otherwise one common bit is enough. Mask 6 accepts type 2
    // but rejects types 1 and 0.
    return (mask == 0 && type == 0) || (mask & type) != 0;
}

uint32_t TablesLocalBit()
{
    const int32_t local = CDPNetBase::FindSlot(CDPNetBase::GetLocalId());
    // Zero when this computer has no player slot, so OR-ing it into a have mask changes nothing.
    return local >= 0 && local < CNetworkWizard::MaxSlots ? 1u << local : 0u;
}

void TablesShow(int32_t id, bool show)
{
    if (CNetworkWizard::m_pDialog == nullptr)
        return;
    if (CIfControl* control = CNetworkWizard::m_pDialog->GetControl(id))
        control->Show(show ? 5 : 0);
}

void TablesSetText(int32_t id, const CWStr& text)
{
    if (CNetworkWizard::m_pDialog == nullptr)
        return;
    if (CIfControl* control = CNetworkWizard::m_pDialog->GetControl(id))
        control->SetText(text);
}

CIfComboBox* TablesCombo(int32_t id)
{
    if (CNetworkWizard::m_pDialog == nullptr)
        return nullptr;
    return dynamic_cast<CIfComboBox*>(CNetworkWizard::m_pDialog->GetControl(id));
}

// Case-insensitive comparison of the plain letters, as the level table orders its names.
int TablesCompareNoCase(const char16_t* a, const char16_t* b)
{
    for (;; ++a, ++b)
    {
        char16_t x = *a;
        char16_t y = *b;
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y - u'A' + u'a');
        // Also ends on a shared terminator. "Lake" against "lakes" reaches 0 against 's' and gives
        // a negative result, so the shorter name comes first. Letters outside A to Z compare by
        // their plain code.
        if (x != y || x == 0)
            return static_cast<int>(x) - static_cast<int>(y);
    }
}

// The caller must make sure text has at least n characters; a prefix that ends sooner never
// matches.
bool TablesPrefixNoCase(const char* text, const char* prefix, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const auto lower = [](char c)
        {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (prefix[i] == 0 || lower(text[i]) != lower(prefix[i]))
            return false;
    }
    return true;
}

// Asks the host for a file this computer lacks and lets its answer in.
void TablesRequestFromHost(const CGuid& file)
{
    // The null id names no file: nobody could answer.
    if (!file.IsSet())
        return;
    DPNetTraceLog("Requesting file : %s\n", CNetworkWizard::FileNameOfId(file).c_str());
    const uint32_t host = CDPNetBase::GetHostId();
    if (host == 0)
        return;
    // The file is announced as expected before the request leaves, so even a quick answer finds it
    // registered.
    netfile::ExpectFile(host, file);
    const std::vector<uint8_t> bytes = wizardmsg::WriteFileRequest(file);
    CDPNetBase::SendTo(bytes.data(), bytes.size(), host);
}

// The row of a file the host chose: found and marked present, or added as a "Downloading" row while the host is
// asked for the file.
template <class Record>
int32_t TablesFindOrAwait(std::vector<Record>& table, const CGuid& id)
{
    for (size_t i = 0; i < table.size(); ++i)
    {
        if (table[i].guid == id)
        {
            table[i].bMissing = 0;
            return static_cast<int32_t>(i);
        }
    }
    Record record;
    record.guid = id;
    record.strName = CWStr(Translate("translateDownloadingFile"));
    record.bMissing = 1;
    // Appended at the end, so indexes already held into the table stay right. The function always
    // returns a valid row, which lets ApplySessionSetup index the table without a check.
    table.push_back(record);
    TablesRequestFromHost(id);
    return static_cast<int32_t>(table.size()) - 1;
}

// Compares the code units as they are, so capitals sort before small letters, unlike in
// TablesCompareNoCase.
int TablesCompare(const char16_t* a, const char16_t* b)
{
    for (;; ++a, ++b)
    {
        if (*a != *b || *a == 0)
            return static_cast<int>(*a) - static_cast<int>(*b);
    }
}

// Selection sort: the first strictly smallest of rows i..end is swapped into row i.
template <class Record, class Less>
void TablesSelectionSort(std::vector<Record>& rows, Less less)
{
    // Swapping can carry a row past others with an equal key, so the order of ties depends on this
    // very algorithm. Another sort could arrange levels of the same name differently.
    for (size_t i = 0; i < rows.size(); ++i)
    {
        size_t smallest = i;
        for (size_t j = i + 1; j < rows.size(); ++j)
        {
            if (less(rows[j], rows[smallest]))
                smallest = j;
        }
        if (smallest != i)
            std::swap(rows[i], rows[smallest]);
    }
}

// Reads a level's description; 1 when it reads and has more than one start point.
bool TablesOfferableLevel(const CGuid& id, CLevelDesc& desc)
{
    return ReadLevelInfo(id, desc, 0) != 0 && desc.CountPlayers() > 1;
}

// The linked level's display name: the level file named s (or s followed by "_0") in the same folder.
CWStr TablesLinkedLevelName(const char* prefix, const CStr& linked)
{
    if (linked.IsEmpty())
        return CWStr();
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    CStr name;
    FormatResourcePath(name, TablesStrLevelPattern, nullptr, linked.c_str());
    // Asked by name: an archive may give the files it holds the time 0.
    CSWDFileInfo info;
    std::string path = std::string(prefix) + name.c_str();
    // With the linked name "Lake", the file for "Lake" is tried first and then the one for
    // "Lake_0", the variant that stands for the whole group.
    if (files.Lookup(path.c_str(), info) == nullptr)
    {
        const std::string variant = std::string(linked.c_str()) + "_0";
        FormatResourcePath(name, TablesStrLevelPattern, nullptr, variant.c_str());
        path = std::string(prefix) + name.c_str();
        if (files.Lookup(path.c_str(), info) == nullptr)
            return CWStr();
    }
    CLevelDesc desc;
    if (ReadLevelInfo(TablesFileId(path.c_str()), desc, 0) == 0)
        return CWStr();
    if (!desc.m_sLevelName.IsEmpty())
        return CWStr(Translate(desc.m_sLevelName.c_str()));
    return CStr(TablesBaseName(path.c_str()).c_str()).ToWStr();
}

// Both builders; what differs for a role-playing session is marked.
int32_t TablesBuild(bool rpg)
{
    using W = CNetworkWizard;
    // A role-playing build draws level variants further down, so the generator is seeded before
    // that.
    if (rpg)
    {
        const uint32_t seed = ReadTickCount();
        DPNetTraceLog("__srand__(%u)\n", seed);
        CrtSeedRandom(seed);
        ResetGameSeeds();
    }
    W::m_aGameTypes.clear();
    W::m_aLevels.clear();
    W::m_aRowLevel.clear();
    W::m_aLevelRow.clear();
    wizardmsg::SSettings settings;
    settings.present = 0x001F;
    W::ReadOfficialGameTypes(TablesStrOfficialList);

    // Game types.
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    const std::string typePattern = TablesPattern(TablesStrGameTypePattern);
    const char* rpgPrefix = GetResourceString(TablesStrRPGPrefix);
    for (size_t folder = 0; folder < 2; ++folder)
    {
        const std::vector<CStr> found = TablesFind(std::string(TablesFolders[folder].prefix) + typePattern);
        // Without a game type in the game's own folder the build stops at once and does not look
        // into "Download\". The tables were emptied above, so the selection is cleared to match.
        if (folder == 0 && found.empty())
        {
            W::m_nGameType = W::m_nLevel = -1;
            W::SyncSelectionIds();
            return 0;
        }
        for (const CStr& name : found)
        {
            if (CCompiledScript::IsScriptFile(name.c_str()) == 0)
                continue;
            CSWDFileInfo info;
            if (files.Lookup(name.c_str(), info) == nullptr || info.typeWord != TablesGameTypeWord)
                continue;
            const CGuid id = info.guid != nullptr ? info.guid->GetGuid() : CGuid();
            const std::string base = TablesBaseName(name.c_str());
            // The three-letter prefix decides which session kind a file belongs to. Both builders
            // apply the same test and keep opposite results, so no script appears in both tables;
            // a name shorter than three letters is never a role-playing type.
            const bool rpgType = base.size() >= 3 && TablesPrefixNoCase(base.c_str(), rpgPrefix, 3);
            if (rpgType != rpg)
                continue;
            const CWStr title =
                !info.displayName.IsEmpty() ? CWStr(Translate(info.displayName.c_str())) : CStr(base.c_str()).ToWStr();
            W::SGameTypeRecord record;
            record.guid = id;
            // Listed types get the sign of their folder. Others go through the user-type format
            // and carry no sign, wherever they were found.
            if (std::find(W::m_aOfficialGameTypes.begin(), W::m_aOfficialGameTypes.end(), id) !=
                W::m_aOfficialGameTypes.end())
                record.strName = TablesFormat(TablesFolders[folder].sign, title);
            else
                TranslateFormatF(record.strName, "translateUserGameTypeFormat", title);
            record.strPath = name.ToWStr();
            W::m_aGameTypes.push_back(record);
        }
    }
    // Sorted before the first row is taken as the default and before the box is filled, so on the
    // host box rows and table indexes agree.
    if (W::IsHosting())
        W::SortGameTypes();

    // None passed the filters: the page offers nothing and cannot start.
    if (W::m_aGameTypes.empty())
    {
        DPNetTraceLog("No game type of this session kind; the tables stay empty\n");
        W::FreeGameType();
        // The script is gone, so the mask is set to the same value as when no script could be
        // loaded.
        W::m_dwLevelMask = W::NoScriptLevelMask;
        W::m_nGameType = W::m_nLevel = -1;
        W::SyncSelectionIds();
        if (auto* list =
                W::m_pDialog != nullptr ? dynamic_cast<CIfListBox*>(W::m_pDialog->GetControl(W::IdLevelList)) : nullptr)
            list->ResetContent();
        wizardcontrols::EmptyCombo(TablesCombo(W::IdGameTypeBox));
        TablesShow(W::IdStartSession, false);
        return 0;
    }

    // The first game type's script and its options.
    const W::SGameTypeRecord& first = W::m_aGameTypes.front();
    settings.gameType = first.guid;
    // The old instance is destroyed before LoadGameTypeScript puts a new one in its place, or it
    // would be lost.
    if (W::m_pGameTypeScript != nullptr)
        CScriptInstance::Destroy(W::m_pGameTypeScript);
    W::m_pGameTypeScript = nullptr;
    W::LoadGameTypeScript(first.guid);
    const bool host = W::IsHosting();
    if (W::m_pGameTypeModule != nullptr && W::m_pGameTypeScript != nullptr)
    {
        const CCompiledScript* module = W::m_pGameTypeModule;
        // Counts the control rows in use, while k runs over the script's commands. If commands 4
        // and 6 have options and 5 has none, they fill rows 0 and 1, and the loop after this one
        // hides row 2.
        int32_t n = 0;
        for (int32_t k = TablesFirstOptionCommand; k < TablesFirstOptionCommand + 3; ++k)
        {
            if (module->GetCommandEntry(k) == 0)
                continue;
            const int32_t line = module->GetCommandOptionIndex(k, W::m_pGameTypeScript->GetDataArea());
            if (line < 0)
                continue;
            TablesShow(W::IdOptionLabel + n, true);
            if (host)
                TablesShow(W::IdOptionBox + n, true);
            const char16_t* label = module->GetCommandName(k);
            TablesSetText(W::IdOptionLabel + n, CWStr(label != nullptr ? label : u""));
            // The host fills a choice box here. On a client the same control id is just given
            // text.
            if (CIfComboBox* combo = host ? TablesCombo(W::IdOptionBox + n) : nullptr)
            {
                // The texts run until the script returns null; a box without a list gets no
                // entries.
                for (int32_t option = 0; combo->GetList() != nullptr; ++option)
                {
                    const char16_t* text = module->GetOptionTextByIndex(k, option);
                    if (text == nullptr)
                        break;
                    combo->GetList()->AddString(text);
                }
            }
            settings.options[static_cast<size_t>(n)] = static_cast<uint32_t>(line);
            ++n;
        }
        for (; n < 3; ++n)
        {
            TablesShow(W::IdOptionLabel + n, false);
            TablesSetText(W::IdOptionLabel + n, CWStr());
            if (host)
            {
                TablesShow(W::IdOptionBox + n, false);
                wizardcontrols::EmptyCombo(TablesCombo(W::IdOptionBox + n));
            }
            else
            {
                TablesSetText(W::IdOptionBox + n, CWStr());
            }
        }
        // Asked of the script instance itself, so it must come after the load. The role-playing
        // filters below depend on this mask.
        W::m_dwLevelMask = static_cast<uint32_t>(W::m_pGameTypeScript->CallEvent0(TablesLevelTypeEvent));
    }
    else
    {
        W::m_dwLevelMask = W::NoScriptLevelMask;
    }

    // Levels.
    const uint32_t localBit = TablesLocalBit();
    const std::string levelPattern = TablesPattern(TablesStrLevelPattern);
    for (const STablesFolder& folder : TablesFolders)
    {
        for (const CStr& name : TablesFind(std::string(folder.prefix) + levelPattern))
        {
            const std::string path = name.c_str();
            if (path.find('!') != std::string::npos)
                continue;
            const CGuid id = TablesFileId(name.c_str());
            CLevelDesc desc;
            if (!TablesOfferableLevel(id, desc))
                continue;
            if (rpg)
            {
                // Just the role-playing build filters by type at this point. The other build keeps
                // levels of any type and records the type in dwLevelType.
                if (!TablesTypeMatches(W::m_dwLevelMask, static_cast<uint32_t>(desc.m_dwFlags)))
                    continue;
                const size_t digit = TablesVariantDigit(path);
                // Of a numbered group, the file ending in "_0" alone becomes a row; the variant
                // pass below collects its siblings.
                if (digit != std::string::npos && path[digit] != '0')
                    continue;
            }
            W::SLevelRecord record;
            record.guid = id;
            const CWStr title = !desc.m_sLevelName.IsEmpty() ? CWStr(Translate(desc.m_sLevelName.c_str()))
                                                             : CStr(TablesBaseName(path.c_str()).c_str()).ToWStr();
            record.strName = TablesFormat(folder.sign, title);
            record.dwLevelType = static_cast<uint32_t>(desc.m_dwFlags);
            if (rpg)
            {
                // The level counts as its own first variant until the pass below finds a group, so
                // a level without a numbered name still has one.
                record.aVariants[0] = id;
                record.adwHaveMask[0] |= localBit;
                record.strInfo = desc.m_sText1;
                record.strLinkedLevel = TablesLinkedLevelName(folder.prefix, desc.m_sText2);
            }
            W::m_aLevels.push_back(record);
        }
    }
    if (rpg)
    {
        // Files differing only in the digit after a final underscore are variants of one level; each computer
        // plays one of them, drawn here.
        for (W::SLevelRecord& level : W::m_aLevels)
        {
            std::string path = W::FileNameOfId(level.guid).c_str();
            const size_t digit = TablesVariantDigit(path);
            if (digit == std::string::npos)
                continue;
            // Turns the path into a search for the group: "Lake_0.lvl" becomes "Lake_*.lvl".
            path[digit] = '*';
            int32_t count = 0;
            for (const CStr& name : TablesFind(path))
            {
                if (count == W::MaxLevelVariants)
                    break;
                const CGuid id = TablesFileId(name.c_str());
                CLevelDesc desc;
                // Siblings must pass the same tests as the row itself, since any of them may be
                // drawn as the level to play.
                if (!TablesOfferableLevel(id, desc) ||
                    !TablesTypeMatches(W::m_dwLevelMask, static_cast<uint32_t>(desc.m_dwFlags)))
                    continue;
                // The index advances for accepted files alone, so the variants lie without gaps
                // and r % count always lands on a filled entry.
                level.aVariants[static_cast<size_t>(count)] = id;
                level.adwHaveMask[static_cast<size_t>(count)] |= localBit;
                ++count;
            }
            // Without a usable variant the row keeps its own id, and the remainder below is never
            // taken with zero.
            if (count == 0)
                continue;
            const int32_t r = CrtRandom();
            DPNetTraceLog("__rand__ -> %d\n", r);
            // With r = 41 and three variants, 41 % 3 = 2 picks the third. Just the id changes;
            // title and text stay those of the "_0" file.
            level.guid = level.aVariants[static_cast<size_t>(r % count)];
        }
    }
    if (host)
    {
        // Must come before FillLevelList, because the row tables hold indexes into m_aLevels that
        // a later sort would make wrong.
        W::SortLevels();
        if (CIfComboBox* combo = TablesCombo(W::IdGameTypeBox))
        {
            if (combo->GetList() != nullptr)
            {
                combo->GetList()->ResetContent();
                for (const W::SGameTypeRecord& record : W::m_aGameTypes)
                    combo->GetList()->AddString(record.strName.c_str());
            }
        }
    }
    W::FillLevelList(-1);
    // With no level shown, settings.level keeps its initial value.
    if (!W::m_aRowLevel.empty())
        settings.level = W::m_aLevels[static_cast<size_t>(W::m_aRowLevel.front())].guid;
    settings.optionsPresent = 0x803F;
    settings.randomPositions = static_cast<uint8_t>(W::m_bRandomPositions != 0 ? 1 : 0);
    settings.dynamicConnect = static_cast<uint8_t>(W::m_bDynamicConnect != 0 ? 1 : 0);
    // The build leaves no row selected here; the default game type and level are named in the
    // settings the host sends below.
    W::m_nGameType = W::m_nLevel = -1;
    W::SyncSelectionIds();
    if (host)
    {
        const std::vector<uint8_t> bytes = wizardmsg::WriteSettings(settings);
        CDPNetBase::SendTo(bytes.data(), bytes.size(), 0);
    }
    return W::UpdateGameDescription();
}

// Little-endian reading of the level-list stream, stopping at its end or a bound.
class CTablesListReader
{
public:
    // Keeps the pointer and copies nothing, so the buffer must outlive the reader.
    CTablesListReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool AtEnd() const { return m_pos >= m_size; }
    bool Failed() const { return m_failed; }

    bool Word(uint32_t& value)
    {
        if (m_failed || m_size - m_pos < 4)
            return Fail();
        // The bytes 2C 01 00 00 give 0x012C, which is 300. Putting the value together byte by byte
        // keeps it independent of the machine's byte order.
        value = static_cast<uint32_t>(m_data[m_pos]) | static_cast<uint32_t>(m_data[m_pos + 1]) << 8 |
                static_cast<uint32_t>(m_data[m_pos + 2]) << 16 | static_cast<uint32_t>(m_data[m_pos + 3]) << 24;
        m_pos += 4;
        return true;
    }

    bool Guid(CGuid& guid)
    {
        if (m_failed || m_size - m_pos < 16)
            return Fail();
        guid = CGuid::FromBytes(m_data + m_pos);
        m_pos += 16;
        return true;
    }

    bool Wide(CWStr& text)
    {
        uint32_t count = 0;
        if (!Word(count))
            return false;
        // Checked before any memory is set aside, so a wild count cannot cause a huge allocation.
        if (count > CNetworkWizard::MaxListString)
        {
            DPNetTraceLog("Level list: a name of %u characters; the rest of the list is dropped\n", count);
            return Fail();
        }
        // Halving what remains, instead of doubling count, keeps the test free of overflow.
        if ((m_size - m_pos) / 2 < count)
            return Fail();
        std::u16string chars(count, u'\0');
        for (uint32_t i = 0; i < count; ++i)
            chars[i] = static_cast<char16_t>(m_data[m_pos + 2 * i] | m_data[m_pos + 2 * i + 1] << 8);
        m_pos += 2 * static_cast<size_t>(count);
        text = CWStr(chars.c_str(), static_cast<int32_t>(count));
        return true;
    }

    bool Narrow(CStr& text)
    {
        uint32_t count = 0;
        if (!Word(count))
            return false;
        if (count > CNetworkWizard::MaxListString)
        {
            DPNetTraceLog("Level list: a text of %u bytes; the rest of the list is dropped\n", count);
            return Fail();
        }
        if (m_size - m_pos < count)
            return Fail();
        // The text ends at its first zero byte if it holds one, but the position still moves by
        // the full count, so the next field is read from the right place.
        text = CStr(std::string(reinterpret_cast<const char*>(m_data + m_pos), count).c_str());
        m_pos += count;
        return true;
    }

private:
    bool Fail()
    {
        // The failure sticks: each later read returns false without moving, so a caller can read a
        // whole record and test once at the end.
        m_failed = true;
        return false;
    }

    const uint8_t* m_data;
    size_t m_size;
    // Never exceeds m_size, because a read checks the remaining bytes before advancing; this keeps
    // the subtraction m_size - m_pos from wrapping.
    size_t m_pos = 0;
    bool m_failed = false;
};

void TablesWriteWide(CStream& stream, const CWStr& text)
{
    // The count is in characters, not bytes, and no closing zero follows; CTablesListReader::Wide
    // reads the same layout.
    stream.WriteUInt(static_cast<uint32_t>(text.GetLength()));
    for (int32_t i = 0; i < text.GetLength(); ++i)
        stream.WriteUShort(static_cast<uint16_t>(text.c_str()[i]));
}

bool TablesStartsWith(const CWStr& text, const char16_t* prefix)
{
    const size_t n = std::char_traits<char16_t>::length(prefix);
    // The length is tested first, so the comparison does not run past a shorter text.
    return static_cast<size_t>(text.GetLength()) >= n &&
           std::char_traits<char16_t>::compare(text.c_str(), prefix, n) == 0;
}

// The sign of the folder this computer has the level's file in.
void TablesResign(CNetworkWizard::SLevelRecord& record)
{
    // The received name bears the sign of the host's folder, but the file may lie elsewhere here.
    // A file in neither named folder, or one this computer does not know, leaves the name as
    // received.
    const std::string name = CNetworkWizard::FileNameOfId(record.guid).c_str();
    const char16_t* keep = nullptr;
    const char16_t* drop = nullptr;
    if (name.rfind("Download\\", 0) == 0)
    {
        keep = TablesRedSign;
        drop = TablesGreenSign;
    }
    else if (name.rfind("Editor\\", 0) == 0)
    {
        keep = TablesGreenSign;
        drop = TablesRedSign;
    }
    if (keep == nullptr || TablesStartsWith(record.strName, keep))
        return;
    CWStr rest = record.strName;
    // Takes off the other sign first, so a name never shows two. A red "<0xFF0000FF>*<*> Lake"
    // found here under "Editor\" turns into "<0xFF00FF00>*<*> Lake".
    if (TablesStartsWith(rest, drop))
        rest = rest.MidFrom(static_cast<int32_t>(std::char_traits<char16_t>::length(drop)));
    CWStr signed_(keep);
    signed_ += rest;
    record.strName = signed_;
}

} // namespace

// Does not touch m_aLevels or the selected ids; a caller that needs those renewed must see to it
// separately.
void CNetworkWizard::ResetTables()
{
    m_aGameTypes.clear();
    m_aOfficialGameTypes.clear();
    m_nGameType = -1;
    m_nLevel = -1;
    m_dwLevelMask = 0;
    m_aRowLevel.clear();
    m_aLevelRow.clear();
    m_aOptions = {};
}

void CNetworkWizard::SyncSelectionIds()
{
    // An index outside the table, including -1, gives the null id, so no stale id outlives its
    // row.
    m_guidGameType = m_nGameType >= 0 && m_nGameType < static_cast<int32_t>(m_aGameTypes.size())
                         ? m_aGameTypes[static_cast<size_t>(m_nGameType)].guid
                         : CGuid();
    m_guidLevel = m_nLevel >= 0 && m_nLevel < static_cast<int32_t>(m_aLevels.size())
                      ? m_aLevels[static_cast<size_t>(m_nLevel)].guid
                      : CGuid();
}

int32_t CNetworkWizard::BuildTablesRTS()
{
    return TablesBuild(false);
}

int32_t CNetworkWizard::BuildTablesRPG()
{
    return TablesBuild(true);
}

int32_t CNetworkWizard::ReadOfficialGameTypes(int32_t stringId)
{
    // Clearing the low byte leads to the string at the start of the id's block of 256, for example
    // 6144 for 6152. That string serves as the format into which the name is put.
    CStr name;
    FormatPathF(name, GetResourceString(stringId & ~0xFF), "%s", GetResourceString(stringId));
    CGameSetupScreen::ReadOfficialGameTypes(m_aOfficialGameTypes, name.c_str());
    return 1;
}

void CNetworkWizard::SortGameTypes()
{
    TablesSelectionSort(m_aGameTypes, [](const SGameTypeRecord& a, const SGameTypeRecord& b)
                        { return TablesCompare(a.strPath.c_str(), b.strPath.c_str()) < 0; });
}

// The compared name includes the folder sign. As '<' comes before the letters, signed levels
// gather ahead of unsigned ones that begin with a letter.
void CNetworkWizard::SortLevels()
{
    TablesSelectionSort(m_aLevels, [](const SLevelRecord& a, const SLevelRecord& b)
                        { return TablesCompareNoCase(a.strName.c_str(), b.strName.c_str()) < 0; });
}

// Writes two indexes and then the records to the end, with no record count. The order of fields
// must match ReadLevelListBytes exactly; the have masks are not sent.
int32_t CNetworkWizard::WriteLevelList(CStream& stream)
{
    stream.WriteInt(m_nLevel);
    stream.WriteInt(m_nGameType);
    for (const SLevelRecord& level : m_aLevels)
    {
        level.guid.Save(stream);
        TablesWriteWide(stream, level.strName);
        stream.WriteUInt(level.dwLevelType);
        TablesWriteWide(stream, level.strLinkedLevel);
        stream.WriteUInt(static_cast<uint32_t>(level.strInfo.GetLength()));
        stream.write(level.strInfo.c_str(), level.strInfo.GetLength());
        for (const CGuid& variant : level.aVariants)
            variant.Save(stream);
    }
    return stream.IsGood() ? 1 : 0;
}

int32_t CNetworkWizard::ReadLevelList(const std::vector<uint8_t>& inflated)
{
    if (inflated.size() >= wizardmsg::MaxInflatedBody)
        DPNetTraceLog("Level list: the body inflates beyond %u bytes; only its start is read\n",
                      static_cast<uint32_t>(wizardmsg::MaxInflatedBody));
    return ReadLevelListBytes(inflated.data(), inflated.size());
}

int32_t CNetworkWizard::ReadLevelListBytes(const uint8_t* data, size_t size)
{
    CTablesListReader reader(data, size);
    // Preset to -1, because a failed Word leaves its argument alone; a list too short for its
    // header then selects nothing.
    uint32_t level = static_cast<uint32_t>(-1);
    uint32_t gameType = static_cast<uint32_t>(-1);
    reader.Word(level);
    reader.Word(gameType);
    // The game-type index is the host's row, and the host orders its table by path while a client keeps its own
    // order: the client's selection stays the one it found by file id.
    m_nLevel = static_cast<int32_t>(level);
    m_aLevels.clear();
    while (!reader.Failed() && !reader.AtEnd())
    {
        if (m_aLevels.size() >= MaxListRecords)
        {
            DPNetTraceLog("Level list: more than %u levels; the rest is dropped\n", MaxListRecords);
            // Leaves unread bytes behind, so the result is 0 even though the rows read so far are
            // kept.
            break;
        }
        SLevelRecord record;
        reader.Guid(record.guid);
        reader.Wide(record.strName);
        reader.Word(record.dwLevelType);
        reader.Wide(record.strLinkedLevel);
        reader.Narrow(record.strInfo);
        for (CGuid& variant : record.aVariants)
            reader.Guid(variant);
        // One test covers the whole record, as the reader's failure sticks. A record cut off
        // halfway is dropped, while those before it stay.
        if (reader.Failed())
            break;
        TablesResign(record);
        m_aLevels.push_back(record);
    }
    // The host's indexes are only good for rows this computer has.
    if (m_nLevel < -1 || m_nLevel >= static_cast<int32_t>(m_aLevels.size()))
        m_nLevel = -1;
    SyncSelectionIds();
    // 1 only when the input was used up exactly at a record's end.
    return reader.AtEnd() && !reader.Failed() ? 1 : 0;
}

int32_t CNetworkWizard::ApplySessionSetup(const uint8_t* message)
{
    const std::optional<wizardmsg::SSessionSetup> setup =
        wizardmsg::ReadSessionSetup(message, wizardmsg::SessionSetupSize);
    // An unreadable message changes nothing, yet the result is still 1.
    if (!setup)
        return 1;
    m_nGameType = TablesFindOrAwait(m_aGameTypes, setup->gameType);
    m_bRandomPositions = setup->randomPositions;
    m_bDynamicConnect = setup->dynamicConnect;
    // Destroyed even if the same game type is chosen again, so the options below always meet a
    // freshly loaded script.
    if (m_pGameTypeScript != nullptr)
        CScriptInstance::Destroy(m_pGameTypeScript);
    m_pGameTypeScript = nullptr;
    // A row still waiting for its file has no script to load. The pointer then stays null and the
    // option calls below are skipped.
    if (m_aGameTypes[static_cast<size_t>(m_nGameType)].bMissing == 0)
        LoadGameTypeScript(setup->gameType);

    m_nLevel = TablesFindOrAwait(m_aLevels, setup->level);
    for (size_t k = 0; k < 3; ++k)
    {
        // Stored even when no script is loaded, so the host's choices are not lost. Option k goes
        // to command 4 + k, so option 2 calls command 6.
        m_aOptions[k] = setup->options[k];
        // 0xFF: the host's script has no option list for the command.
        if (m_pGameTypeScript != nullptr && setup->options[k] != 0xFF)
            m_pGameTypeScript->CallCommand1(TablesFirstOptionCommand + static_cast<int32_t>(k), m_aOptions[k]);
    }
    // Comes after both lookups, since either may have added the row its index points to.
    SyncSelectionIds();
    return 1;
}
