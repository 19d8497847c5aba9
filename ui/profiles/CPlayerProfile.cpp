/*
 * Keeps one current player profile in memory and moves it to and from a compressed file. Load
 * fills the object that Profile() holds, Save writes it back, Create writes the file of a new
 * profile and Forget empties the object. The file is a plain sequence of fields, so Create, Load
 * and Save must keep to the same order. An empty name means that no profile is current: Save then
 * fails and the character stores cannot be reached.
 */
#include "ui/profiles/CPlayerProfile.h"

#include "core/CGuid.h"
#include "core/CSWDFile.h"
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "core/Utf8Text.h"
#include "objects/RPGCharacterStore.h"
#include "ui/InterfaceControl.h"
#include "ui/MenuScreens.h"
#include "ui/profiles/ProfileFile.h"

#include <array>
#include <cstring>
#include <string>

namespace
{

// The file holds no length for the raw record, so reading and writing both have to use this size.
constexpr int32_t SettingsRecordSize = 2256;
constexpr int32_t ReservedValueOfNewProfile = -1;

// The current profile: every member as the last load (or create) left it.
struct SProfile
{
    CWStr name;
    CStr lobbyAccount;
    // The lobby's password of this session; never written to the file.
    CStr lobbyPassword;
    CStrArray seenTextScreens;
    CStrArray reserved0;
    CStrArray listA;
    CStrArray listB;
    CRPGCharacterStore stores;
    // The settings record as it was read, for a program whose settings the profile does not reach.
    std::array<uint8_t, SettingsRecordSize> settings{};
    CGuid reservedGuid;
    CStr reservedText;
    int32_t reservedValue1 = 0;
    int32_t reservedValue2 = 0;
    CStrArray reserved1;
    CStrArray reserved2;
    CStr folder;
};

SProfile& Profile()
{
    // Being local to the function, the profile is constructed on first use and does not depend on
    // the order in which other static objects are set up.
    static SProfile profile;
    return profile;
}

void ReadSettingsRecord(CStream& stream, SProfile& profile)
{
    if (!stream.IsGood())
        return;
    if (const UiHooks& hooks = GetUiHooks(); hooks.readProfileSettings != nullptr)
    {
        hooks.readProfileSettings(stream);
        return;
    }
    // The bytes go into a local array first, so a read that fails leaves the settings as they
    // were.
    std::array<uint8_t, SettingsRecordSize> bytes{};
    stream.read(bytes.data(), SettingsRecordSize);
    if (stream.IsGood())
        profile.settings = bytes;
}

void WriteSettingsRecord(CStream& stream, const SProfile& profile)
{
    // The read and write hooks belong together. With only the write hook set, ReadSettingsRecord
    // would take the fixed 2256 bytes whatever number the hook had written, and the tail would be
    // read from the wrong place.
    if (const UiHooks& hooks = GetUiHooks(); hooks.writeProfileSettings != nullptr)
    {
        hooks.writeProfileSettings(stream);
        return;
    }
    stream.write(profile.settings.data(), SettingsRecordSize);
}

void ResetSettings(SProfile& profile)
{
    // The hook resets the settings the program itself holds; the raw record is cleared with or
    // without it.
    if (const UiHooks& hooks = GetUiHooks(); hooks.resetProfileSettings != nullptr)
        hooks.resetProfileSettings();
    profile.settings.fill(0);
}

void WriteCharacterLists(CStream& stream, SProfile& profile)
{
    const std::string account = profile.lobbyAccount.c_str();
    // Two of the stores go into the file. The Lobby list is sent by KeepStoreChange instead.
    WriteRPGCharacterList(stream, profile.stores.List(CRPGCharacterStore::SinglePlayer), account);
    WriteRPGCharacterList(stream, profile.stores.List(CRPGCharacterStore::Network), account);
}

void ReadCharacterLists(CStream& stream, SProfile& profile)
{
    // The order must match WriteCharacterLists. Both lists are emptied even when the stream has
    // already failed, so that no characters of the previous profile stay behind.
    for (const int32_t store : {CRPGCharacterStore::SinglePlayer, CRPGCharacterStore::Network})
    {
        CRPGCharacterList& list = profile.stores.List(store);
        list.records.clear();
        if (stream.IsGood())
            ReadRPGCharacterList(stream, list);
    }
}

// A new profile's last fields: a null GUID, an empty text, -1 twice and two empty lists.
void WriteNewProfileTail(CStream& stream)
{
    const uint8_t guid[16] = {};
    stream.write(guid, sizeof(guid));
    WriteStr(stream, CStr());
    stream.WriteInt(ReservedValueOfNewProfile).WriteInt(ReservedValueOfNewProfile);
    // ReadTail later reads these zeroes as its two string lists.
    for (int32_t list = 0; list < 2; ++list)
        stream.WriteUInt(0).WriteInt(0);
}

void ReadTail(CStream& stream, SProfile& profile)
{
    profile.reserved1.SetSize(0);
    profile.reserved2.SetSize(0);
    uint8_t guid[16] = {};
    stream.read(guid, sizeof(guid));
    profile.reservedGuid = CGuid::FromBytes(guid);
    ReadStr(stream, profile.reservedText);
    stream.ReadInt(profile.reservedValue1).ReadInt(profile.reservedValue2);
    profilefile::ReadStringList(stream, profile.reserved1);
    profilefile::ReadStringList(stream, profile.reserved2);
}

// Returns the path up to and including its last backslash, so that a file name can be appended
// directly: Players\Ann gives Players\. A path without a backslash gives an empty text.
CStr FolderOf(const CStr& path)
{
    const char* text = path.c_str();
    const char* slash = std::strrchr(text, '\\');
    return slash != nullptr ? CStr(text, static_cast<int32_t>(slash - text + 1)) : CStr();
}

// Removes the first entry equal to the name without regard to case; true when one went.
bool RemoveNoCase(CStrArray& list, const CStr& name)
{
    for (int32_t i = 0; i < list.GetSize(); ++i)
    {
        if (CStr::EqualNoCase(list[i], name) != 0)
        {
            list.RemoveAt(i);
            return true;
        }
    }
    return false;
}

int32_t FindNoCase(const CStrArray& list, const CStr& name)
{
    for (int32_t i = 0; i < list.GetSize(); ++i)
    {
        if (CStr::EqualNoCase(list[i], name) != 0)
            return i;
    }
    return -1;
}

void AddOnce(CStrArray& list, const CStr& name)
{
    if (FindNoCase(list, name) < 0)
        list.Add(name);
}

// Carries out what the store decides about a change from save and force: it sends the lobby list
// under the account name, saves the whole profile, or does nothing. The results of sending and
// saving are not passed on.
void KeepStoreChange(SProfile& profile, int32_t save, int32_t force)
{
    switch (profile.stores.KeepChange(save, force))
    {
        case CRPGCharacterStore::Keep::Upload:
            SendRPGCharacters(profile.stores.List(CRPGCharacterStore::Lobby), profile.lobbyAccount.c_str());
            break;
        case CRPGCharacterStore::Keep::Save:
            CPlayerProfile::Save();
            break;
        case CRPGCharacterStore::Keep::Nothing:
            break;
    }
}

} // namespace

// Refuses an empty name, one that begins with #, $, % or @, and one with a "<" anywhere. The first
// four matter only at the start: A#b passes, #Ab does not.
int32_t CPlayerProfile::IsValidNewName(const CWStr& name)
{
    const char16_t* text = name.c_str();
    if (text[0] == 0 || text[0] == u'#' || text[0] == u'$' || text[0] == u'%' || text[0] == u'@')
        return 0;
    for (const char16_t* c = text; *c != 0; ++c)
    {
        if (*c == u'<')
            return 0;
    }
    return 1;
}

int32_t CPlayerProfile::Create(const CWStr& name)
{
    CStr existing;
    if (!name.IsEmpty())
        FindProfileFile(existing, name);
    // A name for which a profile file is found is refused, so that creating does not write over
    // it.
    if (BenchmarkCampaignNamed() || IsValidNewName(name) == 0 || !existing.IsEmpty())
        return 0;
    CStr path;
    MakeProfilePath(path, name);
    CSWDFile file;
    if (file.open(path, CStream::WriteCompressed) == 0)
    {
        TraceLog("Player profile: %s cannot be written\n", path.c_str());
        return 0;
    }
    SProfile& profile = Profile();
    file.WriteUInt(FileVersion);
    WriteWStr(file, name);
    // These two empty texts take the places of the lobby account and password, which Load reads
    // next after the name.
    WriteStr(file, CStr());
    WriteStr(file, CStr());
    // The lists, the two stores and the settings are emptied in memory and written from there. The
    // name in memory is not touched, so the new profile becomes the current one only through Load.
    profile.seenTextScreens.SetSize(0);
    profilefile::WriteStringList(file, profile.seenTextScreens);
    profile.reserved0.SetSize(0);
    profile.listA.SetSize(0);
    profile.listB.SetSize(0);
    profile.stores.List(CRPGCharacterStore::SinglePlayer).records.clear();
    profile.stores.List(CRPGCharacterStore::Network).records.clear();
    ResetSettings(profile);
    profilefile::WriteStringList(file, profile.reserved0);
    profilefile::WriteStringList(file, profile.listA);
    profilefile::WriteStringList(file, profile.listB);
    WriteCharacterLists(file, profile);
    WriteSettingsRecord(file, profile);
    WriteNewProfileTail(file);
    WriteLastPlayerName(name);
    // The state is taken before the file is closed, and success needs both the writes and the
    // close.
    const bool good = file.IsGood();
    const bool closed = file.Close() != 0;
    TraceLog("Player profile \"%s\" created in %s\n", Utf16ToUtf8(name.c_str()).c_str(), path.c_str());
    return good && closed ? 1 : 0;
}

int32_t CPlayerProfile::Load(const CWStr& name)
{
    CStr path;
    FindProfileFile(path, name);
    if (path.IsEmpty())
        return 0;
    CSWDFile file;
    if (file.open(path, CStream::ReadCompressed) == 0)
        return 0;
    SProfile& profile = Profile();
    // The header covers the first two fields that Save writes, the version and the name. The name
    // goes straight into the current profile.
    if (!profilefile::ReadHeader(file, profile.name))
    {
        file.Close();
        return 0;
    }
    ReadStr(file, profile.lobbyAccount);
    // Save and Create write an empty text here, so loading one of their files also clears the
    // password of the session.
    ReadStr(file, profile.lobbyPassword);
    profilefile::ReadStringList(file, profile.seenTextScreens);
    profilefile::ReadStringList(file, profile.reserved0);
    profilefile::ReadStringList(file, profile.listA);
    profilefile::ReadStringList(file, profile.listB);
    ReadCharacterLists(file, profile);
    ReadSettingsRecord(file, profile);
    // The check stands before the tail, so trouble in the last fields does not fail the load. When
    // it does fail here, the profile in memory has already taken over the fields read so far.
    if (!file.IsGood())
    {
        TraceLog("Player profile: %s does not read\n", path.c_str());
        file.Close();
        return 0;
    }
    ReadTail(file, profile);
    profile.folder = FolderOf(path);
    WriteLastPlayerName(name);
    file.Close();
    TraceLog("Player profile \"%s\" loaded from %s\n", Utf16ToUtf8(name.c_str()).c_str(), path.c_str());
    return 1;
}

int32_t CPlayerProfile::Save()
{
    SProfile& profile = Profile();
    CStr path;
    // Save writes only to a file that can be found under the current name; making a new one is
    // left to Create.
    if (!profile.name.IsEmpty())
        FindProfileFile(path, profile.name);
    if (BenchmarkCampaignNamed() || path.IsEmpty())
        return 0;
    CSWDFile file;
    if (file.open(path, CStream::WriteCompressed) == 0)
        return 0;
    file.WriteUInt(FileVersion);
    WriteWStr(file, profile.name);
    WriteStr(file, profile.lobbyAccount);
    // The password stays in memory: what a player once typed is not kept on the disk in the clear.
    WriteStr(file, CStr());
    profilefile::WriteStringList(file, profile.seenTextScreens);
    profilefile::WriteStringList(file, profile.reserved0);
    profilefile::WriteStringList(file, profile.listA);
    profilefile::WriteStringList(file, profile.listB);
    WriteCharacterLists(file, profile);
    WriteSettingsRecord(file, profile);
    // The reserved fields go back as ReadTail found them. Nothing else here uses them, but leaving
    // them out would lose their values and shorten the sequence.
    const auto guid = profile.reservedGuid.ToBytes();
    file.write(guid.data(), static_cast<int32_t>(guid.size()));
    WriteStr(file, profile.reservedText);
    file.WriteInt(profile.reservedValue1).WriteInt(profile.reservedValue2);
    profilefile::WriteStringList(file, profile.reserved1);
    profilefile::WriteStringList(file, profile.reserved2);
    const bool good = file.IsGood();
    // Close comes first in the condition so that it runs even after a failed write.
    return file.Close() != 0 && good ? 1 : 0;
}

CWStr CPlayerProfile::GetCurrentName()
{
    return Profile().name;
}

// The reference stays valid because the profile is static, but its text changes with the next Load
// or Forget.
const CStr& CPlayerProfile::GetFolderPath()
{
    return Profile().folder;
}

const CStrArray& CPlayerProfile::GetSeenTextScreens()
{
    return Profile().seenTextScreens;
}

// Returns the index of the name whether it is old or new. Among "a" and "b", adding "b" gives 1
// and saves nothing; only a new name causes a save. The names are compared with ==, not through
// EqualNoCase as in the two name lists.
int32_t CPlayerProfile::AddSeenTextScreen(const CStr& name)
{
    CStrArray& seen = Profile().seenTextScreens;
    for (int32_t i = 0; i < seen.GetSize(); ++i)
    {
        if (seen[i] == name)
            return i;
    }
    const int32_t index = seen.Add(name);
    Save();
    return index;
}

// A change of either name list stays in memory until the next Save.
void CPlayerProfile::AddToNameListA(const CStr& name)
{
    AddOnce(Profile().listA, name);
}

void CPlayerProfile::RemoveFromNameListA(const CStr& name)
{
    RemoveNoCase(Profile().listA, name);
}

int32_t CPlayerProfile::IsInNameListA(const CStr& name)
{
    return FindNoCase(Profile().listA, name) >= 0 ? 1 : 0;
}

void CPlayerProfile::AddToNameListB(const CStr& name)
{
    AddOnce(Profile().listB, name);
}

void CPlayerProfile::RemoveFromNameListB(const CStr& name)
{
    RemoveNoCase(Profile().listB, name);
}

int32_t CPlayerProfile::IsInNameListB(const CStr& name)
{
    return FindNoCase(Profile().listB, name) >= 0 ? 1 : 0;
}

void CPlayerProfile::MoveToNameList(const CStr& name, int32_t disabled)
{
    SProfile& profile = Profile();
    CStrArray& from = disabled != 0 ? profile.listA : profile.listB;
    CStrArray& to = disabled != 0 ? profile.listB : profile.listA;
    // RemoveNoCase takes out one entry per call, so the loop also catches other spellings, such as
    // Bob and BOB. With AddOnce below, the name ends up in just one of the two lists.
    while (RemoveNoCase(from, name))
    {
    }
    AddOnce(to, name);
}

const CStrArray& CPlayerProfile::GetNameListA()
{
    return Profile().listA;
}

const CStrArray& CPlayerProfile::GetNameListB()
{
    return Profile().listB;
}

// Callers have to expect null. Otherwise the pointer leads into the static profile, whose stores
// Load and Forget change in place.
CRPGCharacterStore* CPlayerProfile::GetRPGCharacterStores()
{
    SProfile& profile = Profile();
    return profile.name.IsEmpty() ? nullptr : &profile.stores;
}

CRPGCharacterList* CPlayerProfile::GetRPGCharacterStore()
{
    CRPGCharacterStore* stores = GetRPGCharacterStores();
    return stores != nullptr ? &stores->Current() : nullptr;
}

void CPlayerProfile::SetRPGCharacterStore(const CRPGCharacterList& list, int32_t save, int32_t force)
{
    SProfile& profile = Profile();
    if (profile.name.IsEmpty())
        return;
    profile.stores.Current() = list;
    KeepStoreChange(profile, save, force);
}

int32_t CPlayerProfile::StoreRPGCharacter(const CRPGCharacterData& record, int32_t save, int32_t force,
                                          int32_t onlyIfNewer)
{
    SProfile& profile = Profile();
    if (profile.name.IsEmpty())
        return 0;
    // A record the store does not take causes neither a save nor an upload. The 1 returned below
    // speaks of the store in memory, not of a successful save.
    if (CRPGCharacterStore::Store(profile.stores.Current(), record, onlyIfNewer) == 0)
        return 0;
    KeepStoreChange(profile, save, force);
    return 1;
}

void CPlayerProfile::ResetUploadTimer()
{
    Profile().stores.ResetUploadTimer();
}

// Changes memory only: the account reaches the file with the next Save, the password never does.
void CPlayerProfile::SetLobbyLogin(const CStr& account, const CStr& password)
{
    SProfile& profile = Profile();
    profile.lobbyAccount = account;
    profile.lobbyPassword = password;
}

const CStr& CPlayerProfile::GetLobbyAccountName()
{
    return Profile().lobbyAccount;
}

const CStr& CPlayerProfile::GetLobbyPassword()
{
    return Profile().lobbyPassword;
}

void CPlayerProfile::Forget()
{
    // The object is overwritten in place, so references handed out earlier stay valid and now see
    // empty values. Nothing is saved first, so a caller that wants to keep changes has to call
    // Save before this.
    Profile() = SProfile();
}

int32_t CreatePlayerProfile(const CWStr& name)
{
    return CPlayerProfile::Create(name);
}
