/*
 * Runs the set-up screen of a skirmish or a single role-playing game, from filling its lists to
 * handing a finished CGameSetupInfo to the game. Dialog events arrive through GameSetupScreenProc
 * and OnEvent; Init builds the lists, and the selection methods then keep the controls in step
 * with m_slotTypes, m_slotChoices and m_level. The script instance of the chosen game type answers
 * which levels and computer players are allowed, so it is made before the level list is filled. A
 * start takes two steps: StartGame fills m_setup and the dialog ends, then OnClosed starts the
 * game from it and takes the scripts back if that fails. The map preview and start signs also
 * serve the network set-up dialog, with the level taken from the session.
 */
#include "ui/GameSetupScreen.h"

#include "app/state/CGame.h"
#include "core/CCycleCounter.h"
#include "core/CRefCountedPtr.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CSettingsKey.h"
#include "core/CStream.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/EngineMessageBox.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/Network2/services/DPNetTraceLog2.h"
#include "core/Network2/services/NetSession.h"
#include "core/ResourcePath.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/units/CRPGUnit.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"
#include "ui/CTextWindow.h"
#include "ui/DialogDressing.h"
#include "ui/InterfaceControl.h"
#include "ui/MenuScreens.h"
#include "ui/MinimapPicture.h"
#include "ui/profiles/CPlayerProfile.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

constexpr int32_t Slots = 8;
constexpr int32_t Options = 3;
constexpr int32_t ScriptsFolder = 6144;
constexpr int32_t AIPlayersPattern = 6150;
constexpr int32_t SingleGameTypePattern = 6148;
constexpr uint32_t GameTypeWord = 10;
// Stands in m_levelMask while BuildLists is still at work. SelectGameType tests for it to keep the
// instance BuildLists has just made and to return before it refills lists that BuildLists fills
// itself; the first FillLevelList replaces it with the script's real mask.
constexpr uint32_t UnscannedMask = 0xC5A1D4B7u;
constexpr int32_t SetUpCommand = 2;
// The option commands are numbers 4, 5 and 6, as many as there are option rows on the screen.
constexpr int32_t FirstOptionCommand = 4;
constexpr int32_t LevelTypeEvent = 11;
constexpr int32_t ComputerPlayersEvent = 12;
constexpr int32_t RandomLimit = 32768;
constexpr int32_t RandomValues = 100;
// Half the side of the square around the pointer that keeps a hint open, in horizontal dialog units.
constexpr float HintReach = 25.0f;
// Race bits of a level player entry's flag word.
constexpr int32_t RaceShift = 4;
constexpr int32_t RaceMask = 0xF;

// Indexed by the scan pass of FillLevelList, as LinePrefixes is, so both arrays need the same
// order and length. The prefix is put before "Levels\\", which makes pass 1 search
// "Editor\\Levels\\*.mis".
const char* const LevelPrefixes[] = {"", "Editor\\", "Download\\"};
// The prefix also begins the sort key, so it groups the list. '<' sorts below the letters, and in
// lower case "<0xff0000ff>" sorts below "<0xff00ff00>": the Download lines come first, then the
// Editor lines, then plain titles that begin with a letter. Changing a colour can therefore change
// the order of the list.
const char16_t* const LinePrefixes[] = {u"", u"<0xFF00FF00>*<*> ", u"<0xFF0000FF>*<*> "};
const char16_t GreyTag[] = u"<0xFF808080>";

GameSetupHooks& Hooks()
{
    static GameSetupHooks hooks;
    return hooks;
}

// Null stands for a missing dialog as well as a missing control. The helpers below pass that on as
// a no-op, a zero count or a selection of -1, so their callers need no test of their own.
CIfControl* Control(CIfDialog* dialog, int32_t id)
{
    return dialog != nullptr ? dialog->GetControl(id) : nullptr;
}

CIfComboBox* Combo(CIfDialog* dialog, int32_t id)
{
    // The cast also gives null when the id belongs to a control of another class.
    return dynamic_cast<CIfComboBox*>(Control(dialog, id));
}

CIfListBox* LevelListBox(CIfDialog* dialog)
{
    return dynamic_cast<CIfListBox*>(Control(dialog, SetupControl::LevelList));
}

CIfButton* Button(CIfDialog* dialog, int32_t id)
{
    return dynamic_cast<CIfButton*>(Control(dialog, id));
}

// A missing control counts as not shown, which lets the code that saves and restores settings skip
// rows a dialog does not have.
bool IsShown(const CIfControl* control)
{
    return control != nullptr && (control->GetFlags() & CIfControl::HiddenFlag) == 0;
}

bool IsEnabled(const CIfControl* control)
{
    return control != nullptr && (control->GetFlags() & CIfControl::DisabledFlag) == 0;
}

void ShowControl(CIfDialog* dialog, int32_t id, bool show)
{
    if (CIfControl* control = Control(dialog, id))
        control->Show(show ? 1 : 0);
}

void EnableControl(CIfDialog* dialog, int32_t id, bool enable)
{
    if (CIfControl* control = Control(dialog, id))
        control->Enable(enable ? 1 : 0);
}

void SetControlText(CIfDialog* dialog, int32_t id, const CWStr& text)
{
    if (CIfControl* control = Control(dialog, id))
        control->SetText(text);
}

int32_t ComboCount(const CIfComboBox* combo)
{
    return combo != nullptr && combo->GetList() != nullptr ? combo->GetList()->GetCount() : 0;
}

void ComboReset(CIfComboBox* combo)
{
    if (combo == nullptr)
        return;
    if (combo->GetList() != nullptr)
        combo->GetList()->ResetContent();
    // The text field is emptied apart from the list, so the last selection's text does not stay
    // visible over an empty list.
    combo->SetText(CWStr());
}

void ComboAdd(CIfComboBox* combo, const CWStr& text)
{
    if (combo != nullptr && combo->GetList() != nullptr)
        combo->GetList()->AddString(text.c_str());
}

int32_t ComboSelection(CIfDialog* dialog, int32_t id)
{
    const CIfComboBox* combo = Combo(dialog, id);
    return combo != nullptr ? combo->GetCurSel() : -1;
}

void ComboSelect(CIfDialog* dialog, int32_t id, int32_t index)
{
    if (CIfComboBox* combo = Combo(dialog, id))
        combo->SelectItem(index);
}

bool IsChecked(CIfDialog* dialog, int32_t id)
{
    const CIfButton* button = Button(dialog, id);
    return button != nullptr && button->GetCheck() != 0;
}

void SetChecked(CIfDialog* dialog, int32_t id, bool checked)
{
    if (CIfButton* button = Button(dialog, id))
        button->SetCheck(checked ? 1 : 0);
}

void RemoveControl(CIfDialog* dialog, int32_t id)
{
    if (CIfControl* control = Control(dialog, id))
        dialog->RemoveControl(control);
}

// Looks the key up only when it is not empty and a translation exists; otherwise the fallback is
// shown as it is. Level and script titles use this, because their names may be either a
// translation key or plain text.
CWStr TranslatedOr(const char* key, const CStr& fallback)
{
    if (key != nullptr && *key != '\0' && HasTranslation(key) != 0)
    {
        CWStr text;
        TranslateToStr(text, key);
        return text;
    }
    return fallback.ToWStr();
}

CWStr TranslateKey(const char* key)
{
    CWStr text;
    TranslateToStr(text, key);
    return text;
}

std::string Lower(std::string text)
{
    // std::tolower takes an int that must be in the range of unsigned char, so the cast is needed
    // for characters above 127, which may be negative as plain char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EqualNoCase(const char* a, const char* b)
{
    return Lower(a != nullptr ? a : "") == Lower(b != nullptr ? b : "");
}

// The name after the last backslash.
std::string FileOf(const char* path)
{
    const std::string text = path != nullptr ? path : "";
    const size_t slash = text.rfind('\\');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// The file name cut before its first '.'.
CStr TitleOfFile(const char* path)
{
    std::string file = FileOf(path);
    // Cutting at the first dot differs from BaseOfFile: "Levels\\a.b.mis" gives "a" here and "a.b"
    // there. This one is for titles on the screen, the other for comparing names.
    const size_t dot = file.find('.');
    if (dot != std::string::npos)
        file.resize(dot);
    return CStr(file.c_str());
}

// The file name cut at its last '.'.
std::string BaseOfFile(const char* path)
{
    std::string file = FileOf(path);
    const size_t dot = file.rfind('.');
    if (dot != std::string::npos)
        file.resize(dot);
    return file;
}

CGuid FileGuid(const char* name)
{
    // The bytes may be null for a name without an id. The copy then stays zero, so the caller gets
    // a CGuid of sixteen zero bytes and no error.
    const uint8_t* bytes = GetFileGuidBytes(name);
    std::array<uint8_t, 16> copy = {};
    if (bytes != nullptr)
        std::memcpy(copy.data(), bytes, copy.size());
    return CGuid::FromBytes(copy.data());
}

CStr NameOf(const CGuid& id)
{
    CStr name;
    // An unset id gives an empty name without a lookup, and callers test for that empty name.
    if (id.IsSet())
        CSWDFileSystem::Instance().GetNameByGuid(name, id);
    return name;
}

std::array<uint8_t, 16> KeyOf(const CGuid& id)
{
    return id.ToBytes();
}

// A file search of the virtual file system in found order.
std::vector<CStr> FindFiles(const char* pattern)
{
    std::vector<CStr> names;
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    CStr name;
    int handle = files.FindFirst(pattern, name);
    if (handle < 0)
        return names;
    do
        names.push_back(name);
    while (files.FindNext(handle, name) == 0);
    // Only a handle that was really opened reaches this line; the early return above leaves with
    // an empty list when nothing matched.
    files.FindClose(handle);
    return names;
}

// Inserts at the position that keeps the names ordered without regard to case, an equal name after the others.
size_t SortedPosition(const std::vector<std::string>& names, const std::string& name)
{
    // Callers insert at the returned index into two or three parallel lists at once, which keeps
    // them aligned. For {"Alpha", "Delta"} and "beta" the loop passes "alpha", stops at "delta"
    // and returns 1.
    const std::string key = Lower(name);
    size_t at = 0;
    while (at < names.size() && Lower(names[at]) <= key)
        ++at;
    return at;
}

bool IsPresent(const SLevelPlayer& player)
{
    return (player.dwFlags & CLevelInfo::PlayerStartSet) != 0;
}

int32_t EntryRace(const SLevelPlayer& player)
{
    // The race sits in bits 4 to 7 of the flag word: flags of 0x35 give (0x35 >> 4) & 0xF = 3. The
    // mask cuts off the higher bits, so the result stays within 0 to 15.
    return (player.dwFlags >> RaceShift) & RaceMask;
}

// Lets the free functions ResolveRaceChoice and ShuffleSetupSlots draw from the screen's own
// generator through a plain function pointer. The context has to be the CGameSetupScreen itself,
// since it is cast back without a check.
uint32_t DrawFromScreen(void* context)
{
    return static_cast<CGameSetupScreen*>(context)->Rand();
}

// A hook that is set replaces the real start completely. Its result is read in the same way: 0
// means the start failed, and OnClosed then destroys the scripts.
int32_t StartWithGame(const CGameSetupInfo& setup)
{
    return Hooks().startGame != nullptr ? Hooks().startGame(setup) : CGame::StartGame(setup);
}

int32_t StartWithRPGGame(const CGameSetupInfo& setup)
{
    return Hooks().startRPGGame != nullptr ? Hooks().startRPGGame(setup) : CGame::StartRPGGame(setup);
}

// A race's number is its index in the table, so an empty entry is skipped without renumbering
// those after it. With records at 0 and 2, nothing at 1 and only record 2 having bit 0 of value 1
// set, records becomes 2 and playable becomes {2}.
SSetupRaces ReadRaces()
{
    SSetupRaces races;
    const auto& table = CParamDatabase::Instance().GetRaceTable();
    for (int32_t race = 0; race < table.GetSize(); ++race)
    {
        const CParRecord* record = table[race];
        if (record == nullptr)
            continue;
        ++races.records;
        if ((record->GetInt(1) & 1) != 0)
            races.playable.push_back(race);
    }
    return races;
}

// The order of the texts is a contract with ResolveRaceChoice and ListSize: first the random entry
// if there is a choice, then each playable race, then one "not this race" entry for each. Three
// playable races give 1 + 3 + 3 = 7 texts. A change here has to be made in all three places.
std::vector<CWStr> RaceListTexts(const SSetupRaces& races)
{
    std::vector<CWStr> texts;
    const size_t p = races.playable.size();
    if (p > 1)
        texts.push_back(TranslateKey("translateChooseRaceRandom"));
    for (const int32_t race : races.playable)
        texts.push_back(GetRaceText(race));
    // With two races, excluding one is the same as choosing the other, so these entries begin at
    // three.
    if (p > 2)
    {
        for (const int32_t race : races.playable)
        {
            CWStr text = TranslateKey("translateChooseRaceNo");
            const CParRecord* record = CParamDatabase::Instance().GetRaceRecord(race);
            if (record != nullptr)
                text += CStr(record->GetText(0)).ToWStr();
            texts.push_back(text);
        }
    }
    return texts;
}

// The experience of a hero's next level, from the level records of its unit type (the last one's at the top).
int32_t NextExperienceThreshold(const CRPGCharacterData& hero)
{
    return RPGTypeNextLevelExperience(GetParamRecord(hero.m_typeId), hero.m_nLevel);
}

// Answers null for any index outside the store, including the -1 of an empty selection, so a stale
// choice cannot reach the store.
const CRPGCharacterData* Character(int32_t index)
{
    const int32_t count = InterfaceService().GetRPGCharacterCount();
    return index >= 0 && index < count ? InterfaceService().GetRPGCharacter(index) : nullptr;
}

// Writes the lowest byte first whatever the machine's byte order is, so 0x01020304 becomes 04 03
// 02 01. The caller has to leave four bytes of room at the offset.
void PutInt(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    const auto word = static_cast<uint32_t>(value);
    for (size_t k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<uint8_t>(word >> (8 * k));
}

int32_t GetInt(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k)
        word |= static_cast<uint32_t>(bytes[at + k]) << (8 * k);
    return static_cast<int32_t>(word);
}

// Cuts the name to NameSize - 1 bytes and writes no terminator of its own. The end of the name
// comes from the zeros the buffer was filled with, so it must not be written into a used buffer.
void PutName(std::vector<uint8_t>& bytes, size_t at, const CStr& name)
{
    const size_t length = std::min<size_t>(std::strlen(name.c_str()), SGameSetupSettings::NameSize - 1);
    std::memcpy(bytes.data() + at, name.c_str(), length);
}

// Stops at the first zero byte or after NameSize - 1 characters, so a field without a terminator
// does not run on into the next one.
CStr GetName(const std::vector<uint8_t>& bytes, size_t at)
{
    std::string text;
    for (size_t k = 0; k < SGameSetupSettings::NameSize - 1 && bytes[at + k] != 0; ++k)
        text += static_cast<char>(bytes[at + k]);
    return CStr(text.c_str());
}

} // namespace

// The record is a fixed layout: two name fields of NameSize bytes, then the options, the slot
// types, the choices and the random positions flag as four-byte integers. Read walks the same
// order, so a field that is added or moved has to change in both, and Size with it.
std::vector<uint8_t> SGameSetupSettings::Write() const
{
    std::vector<uint8_t> bytes(Size, 0);
    PutName(bytes, 0, level);
    PutName(bytes, NameSize, gameType);
    size_t at = 2 * NameSize;
    // The expression moves the offset on by four and passes the old value: with the offset at 100
    // the value goes to bytes 100 to 103 and the offset becomes 104.
    for (const int32_t value : options)
        PutInt(bytes, (at += 4) - 4, value);
    for (const int32_t value : slotTypes)
        PutInt(bytes, (at += 4) - 4, value);
    for (const int32_t value : choices)
        PutInt(bytes, (at += 4) - 4, value);
    PutInt(bytes, at, randomPositions);
    return bytes;
}

// A record of any other length is refused before anything is written to the output. The values
// themselves are not checked here; RestoreSettings compares each one with the list it belongs to
// before using it.
bool SGameSetupSettings::Read(const std::vector<uint8_t>& bytes, SGameSetupSettings& out)
{
    if (bytes.size() != static_cast<size_t>(Size))
        return false;
    out.level = GetName(bytes, 0);
    out.gameType = GetName(bytes, NameSize);
    size_t at = 2 * NameSize;
    for (int32_t& value : out.options)
        value = GetInt(bytes, (at += 4) - 4);
    for (int32_t& value : out.slotTypes)
        value = GetInt(bytes, (at += 4) - 4);
    for (int32_t& value : out.choices)
        value = GetInt(bytes, (at += 4) - 4);
    out.randomPositions = GetInt(bytes, at);
    return true;
}

// Has to match RaceListTexts: no playable race gives 0 entries, one gives 1, two give 1 + 2 = 3
// and three give 1 + 3 + 3 = 7.
int32_t SSetupRaces::ListSize() const
{
    const auto p = static_cast<int32_t>(playable.size());
    return (p > 1 ? 1 : 0) + p + (p > 2 ? p : 0);
}

// Turns an entry of the race list into a real race, drawing a number where the entry leaves it
// open. The result holds the race's number and the list entry that stands for it. With playable
// races {0, 2, 5} and a first race entry of 1, selection 2 gives position 1, so race 2 and entry
// 2; selection 5 means "not the race at position 1" and gives race 0 or 5.
SResolvedRace ResolveRaceChoice(const SSetupRaces& races, int32_t selection, uint32_t (*draw)(void* context),
                                void* context)
{
    SResolvedRace out;
    const auto p = static_cast<int32_t>(races.playable.size());
    // Without playable races the default result goes back, and the modulo by p below is never
    // reached with zero.
    if (p == 0)
        return out;
    const int32_t r0 = races.FirstRaceEntry();
    const int32_t c = selection;
    int32_t position = 0;
    if (c < 0)
    {
        // No selection: race 0 (shown as the entry of race 0 when it is playable, else the first entry).
        out.race = 0;
        const auto found = std::find(races.playable.begin(), races.playable.end(), 0);
        out.shown = found != races.playable.end() ? r0 + static_cast<int32_t>(found - races.playable.begin()) : 0;
        return out;
    }
    if (p > 1 && c == 0)
        position = static_cast<int32_t>(draw(context) % static_cast<uint32_t>(p));
    else if (c - r0 < p)
        position = c - r0;
    else
    {
        // "Not race x": any playable race but the x-th.
        const int32_t x = c - r0 - p;
        if (p <= 1)
            position = 0;
        else
        {
            // Draws from one position fewer than there are and steps over the excluded one, so no
            // second draw is needed. With p = 3 and x = 1, a draw of 0 stays 0 and a draw of 1
            // becomes 2.
            const auto k = static_cast<int32_t>(draw(context) % static_cast<uint32_t>(p - 1));
            position = k < x ? k : k + 1;
        }
    }
    // Keeps the index into playable valid even for a selection that lies before the first race
    // entry.
    position = std::clamp(position, 0, p - 1);
    out.race = races.playable[static_cast<size_t>(position)];
    out.shown = r0 + position;
    return out;
}

// Mixes the open slots by exchanging pairs. The open slots are those before the first -1, and half
// as many exchanges are made as there are open slots: five open slots give two. Types and choices
// move together, so a player keeps the race or hero chosen for it.
void ShuffleSetupSlots(std::array<int32_t, 8>& types, std::array<int32_t, 8>& choices, uint32_t (*draw)(void* context),
                       void* context)
{
    int32_t j = 0;
    while (j < Slots && types[static_cast<size_t>(j)] != -1)
        ++j;
    for (int32_t n = 0; n < j / 2; ++n)
    {
        const auto a = static_cast<size_t>(draw(context) % static_cast<uint32_t>(j));
        size_t b = a;
        // Repeats until the two slots differ. This ends only because there are at least two open
        // slots here: with one, j / 2 is 0 and the outer loop does not run. The draw function must
        // also be able to give different remainders.
        while (b == a)
            b = static_cast<size_t>(draw(context) % static_cast<uint32_t>(j));
        std::swap(types[a], types[b]);
        std::swap(choices[a], choices[b]);
    }
}

void SetGameSetupHooks(const GameSetupHooks& hooks)
{
    Hooks() = hooks;
}

CGameSetupScreen::CGameSetupScreen() = default;

CGameSetupScreen::~CGameSetupScreen()
{
    CloseInfoWindows();
    ReleaseHeld();
    DestroyInstance();
    // Leaves alone an instance that m_setup.gameTypeScript also points to, but clears m_instance
    // in either case. The test that follows then destroys the shared instance exactly once, so
    // these two steps must stay in this order.
    if (m_setup.gameTypeScript != nullptr && m_setup.gameTypeScript != m_instance)
        CScriptInstance::Destroy(m_setup.gameTypeScript);
    for (CScriptInstance*& script : m_setup.slotScripts)
    {
        CScriptInstance::Destroy(script);
        script = nullptr;
    }
}

// A linear congruential generator on 32-bit unsigned arithmetic, whose overflow simply wraps. The
// low 16 bits are dropped and the result lies in 0 to 32767: a state of 1 becomes 1103527590 and
// returns 16838. The same seed gives the same draws, so a seed hook makes a start repeatable.
uint32_t CGameSetupScreen::Rand()
{
    m_random = m_random * 1103515245u + 12345u;
    return (m_random >> 16) % RandomLimit;
}

// Without an instance each event answers 0. The level list then accepts only levels with no type
// bits, and computer players are not allowed.
int32_t CGameSetupScreen::GameTypeEvent(int32_t event) const
{
    return m_instance != nullptr ? m_instance->CallEvent0(event) : 0;
}

bool CGameSetupScreen::RandomPositionsChecked(CIfDialog* dialog) const
{
    return IsChecked(dialog, SetupControl::RandomPositions);
}

// Says whether the race lists are of use: callers only test the result against 0. They are hidden
// with fewer than two races, which includes role-playing games, where BuildLists sets the count to
// 1. They are also hidden when places are random and the script answers 0 to event 9, because
// FillSlots then takes the races from the level.
int32_t CGameSetupScreen::RaceMode(CIfDialog* dialog) const
{
    if (m_raceCount < 2)
        return 0;
    if (RandomPositionsChecked(dialog) && m_instance != nullptr && GameTypeEvent(9) == 0)
        return 0;
    return 5;
}

// A slot's type is -1 for closed, 0 for nobody, 1 for the human player, and from 2 on a computer
// player, whose index in m_aiPlayers is the type less 2. This finds the human's slot, or -1 before
// a level has set one.
int32_t CGameSetupScreen::FirstPlayerSlot() const
{
    for (int32_t slot = 0; slot < Slots; ++slot)
    {
        if (m_slotTypes[static_cast<size_t>(slot)] == 1)
            return slot;
    }
    return -1;
}

// The selection is checked against m_listed and not against the list box, since callers use the
// result as an index into m_listed and its parallel lists.
int32_t CGameSetupScreen::SelectedLine(CIfDialog* dialog) const
{
    const CIfListBox* list = LevelListBox(dialog);
    const int32_t line = list != nullptr ? list->GetCurSel() : -1;
    return line >= 0 && line < static_cast<int32_t>(m_listed.size()) ? line : -1;
}

// After StartGame the instance belongs to m_setup as well, and from then on only the pointer is
// dropped here. OnClosed or the destructor decides what becomes of the object.
void CGameSetupScreen::DestroyInstance()
{
    if (m_instance != nullptr && m_instance != m_setup.gameTypeScript)
        CScriptInstance::Destroy(m_instance);
    m_instance = nullptr;
}

// A successful start reaches this twice, from StartGame and again from OnClosed. Clearing both
// pointers keeps either reference from being given back a second time.
void CGameSetupScreen::ReleaseHeld()
{
    CCompiledScript::Release(m_script);
    m_script = nullptr;
    ReleaseTexture(m_signs);
    m_signs = nullptr;
}

void CGameSetupScreen::CloseInfoWindows()
{
    for (CTextWindow*& window : m_infoWindows)
    {
        if (window != nullptr)
        {
            window->Close();
            window->Release();
            window = nullptr;
        }
    }
    CloseHintWindow();
}

// Level descriptions are read once and kept by id, because the level list is rebuilt often, in
// role-playing games at each change of hero. A failed read is not remembered, so it is tried again
// next time, and the output stays as it was. BuildLists and OnClosed empty the cache.
bool CGameSetupScreen::DescribeLevel(const CGuid& id, CLevelDesc& out)
{
    const Key key = KeyOf(id);
    const auto found = m_cache.find(key);
    if (found != m_cache.end())
    {
        out = found->second;
        return true;
    }
    CLevelDesc desc;
    if (ReadLevelInfo(id, desc, 0) == 0)
        return false;
    m_cache.emplace(key, desc);
    out = desc;
    return true;
}

// The result tells the caller whether to go on with its own handling of the event: 0 stops it, 1
// lets it continue. Start and the hero button return 0 because the screen has dealt with them
// itself.
int32_t CGameSetupScreen::OnEvent(CIfDialog* dialog, int32_t code, int32_t id, int32_t param)
{
    switch (code)
    {
        case IfEventActivated:
            if (id == SetupControl::Start)
            {
                // The settings are read from the controls, so they have to be saved before the
                // dialog ends. EndDialog then leads to OnClosed, which is where the game really
                // starts.
                if (StartGame(dialog) == 1)
                {
                    SaveSettings(dialog);
                    dialog->EndDialog(-1);
                }
                return 0;
            }
            // The Back command can carry the number of a menu page in its second byte, as Init
            // sends it, so only the low byte is compared. The result 1 leaves the change of screen
            // to the menus.
            if ((id & 0xFF) == SetupControl::Back)
            {
                ReleaseHeld();
                DestroyInstance();
                return 1;
            }
            if (id == SetupControl::RandomPositions)
            {
                UpdateRaceVisibility(dialog);
                return 1;
            }
            if (id == SetupControl::CreateHero)
            {
                OpenCharacterDialog(dialog, 0);
                return 0;
            }
            return 1;
        case IfEventInit:
            Init(dialog, param);
            return 1;
        case IfEventClosed:
            OnClosed(dialog);
            if (m_startFailed)
            {
                // The dialog ended for a start that did not happen: its result leads nowhere, so the screen comes
                // back itself and the menus' own handling stops here.
                m_startFailed = false;
                ShowAfterFailedStart();
                return 0;
            }
            return 1;
        case IfComboChanged:
        {
            const int32_t selection = ComboSelection(dialog, id);
            if (id >= SetupControl::FirstSlotType && id < SetupControl::FirstSlotType + Slots)
                SetSlotType(dialog, id - SetupControl::FirstSlotType, selection);
            else if (id >= SetupControl::FirstOption && id < SetupControl::FirstOption + Options)
                SetOption(dialog, id - SetupControl::FirstOption, selection);
            else if (id >= SetupControl::FirstSlotChoice && id < SetupControl::FirstSlotChoice + Slots)
            {
                const int32_t slot = id - SetupControl::FirstSlotChoice;
                m_slotChoices[static_cast<size_t>(slot)] = selection;
                if (m_rpg != 0)
                {
                    // Which role-playing levels are open depends on what the chosen hero has
                    // finished, so a new hero means a new level list.
                    FillLevelList(dialog, 0);
                    ShowCharacterInfo(dialog, slot);
                }
            }
            else if (id == SetupControl::GameType)
                SelectGameType(dialog, selection);
            return 1;
        }
        case SetupControl::EventListSelection:
            if (id == SetupControl::LevelList)
                SelectLevel(dialog, param, 1);
            return 1;
        case IfEventTimer:
            // Set by Init and used up by the first timer event. A role-playing set-up without any
            // hero opens the hero dialog from here, once Init is over, and not in the middle of
            // building the screen.
            if (m_refreshPending != 0)
            {
                m_refreshPending = 0;
                if (m_rpg != 0 && InterfaceService().GetRPGCharacterCount() == 0)
                {
                    OpenCharacterDialog(dialog, 1);
                    return 1;
                }
            }
            if (m_hintWindow != nullptr)
            {
                const SIfRect& area = m_hintWindow->GetHoverArea();
                const int32_t x = GetMouseX();
                const int32_t y = GetMouseY();
                // The area is half open: a pointer exactly on the right or bottom edge is already
                // outside. A hint that something else has closed is released here as well.
                if (m_hintWindow->IsOpen() == 0 || x < area.left || x >= area.right || y < area.top ||
                    y >= area.bottom)
                    CloseHintWindow();
            }
            return 1;
        case SetupControl::EventHeroSelectionClosed:
            // Bit 0 of the parameter asks for the hero lists to be filled again, and any of the
            // three low bits asks for hero number id to be selected. Filling comes first, because
            // the id is then checked against the new count. With a parameter of 0 only the info
            // windows are shown again.
            if ((param & 1) != 0)
                FillHeroLists(dialog);
            if ((param & 7) != 0 && m_slotTypes[0] == 1 && id >= 0 &&
                id < ComboCount(Combo(dialog, SetupControl::FirstSlotChoice)))
            {
                ComboSelect(dialog, SetupControl::FirstSlotChoice, id);
                // The change message is sent by hand so that the same steps run as for a user's
                // choice: it stores the hero in m_slotChoices and rebuilds the level list.
                dialog->SendMessage(IfComboChanged, SetupControl::FirstSlotChoice, id);
            }
            ShowAllCharacterInfo(dialog);
            return 1;
        default:
            return 1;
    }
}

// Prepares the screen in a fixed order: lists, first level with its default slots, saved settings,
// then the layout. The defaults come before the settings, so whatever the settings do not fit
// keeps a usable value. Returns false after sending the Back command when there is nothing to
// play.
bool CGameSetupScreen::Init(CIfDialog* dialog, int32_t rpg)
{
    m_setup = CGameSetupInfo();
    m_rpg = rpg != 0 ? 1 : 0;
    m_refreshPending = 1;
    m_random = Hooks().seed != nullptr ? Hooks().seed() : ReadTickCount();
    // What the level's slots do not open stays hidden.
    for (int32_t k = 0; k < Slots; ++k)
    {
        ShowControl(dialog, SetupControl::FirstSlotType + k, false);
        ShowControl(dialog, SetupControl::FirstSlotChoice + k, false);
    }
    for (int32_t k = 0; k < Options; ++k)
    {
        ShowControl(dialog, SetupControl::FirstOption + k, false);
        ShowControl(dialog, SetupControl::FirstOptionLabel + k, false);
    }
    ShowControl(dialog, SetupControl::MapFrame, false);
    ShowControl(dialog, SetupControl::ChoiceHeading, false);
    if (BuildLists(dialog) == 0)
    {
        // The page is the second byte of the pending menu screen: 0x0203 gives page 2. It is put
        // back into the command so that Back returns to the page the screen was opened from.
        const auto page = static_cast<int32_t>((GetInterfaceState().pendingMenuScreen >> 8) & 0xFF);
        dialog->SendMessage(IfEventActivated, (page << 8) | SetupControl::Back, 0);
        return false;
    }
    if (CIfListBox* list = LevelListBox(dialog); list != nullptr && list->GetCount() > 0)
    {
        list->SetCurSel(0);
        SelectLevel(dialog, 0, 0);
        if (m_rpg != 0)
        {
            const int32_t slot = FirstPlayerSlot();
            if (slot >= 0)
            {
                FillLevelList(dialog, 0);
                ShowCharacterInfo(dialog, slot);
            }
        }
        RestoreSettings(dialog);
    }
    if (m_rpg != 0)
        LayoutRPG(dialog);
    else
        LayoutRTS(dialog);
    return true;
}

// Fills all lists that do not depend on the level. Returns 0 when there are no levels, no computer
// player files or no usable game types, and Init then leaves the screen. The index of m_slotTexts
// is the slot type itself, so nobody and the player's name have to be entries 0 and 1, with the
// computer players after them.
int32_t CGameSetupScreen::BuildLists(CIfDialog* dialog)
{
    if (FindFiles("Levels\\*.mis").empty())
        return 0;
    m_slotTexts.clear();
    m_slotTexts.push_back(TranslateKey("translateInterfacePlayerNone"));
    m_slotTexts.push_back(CPlayerProfile::GetCurrentName());

    // Computer players, ordered by file name.
    const CStr scripts = GetResourceFolder(ScriptsFolder);
    char pattern[300];
    std::snprintf(pattern, sizeof(pattern), "%s\\%s", scripts.c_str(), GetResourceString(AIPlayersPattern));
    const std::vector<CStr> aiFiles = FindFiles(pattern);
    if (aiFiles.empty())
    {
        DPNetTraceLog2("AI players not found!. Exiting!");
        return 0;
    }
    m_aiPlayers.clear();
    std::vector<std::string> aiNames;
    std::vector<CWStr> aiTitles;
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    for (const CStr& name : aiFiles)
    {
        if (CCompiledScript::IsScriptFile(name.c_str()) == 0)
            continue;
        CSWDFileInfo info;
        files.Lookup(name.c_str(), info);
        const CWStr title = info.displayName.IsEmpty() ? TitleOfFile(name.c_str()).ToWStr()
                                                       : TranslatedOr(info.displayName.c_str(), info.displayName);
        // The same position is used for the names, the titles and the ids. SetSlotType and
        // FillSlots depend on that, since they find a computer player by its place in the list
        // alone.
        const size_t at = SortedPosition(aiNames, name.c_str());
        aiNames.insert(aiNames.begin() + static_cast<std::ptrdiff_t>(at), name.c_str());
        aiTitles.insert(aiTitles.begin() + static_cast<std::ptrdiff_t>(at), title);
        m_aiPlayers.insert(m_aiPlayers.begin() + static_cast<std::ptrdiff_t>(at), FileGuid(name.c_str()));
    }
    m_slotTexts.insert(m_slotTexts.end(), aiTitles.begin(), aiTitles.end());
    m_computerCount = static_cast<int32_t>(m_aiPlayers.size());

    // Game types of the rules, ordered by file name.
    char officialName[300];
    std::snprintf(officialName, sizeof(officialName), "%s\\gamescripts.txt", scripts.c_str());
    ReadOfficialGameTypes(m_official, officialName);
    std::snprintf(pattern, sizeof(pattern), "%s\\%s", scripts.c_str(), GetResourceString(SingleGameTypePattern));
    std::string search = pattern;
    // The resource text has a "%s" where the name of a game type goes. Replacing it with "*" turns
    // it into a search for all of them; ApplyLevelGameType uses the same resource with a real
    // name.
    const size_t mark = search.find("%s");
    if (mark != std::string::npos)
        search.replace(mark, 2, "*");
    const std::vector<CStr> typeFiles = FindFiles(search.c_str());
    m_gameTypes.clear();
    std::vector<std::string> typeNames;
    std::vector<CWStr> typeTitles;
    for (const CStr& name : typeFiles)
    {
        const std::string base = BaseOfFile(name.c_str());
        if (FileOf(name.c_str()) == std::string(name.c_str()) || FileOf(name.c_str()).find('.') == std::string::npos)
            continue;
        // The end of the file name decides which screen a game type belongs to: a base name ending
        // in "rpg", in any case, goes to the role-playing screen and everything else to the
        // skirmish. Names shorter than three characters count as skirmish types.
        const bool rpgType = base.size() >= 3 && Lower(base.substr(base.size() - 3)) == "rpg";
        if (rpgType != (m_rpg != 0) || CCompiledScript::IsScriptFile(name.c_str()) == 0)
            continue;
        CSWDFileInfo info;
        if (files.Lookup(name.c_str(), info) == nullptr || info.typeWord != GameTypeWord)
            continue;
        CWStr title = info.displayName.IsEmpty() ? TitleOfFile(name.c_str()).ToWStr()
                                                 : TranslatedOr(info.displayName.c_str(), info.displayName);
        const CGuid id = FileGuid(name.c_str());
        // A type that is not in gamescripts.txt gets its title wrapped in the format for user game
        // types. If that file cannot be opened the list is empty, and every type is marked that
        // way.
        if (std::find(m_official.begin(), m_official.end(), id) == m_official.end())
        {
            CWStr user;
            TranslateFormatF(user, "translateUserGameTypeFormat", title);
            title = user;
        }
        const size_t at = SortedPosition(typeNames, name.c_str());
        typeNames.insert(typeNames.begin() + static_cast<std::ptrdiff_t>(at), name.c_str());
        typeTitles.insert(typeTitles.begin() + static_cast<std::ptrdiff_t>(at), title);
        m_gameTypes.insert(m_gameTypes.begin() + static_cast<std::ptrdiff_t>(at), id);
    }
    if (m_gameTypes.empty())
    {
        DPNetTraceLog2("Game scripts not found. Exiting!");
        return 0;
    }
    CIfComboBox* types = Combo(dialog, SetupControl::GameType);
    ComboReset(types);
    for (const CWStr& title : typeTitles)
        ComboAdd(types, title);
    ComboSelect(dialog, SetupControl::GameType, 0);

    // Stays 1 for role-playing games, which makes RaceMode answer 0; races are read only for a
    // skirmish.
    m_raceCount = 1;
    m_races = SSetupRaces();
    if (m_rpg == 0)
    {
        m_races = ReadRaces();
        m_raceCount = static_cast<int32_t>(m_races.playable.size());
        const std::vector<CWStr> raceTexts = RaceListTexts(m_races);
        for (int32_t k = 0; k < Slots; ++k)
        {
            CIfComboBox* combo = Combo(dialog, SetupControl::FirstSlotChoice + k);
            ComboReset(combo);
            for (const CWStr& text : raceTexts)
                ComboAdd(combo, text);
        }
    }

    // The first game type's script and options.
    DestroyInstance();
    CCompiledScript::Release(m_script);
    m_script = CCompiledScript::GetByFileName(NameOf(m_gameTypes[0]).c_str());
    if (m_script != nullptr)
        m_instance = CScriptInstance::Create(m_script, nullptr);
    if (m_instance != nullptr)
        m_instance->CallCommand0(SetUpCommand);

    m_slotTypes.fill(0);
    m_slotChoices.fill(0);
    m_cache.clear();
    // Has to be set before the call below: it tells SelectGameType that this is the first
    // selection, so the instance made above is kept and only the option rows are filled.
    m_levelMask = UnscannedMask;
    SelectGameType(dialog, 0);
    FillLevelList(dialog, 1);
    // Comes after the level list, because it works on the slot types, which for a skirmish are set
    // when a level is selected.
    FillSlotTypes(dialog);
    FillHeroLists(dialog);
    return 1;
}

// Collects the ids from a text file with one id on a line. Text after "//", blanks and lines that
// hold no valid id are passed over. A file that cannot be opened leaves the list empty, and the
// loop's bound keeps a stream that never reports its end from holding the screen.
void CGameSetupScreen::ReadOfficialGameTypes(std::vector<CGuid>& list, const char* name)
{
    list.clear();
    CSWDFile file;
    if (file.open(name, CStream::ModeRead) == 0)
        return;
    for (int32_t guard = 0; guard < 100000; ++guard)
    {
        char buffer[SGameSetupSettings::NameSize + 1] = {};
        file.ReadLogicalLine(buffer, SGameSetupSettings::NameSize, CStream::LineComments);
        // Read straight after the line, but acted on only once the line has been handled, so a
        // last line without a line break still counts.
        const bool more = file.IsGood();
        std::string line = buffer;
        const size_t comment = line.find("//");
        if (comment != std::string::npos)
            line.resize(comment);
        const size_t first = line.find_first_not_of(" \t\r\n");
        if (first == std::string::npos)
        {
            if (!more)
                break;
            continue;
        }
        line = line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
        const CGuid id = CGuid::FromText(line.c_str());
        if (id.IsSet())
            list.push_back(id);
        if (!more)
            break;
    }
    file.Close();
}

// Makes the game type's script current and fills the option rows from it, then refills the lists
// that depend on the script. The old instance is destroyed before its script is released and the
// new one loaded. An index outside m_gameTypes is ignored.
void CGameSetupScreen::SelectGameType(CIfDialog* dialog, int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(m_gameTypes.size()))
        return;
    const bool first = dialog != nullptr && m_instance != nullptr && index == 0 && m_script != nullptr &&
                       m_script->GetFileId() == m_gameTypes[0] && m_levelMask == UnscannedMask;
    if (!first)
    {
        DestroyInstance();
        CCompiledScript::Release(m_script);
        m_script = CCompiledScript::GetByFileName(NameOf(m_gameTypes[static_cast<size_t>(index)]).c_str());
        if (m_script != nullptr)
            m_instance = CScriptInstance::Create(m_script, nullptr);
        if (m_instance != nullptr)
            m_instance->CallCommand0(SetUpCommand);
    }
    int32_t k = 0;
    if (m_instance != nullptr && m_script != nullptr)
    {
        for (int32_t command = FirstOptionCommand; command < FirstOptionCommand + Options; ++command)
        {
            if (!m_script->HasCommandEntry(command))
                continue;
            const int32_t selection = m_script->GetCommandOptionIndex(command, m_instance->GetDataArea());
            if (selection < 0)
                continue;
            ShowControl(dialog, SetupControl::FirstOptionLabel + k, true);
            ShowControl(dialog, SetupControl::FirstOption + k, true);
            CIfComboBox* combo = Combo(dialog, SetupControl::FirstOption + k);
            ComboReset(combo);
            const char16_t* label = m_script->GetCommandName(command);
            SetControlText(dialog, SetupControl::FirstOptionLabel + k, CWStr(label != nullptr ? label : u""));
            // The number of options is not known beforehand; the first null text ends the list.
            for (int32_t option = 0;; ++option)
            {
                const char16_t* text = m_script->GetOptionTextByIndex(command, option);
                if (text == nullptr)
                    break;
                ComboAdd(combo, CWStr(text));
            }
            ComboSelect(dialog, SetupControl::FirstOption + k, selection);
            // The option already set in the script's data is sent back through its command, so
            // that whatever the command does takes effect for a default too, just as it does after
            // a user's choice.
            m_instance->CallCommand1(command, selection);
            ++k;
        }
    }
    for (; k < Options; ++k)
    {
        ShowControl(dialog, SetupControl::FirstOptionLabel + k, false);
        ShowControl(dialog, SetupControl::FirstOption + k, false);
    }
    if (m_levelMask == UnscannedMask)
        return; // BuildLists fills the rest itself.
    // A new script can allow other levels and forbid computer players. The levels come first,
    // since a newly selected level sets the slot types that the next two calls work with.
    FillLevelList(dialog, 0);
    FillSlotTypes(dialog);
    FillHeroLists(dialog);
    if (m_rpg != 0)
    {
        const int32_t slot = FirstPlayerSlot();
        if (slot >= 0)
        {
            // FillHeroLists has just set each slot back to hero 0, and the locked levels depend on
            // the hero, so the list is built once more.
            FillLevelList(dialog, 0);
            ShowCharacterInfo(dialog, slot);
        }
        return;
    }
    if (SelectedLine(dialog) >= 0)
        ApplyLevelRaces(dialog);
}

// Passes the value to the script, then reads all option rows back, because one command may change
// the data behind another option. The races are applied again as well, since an option can decide
// whether they are free. Does nothing without an instance.
void CGameSetupScreen::SetOption(CIfDialog* dialog, int32_t option, int32_t value)
{
    if (m_instance == nullptr || option < 0 || option >= Options)
        return;
    m_instance->CallCommand1(FirstOptionCommand + option, value);
    if (m_rpg == 0 && SelectedLine(dialog) >= 0)
        ApplyLevelRaces(dialog);
    UpdateRaceVisibility(dialog);
    SetControlText(dialog, SetupControl::ZeroText, CWStr(u"0"));
    int32_t k = 0;
    for (int32_t command = FirstOptionCommand; command < FirstOptionCommand + Options && m_script != nullptr;
         ++command)
    {
        if (!m_script->HasCommandEntry(command))
            continue;
        const int32_t selection = m_script->GetCommandOptionIndex(command, m_instance->GetDataArea());
        if (selection < 0)
            continue;
        ComboSelect(dialog, SetupControl::FirstOption + k, selection);
        ++k;
    }
}

// Races free: every race combo may be changed. Otherwise the level fixes the race of each present entry.
void CGameSetupScreen::ApplyLevelRaces(CIfDialog* dialog)
{
    if (m_rpg != 0)
        return;
    if (RacesFree())
    {
        for (int32_t k = 0; k < Slots; ++k)
            EnableControl(dialog, SetupControl::FirstSlotChoice + k, true);
        return;
    }
    // Slots count only the entries that are present: with entries 0, 2 and 3 set, they belong to
    // slots 0, 1 and 2. ShowStartSigns and FillSlots count in the same way.
    int32_t slot = 0;
    for (int32_t e = 0; e < Slots && slot < Slots; ++e)
    {
        if (!IsPresent(m_level.m_aPlayers[e]))
            continue;
        ComboSelect(dialog, SetupControl::FirstSlotChoice + slot, EntryRace(m_level.m_aPlayers[e]));
        EnableControl(dialog, SetupControl::FirstSlotChoice + slot, false);
        ++slot;
    }
}

// Searches the three level folders and rebuilds the list box with its parallel lists: m_listed,
// m_variants, m_enabled, m_previousTitles and m_baseNames share one index, the line. With rebuild
// set, the caller has to select a line; otherwise the earlier selection is looked up again, or the
// first level is selected if it is gone. Returns the number of lines.
int32_t CGameSetupScreen::FillLevelList(CIfDialog* dialog, int32_t rebuild)
{
    const auto mask = static_cast<uint32_t>(GameTypeEvent(LevelTypeEvent));
    // In a skirmish the same mask gives the same list, so the work is saved. In role-playing games
    // the hero may have changed while the mask did not, so the list is always built again.
    if (rebuild == 0 && mask == m_levelMask && m_rpg == 0)
        return static_cast<int32_t>(m_listed.size());
    m_levelMask = mask;
    CGuid remembered;
    bool hasRemembered = false;
    if (rebuild == 0)
    {
        const int32_t line = SelectedLine(dialog);
        if (line >= 0)
        {
            remembered = m_listed[static_cast<size_t>(line)];
            hasRemembered = true;
        }
    }
    // Remembers which variant stood on each line, so that a rebuild after a change of hero does
    // not silently swap levels.
    const std::vector<CGuid> keptListed = m_listed;
    m_listed.clear();
    m_accepted.clear();
    m_enabled.clear();
    m_previousTitles.clear();
    m_variants.clear();
    m_baseNames.clear();
    CIfListBox* list = LevelListBox(dialog);
    if (list != nullptr)
        list->ResetContent();

    CRPGCharacterData hero;
    if (m_rpg != 0)
    {
        const int32_t slot = FirstPlayerSlot();
        if (const CRPGCharacterData* chosen = slot >= 0 ? Character(m_slotChoices[static_cast<size_t>(slot)]) : nullptr)
            hero = *chosen;
    }

    struct SLine
    {
        CWStr sortKey;
        CWStr display;
    };
    std::vector<SLine> lines;
    std::vector<std::pair<CGuid, std::string>> variantsFound;
    for (int32_t pass = 0; pass < 3; ++pass)
    {
        const std::string pattern = std::string(LevelPrefixes[pass]) + "Levels\\*.mis";
        const std::vector<CStr> found = FindFiles(pattern.c_str());
        // Only the first folder has to hold levels; the Editor and Download folders may be empty.
        // The lists are already cleared at this point, so 0 also means an empty screen list.
        if (pass == 0 && found.empty())
            return 0;
        for (const CStr& name : found)
        {
            if (std::strchr(name.c_str(), '!') != nullptr)
                continue;
            const CGuid id = FileGuid(name.c_str());
            CLevelDesc desc;
            if (!DescribeLevel(id, desc))
                continue;
            int32_t present = 0;
            for (int32_t e = 0; e < Slots; ++e)
                present += IsPresent(desc.m_aPlayers[e]) ? 1 : 0;
            // A game needs at least two players, so a level with fewer start places is not
            // offered.
            if (present < 2)
                continue;
            const auto type = static_cast<uint32_t>(desc.m_dwFlags);
            // A mask of 0 accepts only levels without type bits; any other mask needs one bit in
            // common. A mask of 2 takes a level of type 3 and refuses types 4 and 0.
            if (!((mask == 0 && type == 0) || (mask & type) != 0))
                continue;
            const std::string file = name.c_str();
            const std::string base = BaseOfFile(name.c_str());
            if (m_rpg != 0)
            {
                const size_t dot = file.rfind('.');
                if (dot == std::string::npos)
                    continue;
                // A name ending in an underscore and a digit from 1 to 9 is a variant and gets no
                // line of its own. "Ruin_0.mis" is listed, while "Ruin_2.mis" is set aside and
                // joined to it after the scan.
                if (dot >= 2 && std::isdigit(static_cast<unsigned char>(file[dot - 1])) != 0 && file[dot - 1] != '0' &&
                    file[dot - 2] == '_')
                {
                    variantsFound.emplace_back(id, base);
                    continue;
                }
            }
            m_accepted.push_back(id);
            int32_t enabled = 1;
            CWStr previousTitle;
            if (m_rpg != 0 && !desc.m_sText2.IsEmpty())
            {
                std::string previous = std::string(LevelPrefixes[pass]) + "Levels\\" + desc.m_sText2.c_str() + ".mis";
                // Asked by name, not by file time: an archive may carry the time 0 for files that are there.
                CSWDFileInfo found;
                // The previous level may itself have variants, in which case its base file carries
                // "_0": for "Ruin" first "Ruin.mis" is tried and then "Ruin_0.mis".
                if (CSWDFileSystem::Instance().Lookup(previous.c_str(), found) == nullptr)
                    previous = std::string(LevelPrefixes[pass]) + "Levels\\" + desc.m_sText2.c_str() + "_0.mis";
                CLevelDesc before;
                if (CSWDFileSystem::Instance().Lookup(previous.c_str(), found) != nullptr &&
                    DescribeLevel(FileGuid(previous.c_str()), before))
                {
                    previousTitle = TranslatedOr(before.m_sLevelName.c_str(), TitleOfFile(previous.c_str()));
                    // A level is locked only when its previous level was found and read, and the
                    // hero does not know this level's name. If the previous level is absent, the
                    // level stays open.
                    enabled = hero.HasLevelName(name.c_str()) != 0 ? 1 : 0;
                }
            }
            m_listed.push_back(id);
            // Each line's own level is its first variant, so the list of variants is never empty
            // and its size can be used in a modulo.
            m_variants.push_back({id});
            m_enabled.push_back(enabled);
            m_previousTitles.push_back(previousTitle);
            m_baseNames.push_back(CStr(base.c_str()));
            const CWStr title = TranslatedOr(desc.m_sLevelName.c_str(), TitleOfFile(name.c_str()));
            // The grey tag goes into the displayed text only. A level therefore keeps its place in
            // the list when it is locked or opened.
            CWStr sortKey(LinePrefixes[pass]);
            sortKey += title;
            CWStr display(LinePrefixes[pass]);
            if (enabled == 0)
                display += GreyTag;
            display += title;
            lines.push_back({sortKey, display});
        }
    }
    // Variants join the first level whose base name differs from theirs only in the last character.
    for (const auto& [id, base] : variantsFound)
    {
        for (size_t k = 0; k < m_baseNames.size(); ++k)
        {
            // The names must be equal in length and up to the last character, and the listed one
            // must end in an underscore and a digit. Comparing "ruin_" with "ruin_" joins "Ruin_2"
            // to "Ruin_0". A variant without such a base is dropped.
            const std::string listed = m_baseNames[k].c_str();
            if (listed.size() >= 2 && listed.size() == base.size() && listed[listed.size() - 2] == '_' &&
                std::isdigit(static_cast<unsigned char>(listed.back())) != 0 &&
                Lower(listed.substr(0, listed.size() - 1)) == Lower(base.substr(0, base.size() - 1)))
            {
                m_variants[k].push_back(id);
                break;
            }
        }
    }
    // Sorted by prefix and title without regard to case; a stable sort, so that equal titles keep their scan order
    // (an exchanging selection sort would swap them when a smaller line comes after both).
    const auto lowered = [](const CWStr& text)
    {
        std::u16string out = text.c_str();
        // Only ASCII letters are lowered, so other letters are ordered by their code, with upper
        // and lower case apart.
        for (char16_t& c : out)
            c = c < 128 ? static_cast<char16_t>(std::tolower(static_cast<int>(c))) : c;
        return out;
    };
    std::vector<size_t> order(lines.size());
    std::vector<std::u16string> keys(lines.size());
    for (size_t k = 0; k < lines.size(); ++k)
    {
        order[k] = k;
        keys[k] = lowered(lines[k].sortKey);
    }
    std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
    // Takes from a copy, because the positions overwrite each other. Each list indexed by line has
    // to go through this with the same order; m_accepted is left out, as it is not indexed by line
    // and keeps the scan order.
    const auto reorder = [&order](auto& items)
    {
        auto copy = items;
        for (size_t k = 0; k < order.size(); ++k)
            items[k] = std::move(copy[order[k]]);
    };
    reorder(lines);
    reorder(m_listed);
    reorder(m_variants);
    reorder(m_enabled);
    reorder(m_previousTitles);
    reorder(m_baseNames);
    if (list != nullptr)
    {
        for (const SLine& line : lines)
            list->AddString(line.display.c_str());
    }
    if (m_rpg != 0)
    {
        // Both lists are sorted, so with an unchanged number of lines the old variants go back to
        // their places. Otherwise a variant is drawn for each line: with three variants, a draw of
        // 16838 gives 16838 % 3 = 2, the third.
        if (rebuild == 0 && keptListed.size() == m_listed.size())
            m_listed = keptListed;
        else
        {
            for (size_t k = 0; k < m_listed.size(); ++k)
            {
                if (m_variants[k].size() > 1)
                    m_listed[k] = m_variants[k][Rand() % m_variants[k].size()];
            }
        }
    }
    if (rebuild != 0)
        return static_cast<int32_t>(m_listed.size());
    const auto found = hasRemembered ? std::find(m_listed.begin(), m_listed.end(), remembered) : m_listed.end();
    // The level is still there, so only its line is marked again. SelectLevel is not called,
    // because it would put the slots back to their defaults.
    if (found != m_listed.end())
    {
        if (list != nullptr)
            list->SetCurSel(static_cast<int32_t>(found - m_listed.begin()));
    }
    else if (m_listed.empty())
    {
        for (int32_t k = 0; k < Slots; ++k)
        {
            ShowControl(dialog, SetupControl::FirstSlotType + k, false);
            // Without a level no slot is open. The value -1 keeps FirstPlayerSlot and the loops
            // over open slots from finding players of the level shown before.
            m_slotTypes[static_cast<size_t>(k)] = -1;
        }
        for (int32_t k = 0; k < Options; ++k)
        {
            ShowControl(dialog, SetupControl::FirstOption + k, false);
            ShowControl(dialog, SetupControl::FirstOptionLabel + k, false);
        }
        for (int32_t id = SetupControl::MapPicture; id <= SetupControl::FirstStartSign + 7; ++id)
            RemoveControl(dialog, id);
    }
    else
    {
        if (list != nullptr)
            list->SetCurSel(0);
        SelectLevel(dialog, 0, 0);
    }
    return static_cast<int32_t>(m_listed.size());
}

// Shows a level and sets the default players: the human in slot 0 and, in a skirmish, the first
// computer player in slot 1. byUser marks a click in the list, which can also step through
// variants and bring up the hint for a locked level. An index outside the list changes nothing.
bool CGameSetupScreen::SelectLevel(CIfDialog* dialog, int32_t index, int32_t byUser)
{
    CIfListBox* list = LevelListBox(dialog);
    const int32_t top = list != nullptr ? list->GetTopIndex() : 0;
    const int32_t playerSlot = FirstPlayerSlot();
    // Has to be read before ShowLevelInfo, which sets all choices to 0; the hero is put back into
    // slot 0 further down.
    const int32_t heroChoice = playerSlot >= 0 ? m_slotChoices[static_cast<size_t>(playerSlot)] : -1;
    if (index < 0 || index >= static_cast<int32_t>(m_listed.size()))
        return true;
    const auto line = static_cast<size_t>(index);
    if (m_rpg != 0 && byUser != 0 && m_variants[line].size() > 1)
    {
        CLevelDesc shown;
        if (DescribeLevel(m_listed[line], shown) && shown.m_guidLevel == m_level.m_guidLevel)
        {
            const auto& variants = m_variants[line];
            const auto at = std::find(variants.begin(), variants.end(), m_listed[line]);
            // A click on the level that is already shown moves to its next variant and wraps at
            // the end: from the last of three, (2 + 1) % 3 gives the first. On a line that is not
            // yet shown, the click only selects it.
            const size_t next = at == variants.end() ? 0 : (static_cast<size_t>(at - variants.begin()) + 1) % variants.size();
            m_listed[line] = variants[next];
        }
    }
    ShowLevelInfo(dialog, index);

    // Slot defaults: the human in slot 0, the first computer player in slot 1.
    const int32_t mode = RaceMode(dialog);
    m_slotTypes[0] = 1;
    ComboSelect(dialog, SetupControl::FirstSlotType, 1);
    ShowControl(dialog, SetupControl::FirstSlotChoice, m_rpg != 0 || mode != 0);
    ShowCharacterInfo(dialog, 0);
    // The player's place is fixed in role-playing games. In a skirmish slot 1 gets an opponent
    // only if the level opens it and its list has more than two entries, since the first two are
    // nobody and the human.
    if (m_rpg != 0)
        EnableControl(dialog, SetupControl::FirstSlotType, false);
    else if (m_slotTypes[1] != -1 && ComboCount(Combo(dialog, SetupControl::FirstSlotType + 1)) > 2)
    {
        m_slotTypes[1] = 2;
        ComboSelect(dialog, SetupControl::FirstSlotType + 1, 2);
        ShowControl(dialog, SetupControl::FirstSlotChoice + 1, mode != 0);
        ShowCharacterInfo(dialog, 1);
    }
    if (m_rpg != 0 && heroChoice >= 0 && heroChoice < ComboCount(Combo(dialog, SetupControl::FirstSlotChoice)))
    {
        m_slotChoices[0] = heroChoice;
        ComboSelect(dialog, SetupControl::FirstSlotChoice, heroChoice);
    }
    ShowStartSigns(dialog);

    if (m_rpg != 0)
    {
        CloseHintWindow();
        if (byUser != 0 && m_enabled[line] == 0)
            ShowLockedLevelHint(line);
        // Stays near the end, because it may change the script and refill the lists this method
        // has been working with.
        ApplyLevelGameType(dialog);
    }
    if (list != nullptr)
        list->SetTopIndex(top);
    return true;
}

// The hint at the pointer for a level whose previous level the hero has not finished. It shows at once and closes
// once the pointer leaves the square around the place it appeared at (the screen's timer sees to that).
void CGameSetupScreen::ShowLockedLevelHint(size_t line)
{
    CWStr text;
    TranslateFormatF(text, "translateRPGLevelFinishPrevLevel", m_previousTitles[line]);
    const int32_t x = GetMouseX();
    const int32_t y = GetMouseY();
    auto* window = new CTextWindow;
    if (window->CreateText(text, {x, y, x + 1, y + 1}, 1, CTextWindow::MarkupFlag, nullptr, nullptr, nullptr, -1, 0,
                           -1) == 0)
    {
        window->Release();
        return;
    }
    window->SetText(text);
    // The reach grows with the dialog unit: at 2 pixels a unit it is 25 * 2 = 50 pixels each way,
    // a square of 100.
    const float d = HintReach * InterfaceStyleData().unitX;
    window->SetHoverArea({static_cast<int32_t>(static_cast<float>(x) - d), static_cast<int32_t>(static_cast<float>(y) - d),
                          static_cast<int32_t>(static_cast<float>(x) + d), static_cast<int32_t>(static_cast<float>(y) + d)});
    window->Enable(1);
    window->ModifyFlags(CIfToolTip::HiddenFlag, 0);
    window->Update();
    // Keeps the reference from the creation above until CloseHintWindow gives it back. Any earlier
    // hint must already be closed, since the pointer is overwritten here; SelectLevel does that
    // before the call.
    m_hintWindow = window;
}

void CGameSetupScreen::CloseHintWindow()
{
    if (m_hintWindow == nullptr)
        return;
    m_hintWindow->RemoveFromDesktop();
    m_hintWindow->Release();
    m_hintWindow = nullptr;
}

// A role-playing level names its game type in m_sText1, and an empty name means "RPG". If the
// current script's file has another name, the type is changed and the user's options and hero are
// carried over. Equal names return at once, which also ends the chain when the refilled list
// selects the level again.
void CGameSetupScreen::ApplyLevelGameType(CIfDialog* dialog)
{
    const std::string current = m_script != nullptr ? BaseOfFile(NameOf(m_script->GetFileId()).c_str()) : "";
    const std::string wanted = m_level.m_sText1.IsEmpty() ? "RPG" : m_level.m_sText1.c_str();
    if (EqualNoCase(current.c_str(), wanted.c_str()))
        return;
    // SelectGameType sets the option rows and hero choices to the new script's defaults, so both
    // are noted first. A hidden row is noted as -1 and not restored.
    std::array<int32_t, Options> options = {};
    for (int32_t k = 0; k < Options; ++k)
        options[static_cast<size_t>(k)] = IsShown(Control(dialog, SetupControl::FirstOption + k))
                                               ? ComboSelection(dialog, SetupControl::FirstOption + k)
                                               : -1;
    const std::array<int32_t, Slots> choices = m_slotChoices;
    int32_t index = -1;
    // Tries the level's own type first and then "RPG". If neither is in the list, the current type
    // stays.
    for (const char* name : {wanted.c_str(), "RPG"})
    {
        const CGuid id = CGuid::FromBytes(GetResourceFileGuid(SingleGameTypePattern, nullptr, name));
        const auto found = std::find(m_gameTypes.begin(), m_gameTypes.end(), id);
        if (id.IsSet() && found != m_gameTypes.end())
        {
            index = static_cast<int32_t>(found - m_gameTypes.begin());
            break;
        }
    }
    if (index < 0)
        return;
    ComboSelect(dialog, SetupControl::GameType, index);
    SelectGameType(dialog, index);
    for (int32_t k = 0; k < Options; ++k)
    {
        const int32_t value = options[static_cast<size_t>(k)];
        if (value >= 0 && IsShown(Control(dialog, SetupControl::FirstOption + k)))
        {
            ComboSelect(dialog, SetupControl::FirstOption + k, value);
            SetOption(dialog, k, value);
        }
    }
    const int32_t slot = FirstPlayerSlot();
    if (slot >= 0)
    {
        const int32_t choice = choices[static_cast<size_t>(slot)];
        ComboSelect(dialog, SetupControl::FirstSlotChoice + slot, choice);
        m_slotChoices[static_cast<size_t>(slot)] = choice;
        // The hero has been put back, so the locks in the list have to be worked out again for
        // that hero.
        FillLevelList(dialog, 0);
        ShowCharacterInfo(dialog, slot);
    }
    SetChecked(dialog, SetupControl::RandomPositions, true);
    UpdateRaceVisibility(dialog);
}

// Reads the level into m_level and opens as many slots as it has entries present, all as nobody: a
// level with four gives slots 0 to 3 type 0 and slots 4 to 7 type -1. Earlier choices are lost
// here, so a caller that wants to keep them has to save them first.
void CGameSetupScreen::ShowLevelInfo(CIfDialog* dialog, int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(m_listed.size()))
        return;
    DescribeLevel(m_listed[static_cast<size_t>(index)], m_level);
    SetControlText(dialog, SetupControl::TerrainText, TranslatedOr(m_level.m_sTerrainFile.c_str(), CStr()));
    CWStr size;
    const int32_t w = m_level.m_wWidth;
    const int32_t h = m_level.m_wHeight;
    // Only exact squares of 96, 128 and 256 have names; 128 by 96 goes through the custom format
    // with its two numbers.
    if (w == 96 && h == 96)
        size = TranslateKey("translateEditorNewSmall");
    else if (w == 128 && h == 128)
        size = TranslateKey("translateEditorNewMedium");
    else if (w == 256 && h == 256)
        size = TranslateKey("translateEditorNewLarge");
    else
        TranslateFormatF(size, "translateEditorNewCustomFormat", w, h);
    SetControlText(dialog, SetupControl::SizeText, size);
    SetControlText(dialog, SetupControl::ZeroText, CWStr(u"0"));

    // The slots of the level's present entries open as nobody; the rest close.
    int32_t n = 0;
    for (int32_t e = 0; e < Slots; ++e)
        n += IsPresent(m_level.m_aPlayers[e]) ? 1 : 0;
    for (int32_t k = 0; k < Slots; ++k)
    {
        const auto slot = static_cast<size_t>(k);
        m_slotChoices[slot] = 0;
        if (k < n)
        {
            ComboSelect(dialog, SetupControl::FirstSlotChoice + k, 0);
            ComboSelect(dialog, SetupControl::FirstSlotType + k, 0);
            // A role-playing game shows the type of the first slot only, although the other open
            // slots are kept as nobody in m_slotTypes.
            ShowControl(dialog, SetupControl::FirstSlotType + k, m_rpg == 0 || k == 0);
            ShowControl(dialog, SetupControl::FirstSlotChoice + k, false);
            m_slotTypes[slot] = 0;
        }
        else
        {
            ShowControl(dialog, SetupControl::FirstSlotType + k, false);
            ShowControl(dialog, SetupControl::FirstSlotChoice + k, false);
            m_slotTypes[slot] = -1;
        }
        ShowCharacterInfo(dialog, k);
    }
    ApplyLevelRaces(dialog);
    ShowMapPreview(dialog);
}

// Gives the square whose diagonal is as long as the frame is wide, set around the frame's centre.
// A frame from 0 to 200 has side 200 / 1.414 = 141 and left edge 100 - 70 = 30. The picture and
// the signs both use it, so they stay aligned. Returns false without a frame.
bool CGameSetupScreen::MapSquare(CIfDialog* dialog, int32_t& left, int32_t& top, int32_t& side) const
{
    const CIfControl* frame = Control(dialog, SetupControl::MapFrame);
    if (frame == nullptr)
        return false;
    const SIfRect& rect = frame->GetRect();
    side = static_cast<int32_t>((rect.right - rect.left) / 1.4142135623730951);
    const int32_t cx = (rect.left + rect.right) / 2;
    const int32_t cy = (rect.top + rect.bottom) / 2;
    left = cx - side / 2;
    top = cy - side / 2;
    return true;
}

// In a network session the level shown is the network game's chosen one (none: a level of the all-zero id).
bool CGameSetupScreen::ReadNetworkLevel(SNetGameDescription& game)
{
    // Outside a session m_level stays as the screen set it. Inside one it is replaced, even by an
    // empty description, so callers use m_level afterwards in both cases.
    if (!NetSession().InSession())
        return false;
    game = SNetGameDescription();
    NetSession().GetGameDescription(game);
    CLevelDesc level;
    if (game.chosenLevel >= 0 && static_cast<size_t>(game.chosenLevel) < game.levels.size())
        DescribeLevel(CGuid::FromBytes(game.levels[static_cast<size_t>(game.chosenLevel)].data()), level);
    m_level = level;
    return true;
}

// Replaces the picture and the signs by those of m_level. The old controls are removed first, so a
// level without a name or picture leaves an empty frame and not the map of the level before.
void CGameSetupScreen::ShowMapPreview(CIfDialog* dialog)
{
    SNetGameDescription game;
    ReadNetworkLevel(game);
    for (int32_t id = SetupControl::MapPicture; id <= SetupControl::FirstStartSign + 7; ++id)
        RemoveControl(dialog, id);
    const CStr terrain = NameOf(m_level.m_guidLevel);
    if (terrain.IsEmpty())
        return;
    // The picture beside the level file, its name ending in "bmp": a bitmap, which the texture files' loader refuses,
    // so it is read as the picture file it is.
    const std::string level = terrain.c_str();
    // The last three characters are exchanged: "Levels\\Ruin.mis" becomes "Levels\\Ruin.bmp". The
    // minimum keeps the length from going below zero for a very short name.
    const std::string path = level.substr(0, level.size() - std::min<size_t>(3, level.size())) + "bmp";
    CTexture* preview = LoadPictureTexture(path.c_str());
    int32_t left = 0;
    int32_t top = 0;
    int32_t side = 0;
    if (preview != nullptr && MapSquare(dialog, left, top, side))
    {
        SIfRect square = {left, top, left + side, top + side};
        SIfRect picture = square;
        const int32_t w = std::max<int32_t>(1, m_level.m_wWidth);
        const int32_t h = std::max<int32_t>(1, m_level.m_wHeight);
        // The shorter side of the map is scaled and centred. For a map of 96 by 128 in a square of
        // 141, the width is 141 * 96 / 128 = 105 and the margin (141 - 105) / 2 = 18. The limits
        // of 1 above prevent a division by zero.
        if (w < h)
        {
            const int32_t extent = side * w / h;
            picture.left = left + (side - extent) / 2;
            picture.right = picture.left + extent;
        }
        else if (h < w)
        {
            const int32_t extent = side * h / w;
            picture.top = top + (side - extent) / 2;
            picture.bottom = picture.top + extent;
        }
        CreateMinimapPicture(dialog, SetupControl::MapPicture, square, preview, {0, 0, w, h}, picture);
    }
    ReleaseTexture(preview);
    ShowStartSigns(dialog);
}

// Removes the signs and places them anew from the present slots. It needs the map picture as a
// base and returns without one, so callers may use it at any time. In a network session the rows
// of the session decide the signs; otherwise the screen's own slots do.
void CGameSetupScreen::ShowStartSigns(CIfDialog* dialog)
{
    if (Control(dialog, SetupControl::MapPicture) == nullptr)
        return;
    // Loaded on first need and kept for later redraws, until ReleaseHeld or
    // ReleaseMapPreviewTextures gives it back.
    if (m_signs == nullptr)
    {
        m_signs = LoadInterfaceTexture("Interface\\LNTSigns.tex");
        if (m_signs == nullptr)
            return;
    }
    for (int32_t id = SetupControl::FirstStartSign; id < SetupControl::FirstStartSign + Slots; ++id)
        RemoveControl(dialog, id);
    SNetGameDescription game;
    const bool network = ReadNetworkLevel(game);
    const bool random = network ? game.randomPositions != 0 : RandomPositionsChecked(dialog);
    int32_t slot = 0;
    for (int32_t e = 0; e < Slots; ++e)
    {
        const SLevelPlayer& entry = m_level.m_aPlayers[e];
        if (!IsPresent(entry))
            continue;
        int32_t sign = slot;
        if (network)
        {
            // The network game's slot rows: empty slots and random places show the open sign, this machine's
            // player its own.
            const SNetGameDescription::SRow& row = game.rows[static_cast<size_t>(slot)];
            if (random || row.type == SNetGameDescription::EmptySlot)
                sign = 8;
            else if (row.type == SNetGameDescription::HumanSlot && row.playerId == game.localPlayerId)
                sign = 9;
        }
        else
        {
            const int32_t type = m_slotTypes[static_cast<size_t>(slot)];
            // Signs 0 to 7 number the computer players by slot, 8 is an open place and 9 the
            // player. With random positions all places show 8, as nobody knows yet where they will
            // start.
            sign = random ? 8 : (type == 0 ? 8 : (type == 1 ? 9 : slot));
        }
        PlaceStartSign(dialog, slot, sign, entry.x, entry.y);
        ++slot;
    }
}

void CGameSetupScreen::ReleaseMapPreviewTextures()
{
    // The map picture itself is held only by its control.
    ReleaseTexture(m_signs);
    m_signs = nullptr;
}

void CGameSetupScreen::PlaceStartSign(CIfDialog* dialog, int32_t slot, int32_t sign, int32_t x, int32_t y)
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t side = 0;
    if (m_signs == nullptr || !MapSquare(dialog, left, top, side))
        return;
    const SStartSignPlace place = PlaceStartSignRect(left, top, side, m_level.m_wWidth, m_level.m_wHeight, x, y,
                                                     TextureWidth(m_signs), TextureHeight(m_signs));
    // The control's id follows the slot, which is how the next redraw finds and removes it.
    CreateStartSign(dialog, SetupControl::FirstStartSign + slot, place.rect, m_signs, sign);
}

// Offers the computer players only if the script answers event 12 with something other than 0;
// otherwise the lists end after nobody and the human. A list is refilled only when its length has
// to change. Slots that held a computer player become empty when those are not allowed.
void CGameSetupScreen::FillSlotTypes(CIfDialog* dialog)
{
    const bool allowed = m_instance != nullptr && GameTypeEvent(ComputerPlayersEvent) != 0;
    const auto texts = static_cast<int32_t>(m_slotTexts.size());
    for (int32_t k = 0; k < Slots; ++k)
    {
        const auto slot = static_cast<size_t>(k);
        CIfComboBox* combo = Combo(dialog, SetupControl::FirstSlotType + k);
        const int32_t n = allowed ? texts : std::min(2, texts);
        if (ComboCount(combo) != n)
        {
            ComboReset(combo);
            for (int32_t t = 0; t < n; ++t)
                ComboAdd(combo, m_slotTexts[static_cast<size_t>(t)]);
            if (!allowed && m_slotTypes[slot] > 1)
            {
                m_slotTypes[slot] = 0;
                ComboSelect(dialog, SetupControl::FirstSlotChoice + k, 0);
                m_slotChoices[slot] = 0;
                ShowCharacterInfo(dialog, k);
            }
        }
        if (m_slotTypes[slot] >= 0 && m_slotTypes[slot] < ComboCount(combo))
            ComboSelect(dialog, SetupControl::FirstSlotType + k, m_slotTypes[slot]);
    }
    // A skirmish should not be left without an opponent: if no slot holds a computer player, slot
    // 1 gets the first one, provided the level opens that slot.
    if (allowed && m_slotTypes[1] != -1 &&
        std::all_of(m_slotTypes.begin(), m_slotTypes.end(), [](int32_t type) { return type <= 1; }) &&
        ComboCount(Combo(dialog, SetupControl::FirstSlotType + 1)) > 2)
    {
        m_slotTypes[1] = 2;
        ComboSelect(dialog, SetupControl::FirstSlotType + 1, 2);
        ShowControl(dialog, SetupControl::FirstSlotChoice + 1, false);
        ShowCharacterInfo(dialog, 1);
    }
}

// Applies a new type t to slot k and keeps two rules: there is one human, who can be moved but not
// removed, and the last computer player cannot be removed. A choice that breaks a rule is undone
// in the list as well. The old type comes from m_slotTypes, because the list already shows the new
// one.
void CGameSetupScreen::SetSlotType(CIfDialog* dialog, int32_t k, int32_t t)
{
    if (k < 0 || k >= Slots)
        return;
    const auto slot = static_cast<size_t>(k);
    const int32_t o = m_slotTypes[slot];
    if (t == 1)
    {
        for (int32_t m = 0; m < Slots; ++m)
        {
            if (m == k || ComboSelection(dialog, SetupControl::FirstSlotType + m) != 1)
                continue;
            const auto other = static_cast<size_t>(m);
            // The human leaves slot m, which takes over the old type of slot k. If the human is in
            // slot 0 and type 1 is chosen in slot 2, which held type 3, then slot 0 becomes 3.
            ComboSelect(dialog, SetupControl::FirstSlotType + m, o);
            m_slotTypes[other] = o;
            if (m_rpg != 0)
            {
                std::swap(m_slotChoices[slot], m_slotChoices[other]);
                ComboSelect(dialog, SetupControl::FirstSlotChoice + k, m_slotChoices[slot]);
                ComboSelect(dialog, SetupControl::FirstSlotChoice + m, m_slotChoices[other]);
                if (o == 0)
                    ShowControl(dialog, SetupControl::FirstSlotChoice + m, false);
                ShowCharacterInfo(dialog, k);
                ShowCharacterInfo(dialog, m);
            }
            else
            {
                const bool free = RacesFree();
                // Kept before the exchange below writes the other slot's race into this list.
                // Races move with the players only when they are free, since a race fixed by the
                // level belongs to its place.
                const int32_t kRace = ComboSelection(dialog, SetupControl::FirstSlotChoice + k);
                if (free)
                    ComboSelect(dialog, SetupControl::FirstSlotChoice + k,
                                ComboSelection(dialog, SetupControl::FirstSlotChoice + m));
                if (o == 0)
                {
                    ShowControl(dialog, SetupControl::FirstSlotChoice + m, false);
                    if (free)
                        ComboSelect(dialog, SetupControl::FirstSlotChoice + m, 0);
                }
                else if (free)
                    ComboSelect(dialog, SetupControl::FirstSlotChoice + m, kRace);
            }
            break;
        }
    }
    else if (o == 1)
    {
        // The human's slot can only be changed by choosing the human in another slot, so the list
        // is set back to 1.
        ComboSelect(dialog, SetupControl::FirstSlotType + k, 1);
        t = 1;
    }
    else if (t == 0 && o >= 2)
    {
        bool another = false;
        for (int32_t m = 0; m < Slots; ++m)
            another = another || (m != k && m_slotTypes[static_cast<size_t>(m)] >= 2);
        // No other slot holds a computer player, so emptying this one would leave no opponent; the
        // old type returns.
        if (!another)
        {
            ComboSelect(dialog, SetupControl::FirstSlotType + k, o);
            t = o;
        }
    }
    m_slotTypes[slot] = t;
    if (m_rpg != 0)
    {
        if (t != 0)
            ShowControl(dialog, SetupControl::FirstSlotChoice + k, true);
        else
        {
            // An empty slot also gives up its hero, so a player put there later begins with the
            // first one.
            m_slotChoices[slot] = 0;
            ComboSelect(dialog, SetupControl::FirstSlotChoice + k, 0);
            ShowControl(dialog, SetupControl::FirstSlotChoice + k, false);
        }
        ShowCharacterInfo(dialog, k);
    }
    else
        ShowControl(dialog, SetupControl::FirstSlotChoice + k, t != 0 && RaceMode(dialog) != 0);
    ShowStartSigns(dialog);
}

void CGameSetupScreen::UpdateRaceVisibility(CIfDialog* dialog)
{
    if (m_rpg == 0)
    {
        const int32_t mode = RaceMode(dialog);
        // Open slots come before the closed ones, so the first -1 ends the loop. A slot with
        // nobody is passed over and its race list stays hidden.
        for (int32_t k = 0; k < Slots && m_slotTypes[static_cast<size_t>(k)] != -1; ++k)
        {
            if (m_slotTypes[static_cast<size_t>(k)] != 0)
                ShowControl(dialog, SetupControl::FirstSlotChoice + k, mode != 0);
        }
    }
    ShowStartSigns(dialog);
}

// In a role-playing game fills each slot's choice list with the profile's heroes and sets every
// choice to the first one; callers that need the old hero put it back afterwards. In a skirmish
// only the heading for the races is shown, and only when there are at least two.
void CGameSetupScreen::FillHeroLists(CIfDialog* dialog)
{
    if (m_rpg != 0)
    {
        ShowControl(dialog, SetupControl::ChoiceHeading, true);
        SetControlText(dialog, SetupControl::ChoiceHeading, TranslateKey("translateScriptSelectHero"));
        std::vector<CWStr> heroes;
        const int32_t count = InterfaceService().GetRPGCharacterCount();
        for (int32_t k = 0; k < count; ++k)
        {
            const CRPGCharacterData* hero = InterfaceService().GetRPGCharacter(k);
            CWStr text;
            if (hero != nullptr)
                TranslateFormatF(text, "translateRPGSelectCharacterFormat", hero->m_sName, hero->m_nLevel);
            // An entry without data is added as an empty text, so that the place in the list
            // remains the hero's number in the store.
            heroes.push_back(text);
        }
        for (int32_t k = 0; k < Slots; ++k)
        {
            ShowControl(dialog, SetupControl::FirstSlotChoice + k, m_slotTypes[static_cast<size_t>(k)] >= 1);
            CIfComboBox* combo = Combo(dialog, SetupControl::FirstSlotChoice + k);
            ComboReset(combo);
            for (const CWStr& text : heroes)
                ComboAdd(combo, text);
            ComboSelect(dialog, SetupControl::FirstSlotChoice + k, 0);
            m_slotChoices[static_cast<size_t>(k)] = 0;
            ShowCharacterInfo(dialog, k);
        }
        return;
    }
    if (m_raceCount >= 2)
    {
        ShowControl(dialog, SetupControl::ChoiceHeading, true);
        SetControlText(dialog, SetupControl::ChoiceHeading, TranslateKey("translateMultiplayerRaces"));
    }
}

// Any old window of the slot is closed first, so a call is also the way to remove it: when the
// list is hidden, empty or without a selection, nothing new opens. The array keeps the window's
// reference until the next call or CloseInfoWindows.
void CGameSetupScreen::ShowCharacterInfo(CIfDialog* dialog, int32_t slot)
{
    if (m_rpg == 0 || slot < 0 || slot >= Slots)
        return;
    CIfComboBox* combo = Combo(dialog, SetupControl::FirstSlotChoice + slot);
    if (combo == nullptr)
        return;
    CTextWindow*& window = m_infoWindows[static_cast<size_t>(slot)];
    if (window != nullptr)
    {
        window->Close();
        window->Release();
        window = nullptr;
    }
    const int32_t selection = combo->GetCurSel();
    if (!IsShown(combo) || ComboCount(combo) == 0 || selection < 0 || selection >= ComboCount(combo))
        return;
    const CRPGCharacterData* hero = Character(selection);
    if (hero == nullptr || hero->m_typeId == -1)
        return;
    CWStr text = hero->m_sName;
    text += HeroExperienceText(*hero);
    // The combo's own rectangle reaches over its drop-down list; the info goes over the field the player sees.
    const CIfControl* field = combo->GetEdit();
    const SIfRect rect = field != nullptr ? field->GetRect() : combo->GetRect();
    window = new CTextWindow;
    if (window->CreateText(text, rect, 0, CTextWindow::MarkupFlag, nullptr, nullptr, nullptr, -1, 0, -1) == 0)
    {
        window->Release();
        window = nullptr;
        return;
    }
}

// Hides the set-up dialog and closes the hint and info windows, then opens the hero selection with
// the current hero, or hero 0 if no slot has the player. The dialog comes back through
// EventHeroSelectionClosed, whose handler shows the info windows again.
void CGameSetupScreen::OpenCharacterDialog(CIfDialog* dialog, int32_t flags)
{
    CloseHintWindow();
    const int32_t slot = FirstPlayerSlot();
    const int32_t hero = slot >= 0 ? m_slotChoices[static_cast<size_t>(slot)] : 0;
    if (dialog != nullptr)
        dialog->Show(0);
    for (CTextWindow*& window : m_infoWindows)
    {
        if (window != nullptr)
        {
            window->Close();
            window->Release();
            window = nullptr;
        }
    }
    SetCurrentScreenWindow(SelectRPGCharacterDialog(hero, dialog, flags));
}

CIfDialog* SelectRPGCharacterDialog(int32_t hero, CIfDialog* setup, int32_t flags)
{
    // The hero screens of the profile come later: the selection ends at once. It shows the set-up dialog again and
    // answers with the hero it was opened with, or, with an empty store, goes back to the menu as Back does.
    if (setup == nullptr)
        return nullptr;
    setup->Show(1);
    SetCurrentScreenWindow(setup);
    // The message below can close the dialog and drop other references to it, so one is held here
    // until the call is over.
    CRefCountedPtr<CIfDialog> hold(setup);
    if (InterfaceService().GetRPGCharacterCount() == 0)
    {
        const auto page = static_cast<int32_t>((GetInterfaceState().pendingMenuScreen >> 8) & 0xFF);
        setup->SendMessage(IfEventActivated, (page << 8) | SetupControl::Back, 0);
    }
    else
        setup->SendMessage(SetupControl::EventHeroSelectionClosed, hero, flags);
    return setup;
}

void CGameSetupScreen::ShowAllCharacterInfo(CIfDialog* dialog)
{
    for (int32_t slot = 0; slot < Slots; ++slot)
        ShowCharacterInfo(dialog, slot);
}

// Checks the selection and turns the screen's state into m_setup; 1 means OnClosed can start the
// game from it. The checks come before m_setup is touched, so a 0 leaves the screen usable as it
// was. A role-playing game also needs an unlocked level and a real hero in the player's slot.
int32_t CGameSetupScreen::StartGame(CIfDialog* dialog)
{
    m_random = Hooks().seed != nullptr ? Hooks().seed() : ReadTickCount();
    const int32_t line = SelectedLine(dialog);
    if (line < 0)
        return 0;
    const auto index = static_cast<size_t>(line);
    if (m_rpg != 0)
    {
        const int32_t slot = FirstPlayerSlot();
        if (m_enabled[index] == 0 || slot < 0 ||
            ComboCount(Combo(dialog, SetupControl::FirstSlotChoice + slot)) == 0 ||
            Character(m_slotChoices[static_cast<size_t>(slot)]) == nullptr)
            return 0;
    }
    const CGuid level = m_listed[index];
    CLevelDesc desc;
    if (!DescribeLevel(level, desc))
        return 0;
    m_setup = CGameSetupInfo();
    m_setup.mission = level;
    // From here on m_setup and m_instance share the instance. DestroyInstance will not destroy it
    // any more, and OnClosed takes the filled pointer as the sign that a game is to start.
    m_setup.gameTypeScript = m_instance;
    const bool random = RandomPositionsChecked(dialog);
    const int32_t event8 = GameTypeEvent(8);
    const int32_t event9 = GameTypeEvent(9);
    const int32_t event10 = GameTypeEvent(10);
    m_setup.startFlags = (event8 != 0 ? CGameSetupInfo::FlagCommand8 : 0u) |
                         (event9 != 0 ? CGameSetupInfo::FlagCommand9 : 0u) |
                         (event10 != 0 ? CGameSetupInfo::FlagCommand10 : 0u) |
                         (random ? CGameSetupInfo::FlagRandomPositions : 0u);
    if (m_rpg != 0)
    {
        // Role-playing games also receive all accepted levels and 100 draws for the order of the
        // next ones.
        m_setup.rpgLevels = m_accepted;
        for (int32_t k = 0; k < RandomValues; ++k)
            m_setup.nextLevelOrder.push_back(static_cast<int32_t>(Rand()));
    }
    if (random)
    {
        std::array<int32_t, Slots> races = {};
        // Heroes are already in m_slotChoices, but a skirmish's races live only in the lists.
        // Those are copied out, shuffled together with the slot types and then written back,
        // because FillSlots reads them from the lists.
        std::array<int32_t, Slots>& choices = m_rpg != 0 ? m_slotChoices : races;
        if (m_rpg == 0)
        {
            for (int32_t k = 0; k < Slots; ++k)
                races[static_cast<size_t>(k)] = ComboSelection(dialog, SetupControl::FirstSlotChoice + k);
        }
        ShuffleSetupSlots(m_slotTypes, choices, &DrawFromScreen, this);
        if (m_rpg == 0)
        {
            for (int32_t k = 0; k < Slots; ++k)
                ComboSelect(dialog, SetupControl::FirstSlotChoice + k, races[static_cast<size_t>(k)]);
        }
    }
    // FillSlots takes the entries from m_level, so it must describe the level being started.
    m_level = desc;
    FillSlots(dialog);
    // Every AI script was loaded once for this start; the instances hold their own references.
    ReleaseHeld();
    return 1;
}

// Writes one record for each entry of the set-up. The records follow the level's entries, while
// the screen's slots count only present ones: with entries 0 and 3 present, slot 1 fills record 3,
// and records 1 and 2 are closed. Races left open are drawn here.
void CGameSetupScreen::FillSlots(CIfDialog* dialog)
{
    const bool fixedRaces = GameTypeEvent(9) == 0 && RandomPositionsChecked(dialog);
    const int32_t r0 = m_races.FirstRaceEntry();
    // Holds each computer player's script after its first use, so two slots with the same one load
    // it once but get an instance each. The references are given back at the end.
    std::vector<CCompiledScript*> loaded(m_aiPlayers.size(), nullptr);
    int32_t next = 0;
    for (int32_t e = 0; e < CGameSetupInfo::Slots; ++e)
    {
        const auto entry = static_cast<size_t>(e);
        m_setup.slotScripts[entry] = nullptr;
        m_setup.names[entry] = CWStr();
        if (e >= Slots || !IsPresent(m_level.m_aPlayers[e]) || next >= Slots)
        {
            m_setup.slots[entry] = CGameSetupInfo::KindClosed;
            continue;
        }
        const int32_t s = next++;
        const int32_t type = m_slotTypes[static_cast<size_t>(s)];
        // Stays closed for nobody and for a type beyond the computer players found.
        uint32_t kind = CGameSetupInfo::KindClosed;
        int32_t local = 0;
        if (type == 1)
        {
            kind = CGameSetupInfo::KindHuman;
            local = 1;
            m_setup.names[entry] = CPlayerProfile::GetCurrentName();
        }
        else if (type >= 2 && type - 2 < static_cast<int32_t>(m_aiPlayers.size()))
        {
            kind = CGameSetupInfo::KindComputer;
            const auto ai = static_cast<size_t>(type - 2);
            if (loaded[ai] == nullptr)
                loaded[ai] = CCompiledScript::GetByFileName(NameOf(m_aiPlayers[ai]).c_str());
            if (loaded[ai] != nullptr)
                m_setup.slotScripts[entry] = CScriptInstance::Create(loaded[ai], nullptr);
        }
        int32_t race = 0;
        // BuildLists does not read the races for a role-playing game, so m_races is normally empty
        // here and the first playable race is read from the table, or 0 if there is none.
        if (m_rpg != 0)
            race = m_races.playable.empty() ? ReadRaces().playable.empty() ? 0 : ReadRaces().playable[0]
                                            : m_races.playable[0];
        else if (fixedRaces)
        {
            race = EntryRace(m_level.m_aPlayers[e]);
            int32_t lower = 0;
            const auto& table = CParamDatabase::Instance().GetRaceTable();
            for (int32_t r = 0; r < race && r < table.GetSize(); ++r)
                lower += table[r] != nullptr ? 1 : 0;
            ComboSelect(dialog, SetupControl::FirstSlotChoice + s, r0 + lower);
        }
        else
        {
            // A random or "not this race" entry becomes a fixed race now, and the list is set to
            // the entry that was drawn.
            const SResolvedRace resolved = ResolveRaceChoice(
                m_races, ComboSelection(dialog, SetupControl::FirstSlotChoice + s), &DrawFromScreen, this);
            race = resolved.race;
            ComboSelect(dialog, SetupControl::FirstSlotChoice + s, resolved.shown);
        }
        // The race goes into bits 8 to 15, beside the kind and the flag for the local player: race
        // 3 adds 0x300.
        m_setup.slots[entry] = (static_cast<uint32_t>(race & 0xFF) << 8) |
                               (local != 0 ? CGameSetupInfo::LocalHuman : 0u) | kind;
        if (m_rpg != 0 && kind == CGameSetupInfo::KindHuman)
        {
            if (const CRPGCharacterData* hero = Character(m_slotChoices[static_cast<size_t>(s)]))
                m_setup.characters[entry] = *hero;
        }
        const char* typeText = kind == CGameSetupInfo::KindComputer ? "AI"
                               : kind == CGameSetupInfo::KindClosed ? "none"
                                                                    : "player";
        char text[600];
        std::snprintf(text, sizeof(text), "slot:%d, typ:%s(%d), rasa:%s, local:%d, name:%s\n", e, typeText,
                      static_cast<int>(kind), GetRaceText(race).ToStr().c_str(), local,
                      m_setup.names[entry].ToStr().c_str());
        DPNetTraceLog2(text);
    }
    for (CCompiledScript* module : loaded)
        CCompiledScript::Release(module);
}

// Ends the screen in one of two ways. If StartGame has filled m_setup, the game is started from
// it; otherwise the instances are destroyed. In both cases the lists and the cache are emptied,
// and the next Init builds them again.
void CGameSetupScreen::OnClosed(CIfDialog* /*dialog*/)
{
    CloseInfoWindows();
    if (m_setup.gameTypeScript != nullptr)
    {
        // The set-up holds the same pointer, so it is only dropped here and not destroyed.
        m_instance = nullptr;
        const CGameSetupInfo setup = m_setup;
        const CStr level = NameOf(setup.mission);
        // The set-up is copied and the member cleared before the start. Once the game has the
        // scripts, neither the destructor nor a later close can find them here and destroy them.
        m_setup = CGameSetupInfo();
        const int32_t started = m_rpg != 0 ? StartWithRPGGame(setup) : StartWithGame(setup);
        if (started == 0)
        {
            // A start that fails hands the scripts back; one that succeeds has given them to the game.
            TraceLog("Game set-up: the game on \"%s\" did not start\n", level.c_str());
            CScriptInstance::Destroy(setup.gameTypeScript);
            for (CScriptInstance* script : setup.slotScripts)
                CScriptInstance::Destroy(script);
            // OnEvent reads this after the call and brings the screen back.
            m_startFailed = true;
        }
    }
    else
    {
        if (m_instance != nullptr)
            CScriptInstance::Destroy(m_instance);
        m_instance = nullptr;
        for (CScriptInstance*& script : m_setup.slotScripts)
        {
            CScriptInstance::Destroy(script);
            script = nullptr;
        }
    }
    ReleaseHeld();
    m_cache.clear();
    m_gameTypes.clear();
    m_official.clear();
    m_listed.clear();
    m_accepted.clear();
    m_variants.clear();
    m_enabled.clear();
    m_previousTitles.clear();
    m_baseNames.clear();
    m_slotTexts.clear();
    m_aiPlayers.clear();
}

void CGameSetupScreen::ShowAfterFailedStart()
{
    // The set-up screen of the rules it was opened for (the pending screen), else the main menu of the page; a
    // message box over it says what happened.
    const uint32_t pending = GetInterfaceState().pendingMenuScreen & 0xFFFF;
    const auto page = static_cast<int32_t>((pending >> 8) & 0xFF);
    const auto screen = static_cast<int32_t>(pending & 0xFF);
    const CIfDialog* before = GetCurrentScreenWindow();
    if (screen == MenuScreen::Skirmish || screen == MenuScreen::SingleRolePlaying)
        ShowMenuScreen(static_cast<int32_t>(pending));
    CIfDialog* shown = GetCurrentScreenWindow();
    // A screen that could not be opened shows itself in three ways: there is no window, it is
    // still the one from before, or it is not open. The main menu of the same page then takes its
    // place, so the message box has a screen behind it.
    if (shown == nullptr || shown == before || shown->IsOpen() == 0)
    {
        TraceLog("Game set-up: screen 0x%04x cannot be shown again, back to the main menu\n", pending);
        ShowMenuScreen((page << 8) | MenuScreen::MainMenu);
    }
    const CWStr text = TranslatedOr("translateGameStartFailed", CStr("The game could not be started."));
    ShowMessageBox(text.c_str(), MessageBoxType::Ok, nullptr, nullptr, nullptr, nullptr, 0, 1, 1);
}

// Stores what the controls show, so it has to run while the dialog still exists. Each mode has a
// value of its own, so a role-playing set-up does not overwrite the skirmish one. Without a
// selected level or an instance nothing is saved.
void CGameSetupScreen::SaveSettings(CIfDialog* dialog)
{
    const int32_t line = SelectedLine(dialog);
    if (line < 0 || m_instance == nullptr)
        return;
    SGameSetupSettings settings;
    settings.level = NameOf(m_listed[static_cast<size_t>(line)]);
    // After a successful StartGame the script has already been released and the pointer is null,
    // so the name then comes from the selected line of the game type list.
    if (m_script != nullptr)
        settings.gameType = NameOf(m_script->GetFileId());
    else if (const int32_t type = ComboSelection(dialog, SetupControl::GameType);
             type >= 0 && type < static_cast<int32_t>(m_gameTypes.size()))
        settings.gameType = NameOf(m_gameTypes[static_cast<size_t>(type)]);
    for (int32_t k = 0; k < Options; ++k)
    {
        const CIfControl* combo = Control(dialog, SetupControl::FirstOption + k);
        // A hidden row is stored as -1, which RestoreSettings passes over.
        settings.options[static_cast<size_t>(k)] =
            IsShown(combo) ? ComboSelection(dialog, SetupControl::FirstOption + k) : -1;
    }
    for (int32_t k = 0; k < Slots; ++k)
    {
        const CIfControl* type = Control(dialog, SetupControl::FirstSlotType + k);
        const CIfControl* choice = Control(dialog, SetupControl::FirstSlotChoice + k);
        settings.slotTypes[static_cast<size_t>(k)] =
            IsShown(type) ? ComboSelection(dialog, SetupControl::FirstSlotType + k) : -1;
        // A disabled list shows a race fixed by the level, not one the user chose, so it is stored
        // as -1 too.
        settings.choices[static_cast<size_t>(k)] =
            IsShown(choice) && IsEnabled(choice) ? ComboSelection(dialog, SetupControl::FirstSlotChoice + k) : -1;
    }
    settings.randomPositions = IsChecked(dialog, SetupControl::RandomPositions) ? 1 : 0;
    const std::vector<uint8_t> bytes = settings.Write();
    CSettingsKey key(CSettingsKey::Root(), "Save");
    key.SetBinary(m_rpg != 0 ? "SkirmishRPGConfig" : "SkirmishConfig", bytes.data(),
                  static_cast<int32_t>(bytes.size()));
}

// Restores the saved set-up in order of dependence: the game type decides the levels and options,
// the level resets the slots, and the slots come last. Each value is used only if its list still
// has it, so settings that no longer fit leave the defaults in place.
void CGameSetupScreen::RestoreSettings(CIfDialog* dialog)
{
    CSettingsKey key(CSettingsKey::Root(), "Save");
    std::vector<uint8_t> bytes;
    SGameSetupSettings settings;
    if (!key.QueryBinary(m_rpg != 0 ? "SkirmishRPGConfig" : "SkirmishConfig", bytes) ||
        !SGameSetupSettings::Read(bytes, settings))
        return;
    // In a role-playing game the level brings its own game type through ApplyLevelGameType, so the
    // saved one is not used.
    if (m_rpg == 0)
    {
        for (size_t k = 0; k < m_gameTypes.size(); ++k)
        {
            if (EqualNoCase(NameOf(m_gameTypes[k]).c_str(), settings.gameType.c_str()) &&
                static_cast<int32_t>(k) < ComboCount(Combo(dialog, SetupControl::GameType)))
            {
                ComboSelect(dialog, SetupControl::GameType, static_cast<int32_t>(k));
                SelectGameType(dialog, static_cast<int32_t>(k));
                break;
            }
        }
    }
    for (size_t k = 0; k < m_listed.size(); ++k)
    {
        bool match = false;
        if (m_rpg != 0)
        {
            // Any variant of a line counts as that line, since the saved level may be another
            // variant than the one drawn this time.
            for (const CGuid& variant : m_variants[k])
                match = match || EqualNoCase(NameOf(variant).c_str(), settings.level.c_str());
        }
        else
            match = EqualNoCase(NameOf(m_listed[k]).c_str(), settings.level.c_str());
        CIfListBox* list = LevelListBox(dialog);
        if (match && list != nullptr && static_cast<int32_t>(k) < list->GetCount())
        {
            list->SetCurSel(static_cast<int32_t>(k));
            list->EnsureVisible(static_cast<int32_t>(k));
            SelectLevel(dialog, static_cast<int32_t>(k), 0);
            break;
        }
    }
    for (int32_t k = 0; k < Options; ++k)
    {
        const int32_t value = settings.options[static_cast<size_t>(k)];
        CIfComboBox* combo = Combo(dialog, SetupControl::FirstOption + k);
        if (IsShown(combo) && value >= 0 && value < ComboCount(combo))
        {
            combo->SelectItem(value);
            SetOption(dialog, k, value);
        }
    }
    if (m_rpg == 0)
    {
        SetChecked(dialog, SetupControl::RandomPositions, settings.randomPositions != 0);
        UpdateRaceVisibility(dialog);
    }
    // Filled slots are restored before empty ones, because SetSlotType will not empty the last
    // computer player's slot. With types 1, 0, 2 saved and the default opponent in slot 1, the
    // first pass puts a computer player into slot 2, and only then can the second pass empty slot
    // 1.
    for (const bool firstPass : {true, false})
    {
        for (int32_t k = 0; k < Slots; ++k)
        {
            const int32_t type = settings.slotTypes[static_cast<size_t>(k)];
            if ((type > 0) != firstPass || type < 0)
                continue;
            CIfComboBox* types = Combo(dialog, SetupControl::FirstSlotType + k);
            if (IsShown(types) && type < ComboCount(types))
            {
                types->SelectItem(type);
                SetSlotType(dialog, k, type);
            }
            const int32_t choice = settings.choices[static_cast<size_t>(k)];
            CIfComboBox* choices = Combo(dialog, SetupControl::FirstSlotChoice + k);
            // Tested after the type has been set, since that is what shows or hides the choice
            // list.
            if (IsShown(choices) && IsEnabled(choices) && choice >= 0 && choice < ComboCount(choices))
            {
                choices->SelectItem(choice);
                m_slotChoices[static_cast<size_t>(k)] = choice;
                if (m_rpg != 0)
                {
                    FillLevelList(dialog, 0);
                    ShowCharacterInfo(dialog, k);
                }
            }
        }
    }
}

// A skirmish has no hero button, so it is hidden and the three buttons of the menu move into the
// gap. With the hero button at 400 and Load at 430, each moves by 400 - 430 = -30. Distances are
// relative, so a second call on the same dialog would move nothing more.
void CGameSetupScreen::LayoutRTS(CIfDialog* dialog)
{
    CIfControl* hero = Control(dialog, SetupControl::CreateHero);
    CIfControl* load = Control(dialog, SetupControl::Load);
    if (hero == nullptr)
        return;
    hero->Show(0);
    if (load == nullptr)
        return;
    const int32_t dy = hero->GetRect().top - load->GetRect().top;
    for (const int32_t id : {SetupControl::Load, SetupControl::Back, SetupControl::Exit})
    {
        if (CIfControl* control = Control(dialog, id))
            control->MoveBy(0, dy);
    }
}

// The game type is not chosen by hand here, so its row is hidden and the option rows move up to
// it: a label at 100 and a first option at 140 give a shift of -40 for all of them.
void CGameSetupScreen::LayoutRPG(CIfDialog* dialog)
{
    ShowControl(dialog, SetupControl::GameTypeLabel, false);
    ShowControl(dialog, SetupControl::GameType, false);
    const CIfControl* label = Control(dialog, SetupControl::GameTypeLabel);
    const CIfControl* first = Control(dialog, SetupControl::FirstOptionLabel);
    if (label != nullptr && first != nullptr)
    {
        const int32_t dy = label->GetRect().top - first->GetRect().top;
        for (int32_t k = 0; k < Options; ++k)
        {
            for (const int32_t id : {SetupControl::FirstOptionLabel + k, SetupControl::FirstOption + k})
            {
                if (CIfControl* control = Control(dialog, id))
                    control->MoveBy(0, dy);
            }
        }
    }
    ShowControl(dialog, SetupControl::RandomPositions, false);
    // The box is hidden but set, so StartGame mixes the places in each role-playing game.
    SetChecked(dialog, SetupControl::RandomPositions, true);
    UpdateRaceVisibility(dialog);
}

namespace
{
CRefCountedPtr<CIfDialog>& NetworkSetupDialog()
{
    // Made with new and not deleted, so no static destructor releases the dialog at the end of the
    // program, when the interface may be gone.
    static CRefCountedPtr<CIfDialog>* dialog = new CRefCountedPtr<CIfDialog>;
    return *dialog;
}
} // namespace

// Begins with a line break, because ShowCharacterInfo puts it straight after the hero's name. The
// experience is cut to whole points, so 1234.9 is shown as 1234, beside the points needed for the
// next level.
CWStr HeroExperienceText(const CRPGCharacterData& hero)
{
    CWStr text = u"\n";
    CWStr line;
    TranslateFormatF(line, "translateUnitTowerExpLevelFormat", hero.m_nLevel);
    text += line;
    text += u"\n";
    TranslateFormatF(line, "translateUnitTowerExpPointsFormat", static_cast<int32_t>(hero.m_dExperience),
                     NextExperienceThreshold(hero));
    text += line;
    return text;
}

// Holds a counted reference until another dialog or null is set, so the closing dialog has to be
// replaced by null for it to be freed.
void SetNetworkSetupDialog(CIfDialog* dialog)
{
    NetworkSetupDialog() = CRefCountedPtr<CIfDialog>(dialog);
}

CIfDialog* GetNetworkSetupDialog()
{
    return NetworkSetupDialog().Get();
}

// Draws through the one set-up screen object, which has its own m_level and sign texture, into the
// network dialog. Without such a dialog nothing happens and the screen object is not made.
void RefreshNetworkMapPreview()
{
    if (CIfDialog* dialog = GetNetworkSetupDialog())
        GetGameSetupScreen().ShowMapPreview(dialog);
}

void RefreshNetworkStartSigns()
{
    if (CIfDialog* dialog = GetNetworkSetupDialog())
        GetGameSetupScreen().ShowStartSigns(dialog);
}

void ReleaseMapPreviewTextures()
{
    // Goes through GetGameSetupScreen, so a call without a screen object makes one;
    // GameSetupScreenExists can be asked first.
    GetGameSetupScreen().ReleaseMapPreviewTextures();
}

namespace
{

// Made on first use (the interface's start-up objects make it first) and released by their shut-down, when the
// screen's dialog has closed and given back what it held of other subsystems.
CGameSetupScreen*& SetupScreenSlot()
{
    static CGameSetupScreen* screen = nullptr;
    return screen;
}

} // namespace

CGameSetupScreen& GetGameSetupScreen()
{
    CGameSetupScreen*& screen = SetupScreenSlot();
    if (screen == nullptr)
        screen = new CGameSetupScreen;
    return *screen;
}

// Deleting null is allowed, so a second call does nothing. The cleared pointer means that a later
// GetGameSetupScreen makes a new object, which would then need releasing again.
void ReleaseGameSetupScreen()
{
    CGameSetupScreen*& screen = SetupScreenSlot();
    delete screen;
    screen = nullptr;
}

// Looks at the pointer without making the object, unlike GetGameSetupScreen.
bool GameSetupScreenExists()
{
    return SetupScreenSlot() != nullptr;
}

int32_t GameSetupScreenProc(CIfDialog* dialog, int32_t code, int32_t id, int32_t param)
{
    return GetGameSetupScreen().OnEvent(dialog, code, id, param);
}
