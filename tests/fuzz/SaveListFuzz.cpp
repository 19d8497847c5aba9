// The save folder of a profile filled from another computer or a damaged disk: any save files and pictures listed,
// sorted, put into the list box, written into the listing file and each shown with its picture (through the JPEG
// reader) and, for a network list, its players; once as a plain list of each dialog mode, once as a network list
// whose players hold some of the saves. The lists' parallel arrays, their filters and their order must hold.
//
// Input: a flags byte (bits 0-1 the mode, 0 save, 1 load, 2 load or quit; bits 2-7 which slots of each save the
// network list's players hold), then records of a kind byte (0 the content of a save as the game writes it inside
// its compressed file, 1 a picture's file, 2 a save's whole file), a name byte (which of the names below) and a
// 16-bit little-endian length before the bytes.
#include "app/state/SaveHeader.h"
#include "core/CEntryHeader.h"
#include "core/CRefCountedPtr.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/Format.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/OptionalLibraries.h"
#include "tests/fuzz/FuzzUiWorld.h"
#include "ui/dialogs/CSaveLoadDialog.h"
#include "ui/dialogs/SaveGameLists.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// The names a record can take: own saves, the rings, a sorted-by-name number, the restart points, no number.
constexpr const char* Names[] = {"000000", "000001", "019999", "020000", "020003", "020005",  "045000", "090000",
                                 "090002", "999999", "100001", "named",  "2",      "000001x", "0",      "900000"};
constexpr size_t NameCount = sizeof Names / sizeof Names[0];
constexpr size_t MaxRecords = 24;

struct SSaveListWorld : fuzzsupport::UiWorld
{
    std::string folder;
    CSWDFileSystem files;
};

SSaveListWorld* volatile g_world = nullptr;

void SetUp()
{
    auto* world = new SSaveListWorld;
    g_world = world;
    fuzzsupport::InstallBoxFont(12);
    world->Look().Frame(2, 2, 2, 2).State(0, 0).Install(0);
    world->Look().State(0, 0).Install(6);
    // The saves go into memory where the system offers a file system there.
    std::string pattern = "/dev/shm/fuzz_save_list_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
    {
        pattern = (std::filesystem::temp_directory_path() / "fuzz_save_list_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
    }
    world->folder = pattern;
    std::atexit(
        []
        {
            std::error_code error;
            std::filesystem::remove_all(g_world->folder, error);
        });
    world->files.SetOutputFolder(world->folder.c_str());
    CSWDFileSystem::SetInstance(&world->files);
    BindJpegLibrary();
}

void WriteRecord(const CStr& name, uint8_t kind, const uint8_t* bytes, size_t size)
{
    CSWDFile file(name, kind == 0 ? CStream::WriteCompressed : CStream::ModeWrite);
    if (!file.IsOpen())
        return;
    if (kind == 0)
    {
        const uint8_t guid[16] = {1};
        WriteEntryHeader(file, guid, nullptr, SaveVersionWord, 1);
    }
    file.write(bytes, static_cast<int32_t>(size));
    file.Close();
}

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

// The list's arrays belong together, its filters held and its order is the one sorting gives again.
void CheckList(const CSaveFolderList& list, int32_t mode, bool network)
{
    const size_t count = list.fileNames.size();
    Check(list.names.size() == count && list.infos.size() == count && list.available.size() == count &&
          list.times.size() == count && list.numbers.size() == count);
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t number = list.numbers[i];
        Check(number == ParseSaveNumber(list.fileNames[i]));
        Check(mode != SaveLoadMode::Save || number < OwnSaveLimit);
        Check(number < SaveNumber::RestartPoints ||
              (number == SaveNumber::MissionRestart && mode == SaveLoadMode::LoadOrQuit));
        Check((list.infos[i].network != 0) == network);
        Check(network || list.available[i] == 1);
    }
    CSaveFolderList again = list;
    SortSaveGames(again);
    Check(again.fileNames == list.fileNames);
}

// Lists, sorts, fills and writes the folder's saves into a dialog of its own, and shows each save.
CSaveFolderList ShowFolder(int32_t mode, const NetSaveLists* lists)
{
    auto dialog = CRefCountedPtr<CSaveLoadDialog>::Adopted(new CSaveLoadDialog);
    if (dialog->Create(0x10000001, {0, 0, 640, 480}, nullptr) == 0)
        std::abort();
    dialog->mode = mode;
    dialog->descriptionArea = {300, 20, 620, 260};
    if (lists != nullptr)
    {
        dialog->playerSaveLists = *lists;
        dialog->network = 1;
    }
    auto box = CRefCountedPtr<CIfListBox>::Adopted(new CIfListBox);
    box->Create(0x90800000, {10, 10, 290, 460}, dialog.Get(), SaveLoadControl::List, nullptr);
    auto players = CRefCountedPtr<CIfStatic>::Adopted(new CIfStatic);
    players->Create(CWStr(), 0x90800000, {300, 270, 620, 460}, dialog.Get(), SaveLoadControl::Players, nullptr);
    dialog->folderLists.assign(1, CSaveFolderList());
    CSaveFolderList& list = dialog->folderLists.front();
    const int32_t campaign = lists != nullptr ? NetworkSaveFolder : 0;
    ListSaveGames({mode, lists}, campaign, 0, list);
    SortSaveGames(list);
    CheckList(list, mode, lists != nullptr);
    uint64_t newestTime = 0;
    const int32_t newest = FillSaveListBox(*box, list, lists != nullptr, newestTime);
    Check(box->GetCount() == list.GetCount() && newest >= -1 && newest < list.GetCount());
    Check((newest == -1) == (newestTime == 0));
    WriteSaveListing(list);
    for (int32_t line = 0; line < std::min(list.GetCount(), 6); ++line)
    {
        box->SetCurSel(line);
        ShowSaveDescription(*dialog, 0, -1);
    }
    CSaveFolderList kept = list;
    dialog->Close();
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_world == nullptr)
        SetUp();
    if (size < 1)
        return 0;
    SSaveListWorld& world = *g_world;
    world.files.RemoveDirectory("Players");
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(world.folder) / "Players", error);

    const uint8_t flags = data[0];
    const int32_t mode = std::min(flags & 3, 2);
    const uint32_t held = flags >> 2;
    const CStr plain = SaveFolderOf(0, 0);
    const CStr network = SaveFolderOf(NetworkSaveFolder, 0);
    size_t at = 1;
    for (size_t record = 0; record < MaxRecords && at + 4 <= size; ++record)
    {
        const uint8_t kind = data[at] % 3;
        const char* name = Names[data[at + 1] % NameCount];
        const size_t length = std::min<size_t>(data[at + 2] | (data[at + 3] << 8), size - at - 4);
        const uint8_t* bytes = data + at + 4;
        at += 4 + length;
        const char* extension = kind == 1 ? ".jpg" : ".sav";
        for (const CStr& folder : {plain, network})
            WriteRecord(folder + name + extension, kind, bytes, length);
    }

    ShowFolder(mode, nullptr);
    // The players of the network list hold the saves' slots that the flags name.
    const NetSaveLists none;
    const CSaveFolderList found = ShowFolder(mode, &none);
    NetSaveLists lists;
    for (const CSavePlayersRecord& info : found.infos)
    {
        for (int32_t slot = 0; slot < 8; ++slot)
        {
            if (((held >> (slot % 6)) & 1) != 0)
                lists[static_cast<size_t>(slot)].push_back({info.guid, slot});
        }
    }
    const CSaveFolderList shown = ShowFolder(mode, &lists);
    for (size_t i = 0; i < shown.infos.size(); ++i)
        Check(shown.available[i] == IsNetworkSaveAvailable(shown.infos[i], lists));
    return 0;
}
