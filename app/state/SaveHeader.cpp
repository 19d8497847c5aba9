// The first two rows of a saved game (the header of the dialogs and the players record), the title and played
// time of its description and the names of save files.
#include "app/state/SaveHeader.h"

#include "app/state/CGame.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CStream.h"
#include "core/CodePage.h"
#include "core/Format.h"
#include "core/ResourcePath.h"
#include "core/StringTable.h"
#include "core/Translation.h"
#include "objects/CParamDatabase.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/natives/CampaignNatives.h"
#include "ui/services/CInterfaceService.h"
#include "world/CTerrainData.h"
#include "world/CW.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{

constexpr int32_t SavePatternString = 6914; // "*.sav"
constexpr int32_t ThumbnailString = 6922;   // "%s.jpg"
constexpr uint32_t TicksPerSecond = 30;
constexpr uint32_t TicksPerMinute = 30 * 60;
constexpr uint32_t TicksPerHour = 30 * 3600;
constexpr int32_t HumanControl = 1;
constexpr int32_t NetworkSaveGroup = 255; // the campaign group of the network save folders

// Null selects the system clock; GetSaveClockTime tests this on each call, so the clock can be
// changed at any time.
SaveClockFunction g_saveClock = nullptr;

// The C library counts years from 1900 and months from 0, hence the two offsets. The milliseconds
// keep their default, because std::time is read in whole seconds.
CSystemTime SystemClockUtc()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    CSystemTime time;
    time.year = static_cast<uint16_t>(utc.tm_year + 1900);
    time.month = static_cast<uint16_t>(utc.tm_mon + 1);
    time.dayOfWeek = static_cast<uint16_t>(utc.tm_wday);
    time.day = static_cast<uint16_t>(utc.tm_mday);
    time.hour = static_cast<uint16_t>(utc.tm_hour);
    time.minute = static_cast<uint16_t>(utc.tm_min);
    time.second = static_cast<uint16_t>(utc.tm_sec);
    return time;
}

// The eight fields must stay in the order in which ReadTime lists them, since the stream holds
// nothing to tell them apart.
void WriteTime(CStream& stream, const CSystemTime& time)
{
    for (uint16_t field : {time.year, time.month, time.dayOfWeek, time.day, time.hour, time.minute, time.second,
                           time.milliseconds})
        stream.WriteUShort(field);
}

void ReadTime(CStream& stream, CSystemTime& time)
{
    for (uint16_t* field : {&time.year, &time.month, &time.dayOfWeek, &time.day, &time.hour, &time.minute,
                            &time.second, &time.milliseconds})
        stream.ReadUShort(*field);
}

void WriteRect(CStream& stream, const CInt4& rect)
{
    stream.WriteInt(rect.left).WriteInt(rect.top).WriteInt(rect.right).WriteInt(rect.bottom);
}

// Wide text in the narrow code page (characters without a narrow form become "-").
CStr ToNarrow(const CWStr& text)
{
    // The call without a buffer only asks for the size, which counts the terminating null, so a
    // size of 1 means empty text.
    const int32_t size = WideToMultiByte(nullptr, text.c_str(), 0);
    if (size <= 1)
        return CStr();
    std::vector<char> buffer(static_cast<size_t>(size));
    WideToMultiByte(buffer.data(), text.c_str(), size);
    return CStr(buffer.data());
}

// Converts byte by byte, which suits single-byte text; the callers here pass digits only. The cast
// keeps bytes above 127 from turning negative.
CWStr Widen(const char* text)
{
    CWStr out;
    for (const char* c = text; *c != '\0'; ++c)
        out += AnsiToWideChar(static_cast<uint8_t>(*c));
    return out;
}

// The GUID and type word the file system has under a name (zero and 0 without such a file).
void CurrentFileIdentity(const CStr& name, CGuid& guid, uint32_t& typeWord)
{
    CSWDFileInfo info;
    // Both outputs are cleared before the look-up, so a missing file leaves an unset GUID, and
    // callers can test for that.
    guid = CGuid();
    typeWord = 0;
    if (CSWDFileSystem::Instance().Lookup(name, info) == nullptr)
        return;
    typeWord = info.typeWord;
    // A file may be known without a GUID; the type word is then set while the GUID stays unset.
    if (info.guid)
        guid = info.guid->GetGuid();
}

// Whether the file system has a file of that name, or of that GUID. (Archive entries may carry no file time, so the
// look-up decides, not the time.)
bool NameExists(const CStr& name)
{
    CSWDFileInfo info;
    return !name.IsEmpty() && CSWDFileSystem::Instance().Lookup(name, info) != nullptr;
}

// Goes by way of the name: the GUID is turned into a file name, which must then be found itself.
// An unset GUID is refused before any look-up.
bool GuidExists(const CGuid& guid)
{
    CStr name;
    return guid.IsSet() && NameExists(CSWDFileSystem::Instance().GetNameByGuid(name, guid));
}

CStr Digits(uint32_t value, bool padded)
{
    return padded ? StrFormat("%02u", value) : StrFormat("%u", value);
}

} // namespace

void SetSaveClock(SaveClockFunction clock)
{
    g_saveClock = clock;
}

CSystemTime GetSaveClockTime()
{
    return g_saveClock != nullptr ? g_saveClock() : SystemClockUtc();
}

// The fields carry no tags, so their order is the format: ReadSaveHeaderFields must take them in
// exactly this sequence, and a change to one function needs the same change in the other.
void WriteSaveHeader(CStream& stream, const CWStr& description)
{
    stream.WriteUInt(SaveVersionWord);
    WriteWStr(stream, description);
    WriteTime(stream, GetSaveClockTime());
    CWStr title;
    uint32_t played = 0;
    GetMissionTitle(title, played);
    WriteWStr(stream, title);
    stream.WriteUInt(played);

    // Each database is stored with its name and type word besides its GUID, because ReadSaveHeader
    // decides by the type word whether the name or the GUID identifies it.
    const CRecord16Array& databases = CParamDatabase::Instance().GetLoadedFileIds();
    stream.WriteInt(databases.GetSize());
    for (int32_t i = 0; i < databases.GetSize(); ++i)
    {
        CStr name;
        CWStr display;
        uint32_t typeWord = 0;
        GetParFileInfo(databases[i], name, display, typeWord);
        databases[i].Save(stream);
        WriteStr(stream, name);
        WriteWStr(stream, display);
        stream.WriteUInt(typeWord);
    }
    GetCurrentTerrainId().Save(stream);

    int32_t players = 0;
    for (int32_t i = 0; i < CGame::MaxPlayers; ++i)
        players += CGame::GetPlayer(i) != nullptr ? 1 : 0;
    int32_t worlds = 0;
    for (int32_t i = 0; i < CGame::MaxWorlds; ++i)
        worlds += CGame::GetWorld(i) != nullptr ? 1 : 0;
    // The world count must equal the number of entries the loop below writes, so the count and the
    // loop skip empty slots by the same test.
    stream.WriteInt(players).WriteInt(worlds);
    for (int32_t i = 0; i < CGame::MaxWorlds; ++i)
    {
        const CW* world = CGame::GetWorld(i);
        if (world == nullptr)
            continue;
        CStr land;
        // Name and GUID are both stored, so that loading can find the land by either and notice
        // when the name now leads to a different GUID.
        CSWDFileSystem::Instance().GetNameByGuid(land, world->m_LevelInfo.m_guidLevel);
        WriteStr(stream, land);
        world->m_LevelInfo.m_guidLevel.Save(stream);
        WriteRect(stream, world->m_rect);
    }
}

int32_t ReadSaveHeaderFields(CStream& stream, CSaveHeaderInfo& info)
{
    // Starting from a fresh record keeps the fields of an earlier save out of the result when the
    // function returns early.
    info = CSaveHeaderInfo();
    stream.ReadUInt(info.version);
    ReadWStr(stream, info.description);
    ReadTime(stream, info.time);
    // Byte 2 must be 60 and byte 3 zero; the low 16 bits are not compared. For 0x003C5347 the
    // shifts give 0x3C, which is 60, and 0. Description and time are read before this test, so
    // they are filled in even for a refused version.
    if (((info.version >> 16) & 0xFF) != 60 || (info.version >> 24) != 0)
        return 0;
    ReadWStr(stream, info.missionTitle);
    stream.ReadUInt(info.playedTicks);
    int32_t databases = 0;
    stream.ReadInt(databases);
    // Each entry holds at least its GUID, two counts and its type word.
    if (!stream.IsGood() || !stream.CheckCount(databases, 28))
        return 0;
    // The stream is tested in each round, so data that ends early stops the loop before the stored
    // count is reached.
    for (int32_t i = 0; i < databases && stream.IsGood(); ++i)
    {
        CSaveDatabaseEntry entry;
        entry.guid.Load(stream);
        ReadStr(stream, entry.name);
        ReadWStr(stream, entry.displayName);
        stream.ReadUInt(entry.typeWord);
        info.storedDatabases.push_back(entry);
    }
    info.terrainSet.Load(stream);
    stream.ReadInt(info.playerCount).ReadInt(info.worldCount);
    // Each world holds at least a name count, its GUID and its rectangle.
    if (!stream.IsGood() || info.worldCount > CGame::MaxWorlds || !stream.CheckCount(info.worldCount, 36))
    {
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    for (int32_t i = 0; i < info.worldCount; ++i)
    {
        CStr land;
        CGuid guid;
        CInt4 rect;
        ReadStr(stream, land);
        guid.Load(stream);
        // The failure is noted in the stream's state, which the return value is taken from after
        // the loop.
        if (rect.Load(stream) == 0)
            stream.SetState(CStream::StateNotAllowed);
        // The three vectors run in parallel: index i belongs to the same world in each, and
        // ReadSaveHeader relies on it.
        info.landNames.push_back(land);
        info.landGuids.push_back(guid);
        info.worldRects.push_back(rect);
    }
    return stream.IsGood() ? 1 : 0;
}

// Checks in three passes: databases, missing lands, changed lands. The first problem found is the
// answer, so a missing land is reported even when a land before it has changed. A damaged header
// gets the code of a wrong version, because the field reader answers 0 for both.
int32_t ReadSaveHeader(CStream& stream, CSaveHeaderInfo& info)
{
    if (ReadSaveHeaderFields(stream, info) == 0)
        return SaveHeaderBadVersion;
    for (const CSaveDatabaseEntry& entry : info.storedDatabases)
    {
        CGuid guid = entry.guid;
        uint32_t typeWord = entry.typeWord;
        // Without the supplementary bit, the file now under the stored name counts, so a database
        // whose GUID has changed since the save is still accepted. A supplementary one must exist
        // under the GUID that was stored.
        if ((typeWord & ParSupplementaryBit) == 0)
            CurrentFileIdentity(entry.name, guid, typeWord);
        if ((typeWord & 0xFFFF) != ParFileTypeWord)
        {
            // A failed database check empties the list, so that a caller does not load just the
            // databases accepted before it.
            info.databases.SetSize(0, -1, 1);
            return SaveHeaderBadVersion;
        }
        if (!GuidExists(guid))
        {
            info.missingName = ToNarrow(entry.displayName);
            info.databases.SetSize(0, -1, 1);
            return SaveHeaderDatabaseMissing;
        }
        // This is the GUID found now, which for a database looked up by name may differ from the
        // stored one.
        info.databases.Add(guid);
    }
    for (int32_t i = 0; i < info.worldCount; ++i)
    {
        // Either match is enough: a renamed land is still found by its GUID, and one with a new
        // GUID by its name.
        if (!NameExists(info.landNames[i]) && !GuidExists(info.landGuids[i]))
            return SaveHeaderLandMissing;
    }
    for (int32_t i = 0; i < info.worldCount; ++i)
    {
        CGuid current;
        uint32_t typeWord = 0;
        CurrentFileIdentity(info.landNames[i], current, typeWord);
        // An unset GUID passes: either the land was found by its GUID under another name, or the
        // file has no GUID to compare.
        if (current.IsSet() && current != info.landGuids[i])
            return SaveHeaderLandChanged;
    }
    return SaveHeaderGood;
}

// Records the human players who are in play in the local player's world. Without a local player
// the world index is -1, so every entry stays empty while the fields before them are still
// written.
void WriteGamePlayersRecord(CStream& stream, const CWStr& description, const CGuid* guid)
{
    CSavePlayersRecord record;
    record.network = CGame::GetState() == CGame::StateNetwork ? 1 : 0;
    record.description = description;
    record.guid = guid != nullptr ? *guid : CGuid();
    record.rpg = g_bRPGGame != 0 ? 1 : 0;
    const CLocalPlayer* controller = CGame::GetLocalController();
    const CPlayer* local = controller != nullptr ? controller->GetPlayer() : nullptr;
    record.localPlayer = local != nullptr ? local->GetNumber() : -1;
    const int32_t worldIndex = local != nullptr ? local->GetWorldIndex() : -1;
    for (int32_t i = 0; i < CSavePlayersRecord::Players; ++i)
    {
        const CGamePlayer* gamePlayer = CGame::GetPlayer(i);
        const CPlayer* player = gamePlayer != nullptr && worldIndex >= 0 ? gamePlayer->GetPlayer(worldIndex) : nullptr;
        if (player == nullptr || gamePlayer->m_control != HumanControl || player->IsInPlay() == 0)
            continue;
        // An entry keeps the index of its game player; those skipped stay as empty entries with
        // present 0, and the gaps are not closed.
        CSavePlayerEntry& entry = record.players[i];
        entry.present = 1;
        entry.name = gamePlayer->m_name;
        // Outside role-playing the character name and id keep their defaults, but they are still
        // written to the stream.
        if (record.rpg != 0)
        {
            entry.characterName = gamePlayer->m_rpgData.m_sName;
            entry.characterId = gamePlayer->m_rpgData.m_id;
        }
    }
    WriteSavePlayersRecord(stream, record);
}

void WriteSavePlayersRecord(CStream& stream, const CSavePlayersRecord& record)
{
    stream.WriteUInt(record.network);
    WriteWStr(stream, record.description);
    record.guid.Save(stream);
    stream.WriteUInt(record.rpg).WriteInt(record.localPlayer);
    // All 16 entries are written, present or not, so the reader needs no count.
    for (const CSavePlayerEntry& entry : record.players)
    {
        stream.WriteUInt(entry.present);
        WriteWStr(stream, entry.name);
        WriteWStr(stream, entry.characterName);
        entry.characterId.Save(stream);
    }
}

// Must mirror the order of WriteSavePlayersRecord. It returns nothing, so a caller that needs to
// know about a failed read has to ask the stream.
void ReadSavePlayersRecord(CStream& stream, CSavePlayersRecord& record)
{
    record.Clear();
    stream.ReadUInt(record.network);
    ReadWStr(stream, record.description);
    record.guid.Load(stream);
    stream.ReadUInt(record.rpg).ReadInt(record.localPlayer);
    for (CSavePlayerEntry& entry : record.players)
    {
        stream.ReadUInt(entry.present);
        ReadWStr(stream, entry.name);
        ReadWStr(stream, entry.characterName);
        entry.characterId.Load(stream);
    }
}

void GetMissionTitle(CWStr& title, uint32_t& playedTicks)
{
    title = CWStr();
    playedTicks = CGame::GetStepCounter();
    const uint32_t mask = GetActiveWorldsMask();
    const CW* chosen = nullptr;
    int32_t chosenSlot = -1;
    for (int32_t slot = 0; slot < CGame::MaxWorlds; ++slot)
    {
        const CW* world = CGame::GetWorld(slot);
        if (world == nullptr)
            continue;
        // The first world found is taken, and an active one replaces it only while the choice is
        // inactive. With worlds 0, 1 and 2 and a mask of 6, slot 0 is chosen first, slot 1
        // replaces it and slot 2 changes nothing. The null test must come first: it keeps the
        // initial -1 out of the shift.
        if (chosen == nullptr ||
            ((mask & (1u << chosenSlot)) == 0 && (mask & (1u << slot)) != 0))
        {
            chosen = world;
            chosenSlot = slot;
        }
    }
    // The played ticks are set by now, so without a named world only the title stays empty.
    if (chosen == nullptr || chosen->m_levelName.IsEmpty())
        return;
    const CStr& name = chosen->m_levelName;
    constexpr const char* Prefix = "translate";
    const size_t prefixLength = std::strlen(Prefix);
    if (std::strncmp(name.c_str(), Prefix, prefixLength) == 0)
    {
        // Builds the autosave variant of the key: "translateFoo" becomes "translateAutosaveFoo".
        // It is used only when a translation exists; otherwise the plain name is translated below.
        const CStr autosaveKey = CStr(Prefix) + "Autosave" + (name.c_str() + prefixLength);
        if (HasTranslation(autosaveKey) != 0)
        {
            TranslateToStr(title, autosaveKey);
            return;
        }
    }
    TranslateToStr(title, name);
}

// For 110730 ticks the divisions give 1 hour, 61 minutes and 3691 seconds; the remainders by 60
// leave minutes "01" and seconds "31". Hours are neither padded nor wrapped, so long games count
// on past 24.
CWStr FormatPlayedTime(uint32_t ticks)
{
    const CWStr minutes = Widen(Digits(ticks / TicksPerMinute % 60, true));
    const CWStr seconds = Widen(Digits(ticks / TicksPerSecond % 60, true));
    CWStr out;
    if (ticks / TicksPerHour < 1)
        TranslateFormat(out, "translateSaveLoadMinSecFormat", minutes, seconds);
    else
        TranslateFormat(out, "translateSaveLoadHourMinSecFormat", Widen(Digits(ticks / TicksPerHour, false)), minutes,
                        seconds);
    return out;
}

void FormatSaveTime(CWStr& text)
{
    uint32_t played = 0;
    // The text is output only: GetMissionTitle clears it before setting the title.
    GetMissionTitle(text, played);
    text += u' ';
    text += FormatPlayedTime(played);
}

CStr MakeSaveName(int32_t number)
{
    CStr folder = GetProfileSaveFolder();
    // The backslash is added only where it is missing. An empty folder stays empty, so that the
    // name does not begin with a backslash.
    if (!folder.IsEmpty() && folder.c_str()[folder.GetLength() - 1] != '\\')
        folder += '\\';
    // The extension is taken from the pattern that save files are searched with, so new names
    // match it; ".sav" is used when the string is absent or has no dot.
    const char* pattern = GetResourceString(SavePatternString);
    const char* dot = pattern != nullptr ? std::strrchr(pattern, '.') : nullptr;
    // Six digits are the least width: 42 gives "000042", while 1234567 keeps its seven digits.
    return folder + StrFormat("%06d", number) + (dot != nullptr ? dot : ".sav");
}

int32_t ParseSaveNumber(const char* name)
{
    if (name == nullptr)
        return -1;
    const char* slash = std::strrchr(name, '\\');
    const char* start = slash != nullptr ? slash + 1 : name;
    // Searched only after the last backslash, so a dot in a folder name does not cut the part
    // short.
    const char* dot = std::strrchr(start, '.');
    const std::string part(start, dot != nullptr ? static_cast<size_t>(dot - start) : std::strlen(start));
    int value = 0;
    // Leading digits are enough: "000042.sav" gives 42 and "12abc.sav" gives 12, while "quick.sav"
    // converts nothing and gives -1.
    return std::sscanf(part.c_str(), "%d", &value) == 1 ? value : -1;
}

// With 3 and 7 in use the answer is 8; the gaps are left alone. With 0, 1 and 19999 in use
// counting on would give 20000, so the search from the bottom answers 2.
int32_t ChooseOwnSaveNumber(const std::vector<int32_t>& used)
{
    std::vector<bool> taken(static_cast<size_t>(OwnSaveLimit), false);
    int32_t next = 0;
    for (const int32_t number : used)
    {
        // Numbers outside the range, such as those of the quick saves, must be skipped here,
        // because the number is used as an index below.
        if (number < 0 || number >= OwnSaveLimit)
            continue;
        taken[static_cast<size_t>(number)] = true;
        next = std::max(next, number + 1);
    }
    if (next < OwnSaveLimit)
        return next;
    // Counting on would reach the quick saves' slots, which their ring overwrites.
    const auto free = std::find(taken.begin(), taken.end(), false);
    return free != taken.end() ? static_cast<int32_t>(free - taken.begin()) : -1;
}

CStr MakeThumbnailName(const char* name)
{
    const char* dot = name != nullptr ? std::strrchr(name, '.') : nullptr;
    if (dot == nullptr)
        return CStr();
    // The stem keeps its folder, so the picture's name lies beside the save's: "000042.sav" leads
    // to "000042.jpg".
    const std::string stem(name, static_cast<size_t>(dot - name));
    const char* pattern = GetResourceString(ThumbnailString);
    return StrFormat(pattern != nullptr ? pattern : "%s.jpg", stem.c_str());
}

// Reads just the leading fields and does not judge the version, so a list can also show the title
// of a save that ReadSaveHeader would refuse.
int32_t ReadSaveTitle(const char* name, CSystemTime& time, CWStr& description)
{
    CSWDFile file(name, CStream::ReadCompressed);
    if (!file.IsOpen())
        return 0;
    uint32_t version = 0;
    file.ReadUInt(version);
    ReadWStr(file, description);
    ReadTime(file, time);
    return 1;
}

int32_t ReadSaveInfo(const char* name, CSystemTime& time, CWStr& description, CSavePlayersRecord& record)
{
    record.Clear();
    CSWDFile file(name, CStream::ReadCompressed);
    if (!file.IsOpen())
        return 0;
    CSaveHeaderInfo header;
    const int32_t code = ReadSaveHeader(file, header);
    // Set before the code is judged, so a refused save still has the description and time that
    // were read.
    description = header.description;
    time = header.time;
    // Codes 2 and 4 go back as they are, with the record still cleared. For a missing or changed
    // land the header has been read to its end, so the record that follows it can be read.
    if (code == SaveHeaderBadVersion || code > SaveHeaderLandMissing)
        return code;
    ReadSavePlayersRecord(file, record);
    // Codes 0, 1 and 3 all become 1 here; a caller that must tell them apart needs
    // ReadNetSaveInfo.
    return 1;
}

int32_t ReadNetSaveInfo(const char* name, CStr& missingName, CSavePlayersRecord& record)
{
    record.Clear();
    CSWDFile file(name, CStream::ReadCompressed);
    if (!file.IsOpen())
    {
        // A null name becomes empty text, since the string is not to be assigned from a null
        // pointer.
        missingName = name != nullptr ? name : "";
        return SaveHeaderLandMissing;
    }
    CSaveHeaderInfo header;
    const int32_t code = ReadSaveHeader(file, header);
    missingName = header.missingName;
    // The record follows the header directly, so the stream must stand at the header's end. Code 2
    // may have stopped midway, and code 4 is excluded by the comparison.
    if (code <= SaveHeaderLandMissing && code != SaveHeaderBadVersion)
        ReadSavePlayersRecord(file, record);
    return code;
}

void ListNetworkSaves(int32_t gameType, std::vector<CNetSaveEntry>& list)
{
    list.clear();
    // Any game type but 0 is folded to 1 before the folder is asked for.
    CStr pattern = InterfaceService().GetSaveFolderFor(NetworkSaveGroup, gameType != 0 ? 1 : 0);
    if (!pattern.IsEmpty() && pattern.c_str()[pattern.GetLength() - 1] != '\\')
        pattern += '\\';
    pattern += GetResourceString(SavePatternString);
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    CStr name;
    const int handle = files.FindFirst(pattern, name);
    // No search was opened, so there is no handle to close.
    if (handle < 0)
        return;
    // FindFirst has already delivered a name, so the body runs before the first FindNext, whose 0
    // means that another name was found.
    do
    {
        CStr missing;
        CSavePlayersRecord record;
        // Opens each file and checks its whole header, so saves with missing or changed lands or
        // databases stay out of the list.
        if (ReadNetSaveInfo(name, missing, record) == SaveHeaderGood)
            list.push_back(CNetSaveEntry{record.guid, record.localPlayer});
    } while (files.FindNext(handle, name) == 0);
    // The loop has no early exit, so the search handle is released here in each case.
    files.FindClose(handle);
}
