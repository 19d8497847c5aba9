/*
 * Reads save folders into CSaveFolderList records and shows them in the load and save dialog.
 * ListSaveGames scans and filters a folder, SortSaveGames orders it, FillSaveListBox turns it into
 * lines and WriteSaveListing writes a text index beside the saves; AddSaveListPage runs these in
 * that order for one page, and BuildSaveTabs does so for each tab. A list box line is used
 * directly as an index into the record's parallel vectors, so both must keep the same order.
 * ShowSaveDescription then follows the selection with a picture and, for network saves, the
 * players.
 */
#include "ui/dialogs/SaveGameLists.h"

#include "core/CRefCountedPtr.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/Format.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfTabControl.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/CIfTexture.h"
#include "core/INTERFACE3/services/MarkupEscape.h"
#include "core/StringTable.h"
#include "core/Translation.h"
#include "graphics/resources/TexturePictures.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "ui/MenuScreens.h"
#include "ui/dialogs/CSaveLoadDialog.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <locale>
#include <numeric>
#include <sstream>
#include <string>

namespace
{

constexpr int32_t SavePatternString = 6914;    // "*.sav"
constexpr int32_t ListingNameString = 6915;    // "_files_.txt"
constexpr int32_t CampaignFolderString = 6151; // "Campaigns%d"
constexpr int32_t CampaignGroups = 9;
constexpr int32_t NetworkSlots = 8;
constexpr uint32_t PageStyle = 0x10000001;
constexpr uint32_t PageListStyle = 0x90800000;
constexpr uint32_t PictureStyle = 0x90000000;
constexpr int32_t PictureSide = 256;
constexpr int32_t DefaultPictureHeight = 192;
constexpr int32_t PictureSizeLimit = 1024;
constexpr const char* DefaultPicture = "Interface\\DefaultSave.tex";

const char* ResourceText(int32_t id, const char* fallback)
{
    // A missing string and an empty one both give the fallback, so callers get usable text.
    const char* text = GetResourceString(id);
    return text != nullptr && *text != '\0' ? text : fallback;
}

// The extension of new saves: the part of the pattern from its last dot.
const char* SaveExtension()
{
    const char* pattern = ResourceText(SavePatternString, "*.sav");
    const char* dot = std::strrchr(pattern, '.');
    return dot != nullptr ? dot : ".sav";
}

// Where a quick-save or autosave slot comes in its ring's order: the slots after the first free one, oldest first,
// then those before it. a and b are slots, free the first free slot (0 when every slot is used).
bool RingBefore(int32_t a, int32_t b, int32_t free)
{
    // With slot 3 free and 0, 1, 2, 4 and 5 used, the order is 4, 5, 0, 1, 2. With 0 as the free
    // slot nothing lies below it, so the order is plainly ascending.
    if (a > free && b < free)
        return true;
    if (a < free && b > free)
        return false;
    return a < b;
}

int32_t FirstFree(const bool* used, int32_t slots)
{
    for (int32_t slot = 0; slot < slots; ++slot)
    {
        if (!used[slot])
            return slot;
    }
    // A full ring gives 0, the same as a free slot 0; for the sorting both mean ascending order.
    return 0;
}

// The display order of two saves: the rings by their rotation, every other pair by name.
bool SaveBefore(const CSaveFolderList& list, int32_t a, int32_t b, int32_t quickFree, int32_t autoFree)
{
    const int32_t na = list.numbers[static_cast<size_t>(a)];
    const int32_t nb = list.numbers[static_cast<size_t>(b)];
    const auto within = [](int32_t n, int32_t first, int32_t last)
    {
        return n >= first && n <= last;
    };
    // The rotation applies only when both saves belong to the same ring. A quick save against an
    // autosave, or against a save of the player's own, is compared by name.
    if (within(na, SaveNumber::QuickFirst, SaveNumber::QuickSortedLast) &&
        within(nb, SaveNumber::QuickFirst, SaveNumber::QuickSortedLast))
        return RingBefore(na - SaveNumber::QuickFirst, nb - SaveNumber::QuickFirst, quickFree);
    if (within(na, SaveNumber::AutoFirst, SaveNumber::AutoSortedLast) &&
        within(nb, SaveNumber::AutoFirst, SaveNumber::AutoSortedLast))
        return RingBefore(na - SaveNumber::AutoFirst, nb - SaveNumber::AutoFirst, autoFree);
    const CStr& fa = list.fileNames[static_cast<size_t>(a)];
    const CStr& fb = list.fileNames[static_cast<size_t>(b)];
    const auto* pa = reinterpret_cast<const unsigned char*>(fa.c_str());
    const auto* pb = reinterpret_cast<const unsigned char*>(fb.c_str());
    // The bytes are compared as unsigned, so characters above 127 sort after the ASCII ones
    // whatever the sign of char.
    return std::lexicographical_compare(pa, pa + fa.GetLength(), pb, pb + fb.GetLength());
}

template <class T>
void Permute(std::vector<T>& values, const std::vector<size_t>& order)
{
    // The values are moved out one by one, so order must name each index exactly once: a repeated
    // index would take an emptied value, a left-out one would lose its entry.
    std::vector<T> sorted;
    sorted.reserve(values.size());
    for (const size_t index : order)
        sorted.push_back(std::move(values[index]));
    values = std::move(sorted);
}

template <class T>
void EraseAt(std::vector<T>& values, int32_t index)
{
    values.erase(values.begin() + index);
}

// A file name without its folder.
const char* WithoutFolder(const CStr& name)
{
    const char* slash = std::strrchr(name.c_str(), '\\');
    return slash != nullptr ? slash + 1 : name.c_str();
}

CWStr Translated(const char* key)
{
    CWStr text;
    TranslateToStr(text, key);
    return text;
}

// Whether the file system knows a file of the pattern.
bool AnyFileMatches(const CStr& pattern)
{
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    CStr name;
    const int handle = files.FindFirst(pattern, name);
    if (handle < 0)
        return false;
    files.FindClose(handle);
    return true;
}

} // namespace

void CSaveFolderList::Clear()
{
    fileNames.clear();
    names.clear();
    infos.clear();
    available.clear();
    times.clear();
    numbers.clear();
    // The ring flags belong to the scan as much as the vectors do; left set, they would shift the
    // first free slot of the next folder.
    quickUsed.fill(false);
    autoUsed.fill(false);
}

void CSaveFolderList::RemoveAt(int32_t index)
{
    if (!IsValid(index))
        return;
    // The six vectors run in parallel, so the same index goes from each. Later entries move down
    // by one, which means the list box has to lose the same line. The ring flags keep what the
    // scan found.
    EraseAt(fileNames, index);
    EraseAt(names, index);
    EraseAt(infos, index);
    EraseAt(available, index);
    EraseAt(times, index);
    EraseAt(numbers, index);
}

CStr SaveFolderOf(int32_t campaignIndex, int32_t rpg)
{
    CStr folder = InterfaceService().GetSaveFolderFor(campaignIndex, rpg);
    // Callers append a file name directly, so the folder has to end in a backslash. The empty test
    // comes first because the last-character index would otherwise be -1.
    if (folder.IsEmpty() || folder.c_str()[folder.GetLength() - 1] != '\\')
        folder += '\\';
    return folder;
}

void ListSaveGames(const SSaveListFilter& filter, int32_t campaignIndex, int32_t rpg, CSaveFolderList& list)
{
    list.Clear();
    // The folder's identity is stored even when no save is found, because WriteSaveListing and
    // BuildSaveFileName build their paths from it.
    list.campaignIndex = campaignIndex;
    list.rpg = rpg;
    const bool network = filter.playerSaveLists != nullptr;
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    CStr name;
    const int handle =
        files.FindFirst(SaveFolderOf(campaignIndex, rpg) + ResourceText(SavePatternString, "*.sav"), name);
    if (handle < 0)
        return;
    do
    {
        // The number decides first: a restart point is a whole saved game, not worth reading to leave it out.
        const int32_t number = ParseSaveNumber(name);
        // Saving offers only numbers below OwnSaveLimit as lines to overwrite.
        if (filter.mode == SaveLoadMode::Save && number >= OwnSaveLimit)
            continue;
        // Restart points stay out of the list, with one exception: the mission's own restart
        // appears in the load-or-quit question.
        if (number >= SaveNumber::RestartPoints &&
            !(number == SaveNumber::MissionRestart && filter.mode == SaveLoadMode::LoadOrQuit))
            continue;
        CSystemTime time;
        CWStr description;
        CSavePlayersRecord info;
        ReadSaveInfo(name, time, description, info);
        // A list holds either network saves or the others, never both; giving players' save lists
        // is what chooses the network kind.
        if ((info.network != 0) != network)
            continue;
        // The range test also guards the array index, which is the distance from the ring's first
        // number. Only saves that passed the filters above mark a slot as used.
        if (number >= SaveNumber::QuickFirst && number < SaveNumber::QuickFirst + SaveNumber::QuickSlots)
            list.quickUsed[static_cast<size_t>(number - SaveNumber::QuickFirst)] = true;
        if (number >= SaveNumber::AutoFirst && number < SaveNumber::AutoFirst + SaveNumber::AutoSlots)
            list.autoUsed[static_cast<size_t>(number - SaveNumber::AutoFirst)] = true;
        list.fileNames.push_back(name);
        list.names.push_back(description);
        // Availability has to be worked out before the next line moves info away. Without players'
        // lists each save counts as available.
        list.available.push_back(network ? IsNetworkSaveAvailable(info, *filter.playerSaveLists) : 1);
        list.infos.push_back(std::move(info));
        list.times.push_back(time);
        list.numbers.push_back(number);
    } while (files.FindNext(handle, name) == 0);
    files.FindClose(handle);
}

void SortSaveGames(CSaveFolderList& list)
{
    // The free slots come from the flags set by ListSaveGames, so the scan must have run on this
    // list first.
    const int32_t quickFree = FirstFree(list.quickUsed.data(), SaveNumber::QuickSlots);
    const int32_t autoFree = FirstFree(list.autoUsed.data(), SaveNumber::AutoSlots);
    std::vector<size_t> order(list.fileNames.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // A selection sort: the first of the rest comes to the front, the earlier of two equal ones staying first.
    for (size_t i = 0; i + 1 < order.size(); ++i)
    {
        size_t first = i;
        for (size_t j = i + 1; j < order.size(); ++j)
        {
            // The number of comparisons depends only on the list's length. That matters because
            // SaveBefore mixes two rules, and std::sort demands one consistent ordering over all
            // pairs.
            if (SaveBefore(list, static_cast<int32_t>(order[j]), static_cast<int32_t>(order[first]), quickFree,
                           autoFree))
                first = j;
        }
        std::swap(order[i], order[first]);
    }
    // Each parallel vector takes the same order; leaving one out would pair a save with another
    // one's description, time or number.
    Permute(list.fileNames, order);
    Permute(list.names, order);
    Permute(list.infos, order);
    Permute(list.available, order);
    Permute(list.times, order);
    Permute(list.numbers, order);
}

int32_t FillSaveListBox(CIfListBox& box, const CSaveFolderList& list, bool network, uint64_t& newestTime)
{
    int32_t newest = -1;
    newestTime = 0;
    for (int32_t i = 0; i < list.GetCount(); ++i)
    {
        // Descriptions may come from other computers: their brackets show as typed.
        const CWStr description = EscapeMarkup(list.names[static_cast<size_t>(i)]);
        // The line starts as the plain description and is replaced only for a network save that
        // cannot be loaded now. Such a save still gets its line, so line numbers and indices stay
        // equal.
        CWStr line = description;
        if (network && list.available[static_cast<size_t>(i)] == 0)
            TranslateFormatF(line, "translateNetworkDisabledSaveFormat", description);
        box.InsertString(box.GetCount(), line.c_str(), 0);
        const uint64_t time = SystemTimeToFileTime(list.times[static_cast<size_t>(i)]);
        // The strict comparison keeps the first of several equally new saves. An empty list gives
        // -1 with a time of 0, which BuildSaveTabs relies on when it compares tabs.
        if (time > newestTime)
        {
            newestTime = time;
            newest = i;
        }
    }
    return newest;
}

void WriteSaveListing(const CSaveFolderList& list)
{
    const CStr path = SaveFolderOf(list.campaignIndex, list.rpg) + ResourceText(ListingNameString, "_files_.txt");
    CSWDFile file(path, CStream::ModeWrite);
    // The listing is an extra: when the file cannot be opened, the dialog goes on without it.
    if (!file.IsGood())
        return;
    std::string text = InterfaceService().GetProfileName().ToStr().c_str();
    text += ":\n";
    for (int32_t i = 0; i < list.GetCount(); ++i)
    {
        text += WithoutFolder(list.fileNames[static_cast<size_t>(i)]);
        const int32_t number = list.numbers[static_cast<size_t>(i)];
        // A numbered save is listed together with the name of its restart point, whose number is
        // the save's own plus RestartPoints. A number of -1 has no such partner.
        if (number != -1)
            text += StrFormat(" + %06d%s", number + SaveNumber::RestartPoints, SaveExtension()).c_str();
        text += "\t->\t";
        text += list.names[static_cast<size_t>(i)].ToStr().c_str();
        text += "\n";
    }
    file.write(text.data(), static_cast<int32_t>(text.size()));
    file.Close();
}

CStr BuildSaveFileName(const CSaveFolderList& list)
{
    const int32_t number = ChooseOwnSaveNumber(list.numbers);
    // No number to give means an empty name, which the caller must check before saving. Otherwise
    // number 42 becomes 000042.sav in the list's folder, with the default pattern.
    if (number < 0)
        return CStr();
    return SaveFolderOf(list.campaignIndex, list.rpg) + StrFormat("%06d%s", number, SaveExtension());
}

CWStr FormatNetworkSavePlayer(const CSavePlayersRecord& info, int32_t slot, const NetSaveLists& lists)
{
    if (slot < 0 || slot >= CSavePlayersRecord::Players)
        return CWStr();
    const CSavePlayerEntry& player = info.players[slot];
    // Availability is asked for this slot alone, so one line can show a player as ready while the
    // save as a whole is still marked unavailable.
    const bool available = HasNetworkSaveForPlayer(info.guid, slot, lists) != 0;
    // The names come from other computers: their brackets show as typed.
    const CWStr name = EscapeMarkup(player.name);
    CWStr line;
    if (info.rpg != 0)
        TranslateFormatF(line,
                         available ? "translateNetworkSaveAvailablePlayerFormatRPG"
                                   : "translateNetworkSaveNotAvailablePlayerFormatRPG",
                         name, EscapeMarkup(player.characterName));
    else
        TranslateFormatF(line,
                         available ? "translateNetworkSaveAvailablePlayerFormat"
                                   : "translateNetworkSaveNotAvailablePlayerFormat",
                         name);
    return line;
}

CWStr FormatNetworkSaveDate(const CSystemTime& utc)
{
    CSystemTime local;
    // When the conversion to local time fails, the date is shown in UTC rather than left out.
    if (SystemTimeToLocal(utc, local) == 0)
        local = utc;
    std::tm moment{};
    // std::tm counts years from 1900 and months from 0, so March 2005 is stored as 105 and 2.
    moment.tm_year = local.year - 1900;
    moment.tm_mon = local.month - 1;
    moment.tm_mday = local.day;
    moment.tm_wday = local.dayOfWeek;
    moment.tm_hour = local.hour;
    moment.tm_min = local.minute;
    moment.tm_sec = local.second;
    std::ostringstream out;
    // The user's locale for this text only: the program's own C locale stays as it is.
    try
    {
        // The constructor throws when the system's locale name is not known to the library; the
        // classic locale then still gives a readable date.
        out.imbue(std::locale(""));
    }
    catch (const std::exception&)
    {
        out.imbue(std::locale::classic());
    }
    out << std::put_time(&moment, "%x") << ' ' << std::put_time(&moment, "%H:%M");
    return CWStr(DecodeUtf8Text(out.str()).c_str());
}

CWStr NetworkSavePlayersText(const CSavePlayersRecord& info, const CSystemTime& time, const NetSaveLists& lists)
{
    CWStr text = Translated("translateNetworkSaveDatePrefix");
    text += FormatNetworkSaveDate(time);
    text += u"\n";
    text += Translated("translateNetworkSavePlayersListTitle");
    text += u"\n";
    // The player who made the save comes first and the loop below skips that slot, so the name is
    // not listed twice. A localPlayer outside the range simply leaves the slots in their own
    // order.
    const int32_t saver = info.localPlayer;
    if (saver >= 0 && saver < CSavePlayersRecord::Players && info.players[saver].present != 0)
    {
        text += FormatNetworkSavePlayer(info, saver, lists);
        text += u"\n";
    }
    for (int32_t slot = 0; slot < NetworkSlots; ++slot)
    {
        if (slot == saver || info.players[slot].present == 0)
            continue;
        text += FormatNetworkSavePlayer(info, slot, lists);
        text += u"\n";
    }
    return text;
}

CTexture* LoadSavePicture(const CStr& fileName, int32_t& width, int32_t& height)
{
    CTexture* texture = nullptr;
    const CStr picture = MakeThumbnailName(fileName);
    // A picture that loads but reports no size is refused too, since FitSavePicture and the
    // texture coordinates depend on both measures.
    if (!picture.IsEmpty() && LoadJpegTexture(picture, texture, width, height) != 0 && width > 0 && height > 0)
        return texture;
    // A refused picture still holds a reference, which has to go before the pointer is reused for
    // the default one.
    if (texture != nullptr)
        TextureRelease(texture);
    texture = TextureLoad(DefaultPicture, 1, nullptr, PictureSizeLimit);
    if (texture != nullptr)
    {
        for (int32_t k = 0; k < texture->GetFrameCount(); ++k)
        {
            if (CTextureFrame* frame = texture->GetFrame(k))
                frame->m_flags |= CTextureFrame::FlagFullDetail;
        }
    }
    // The default picture counts as 256 by 192 whatever the loader set before. These sizes are
    // given even when its texture is missing, so the result can be null with a valid size; a
    // texture that is returned has to be released by the caller.
    width = PictureSide;
    height = DefaultPictureHeight;
    return texture;
}

SIfRect FitSavePicture(const SIfRect& area, int32_t width, int32_t height)
{
    const int32_t w = area.Width();
    const int32_t h = area.Height();
    // Both measures serve as divisors below, so a picture without a size takes the whole area.
    if (width <= 0 || height <= 0)
        return area;
    // Tests whether the picture at full width would be too tall. In a 400 by 200 area a 256 by 192
    // picture would need a height of 300, so the height decides: the width becomes 266 and the
    // left edge moves in by 67.
    if (h < w * height / width)
    {
        const int32_t fitted = h * width / height;
        const int32_t left = area.left + (w - fitted) / 2;
        return {left, area.top, left + fitted, area.bottom};
    }
    // Here the width decides: in a 200 by 200 area the same picture becomes 150 high and starts 25
    // below the top.
    const int32_t fitted = w * height / width;
    const int32_t top = area.top + (h - fitted) / 2;
    return {area.left, top, area.right, top + fitted};
}

void BuildSaveTabs(CSaveLoadDialog& dialog)
{
    CIfTabControl* tabs = dialog.GetTabs();
    if (tabs == nullptr)
        return;
    SIfRect pageRect;
    tabs->GetClientRect(pageRect);
    std::vector<uint64_t> newest;
    const auto addPage = [&](const CWStr& text, int32_t campaignIndex, int32_t rpg)
    {
        auto page = CRefCountedPtr<CSaveListPage>::Adopted(new CSaveListPage);
        // A page that cannot be created or inserted is dropped before AddSaveListPage adds a
        // folder list or a time for it. This keeps the entries of newest and folderLists in step
        // with the tabs.
        if (page->Create(PageStyle, pageRect, nullptr) == 0 ||
            tabs->InsertItem(tabs->GetItemCount(), page.Get(), text.c_str(), nullptr) == 0)
            return;
        newest.push_back(AddSaveListPage(dialog, *page, campaignIndex, rpg));
    };
    for (int32_t group = 1; group <= CampaignGroups; ++group)
    {
        const CStr folder = StrFormat(ResourceText(CampaignFolderString, "Campaigns%d"), group);
        // A campaign group gets a tab only when its script folder holds a campaign file; with the
        // default name, group 3 looks for Scripts\Campaigns\Campaigns3\*.kco.
        if (!AnyFileMatches(CStr("Scripts\\Campaigns\\") + folder + "\\*.kco"))
            continue;
        addPage(Translated(StrFormat("translateLoadTabCampaigns%d", group).c_str()), group, 0);
    }
    addPage(Translated("translateLoadTabRPG"), 0, 1);
    if (GetMenuSettings().realTimeHidden == 0)
        addPage(Translated("translateLoadTabSkirmish"), 0, 0);
    // The tab with the newest save opens first. Empty folders count as 0 and ties stay with the
    // earlier tab, so without saves the first tab opens.
    int32_t best = 0;
    for (size_t k = 1; k < newest.size(); ++k)
    {
        if (newest[k] > newest[static_cast<size_t>(best)])
            best = static_cast<int32_t>(k);
    }
    tabs->SetCurSel(best);
    // The tab must be selected by now, because page -1 stands for the selected one.
    ShowSaveDescription(dialog, 1, -1);
}

uint64_t AddSaveListPage(CSaveLoadDialog& dialog, CIfDialog& page, int32_t campaignIndex, int32_t rpg)
{
    SIfRect client;
    page.GetClientRect(client);
    auto list = CRefCountedPtr<CIfListBox>::Adopted(new CIfListBox);
    // Each page's list has the same control id, so a list has to be looked up through its page.
    list->Create(PageListStyle, client, &page, SaveLoadControl::List, nullptr);
    dialog.folderLists.emplace_back();
    // The reference is taken after the vector has grown and lasts only until the next page is
    // added, as growing may move the elements.
    CSaveFolderList& folder = dialog.folderLists.back();
    const SSaveListFilter filter{dialog.mode, dialog.network != 0 ? &dialog.playerSaveLists : nullptr};
    ListSaveGames(filter, campaignIndex, rpg, folder);
    // Sorting comes before filling: afterwards line i of the box is entry i of the folder, and
    // picture, players and file name are all found by that number.
    SortSaveGames(folder);
    uint64_t time = 0;
    const int32_t newest = FillSaveListBox(*list, folder, dialog.network != 0, time);
    WriteSaveListing(folder);
    if (newest >= 0)
        list->SetCurSel(newest);
    page.SetFocusControl(list.Get(), 0);
    return time;
}

void ShowSaveDescription(CSaveLoadDialog& dialog, int32_t fromInit, int32_t page)
{
    (void)fromInit;
    // The old picture goes before the early return below, so it does not stay behind when nothing
    // is selected.
    if (CIfControl* old = dialog.GetControl(SaveLoadControl::Picture))
        old->Destroy();
    const int32_t line = CSaveLoadDialog::SelectedLine(dialog.GetList(page));
    // Called even with line -1, because that is how the players' text of the previous selection is
    // cleared.
    ShowNetworkSavePlayers(dialog, page, line);
    const CSaveFolderList* folder = dialog.GetFolderList(page);
    if (line < 0 || folder == nullptr || !folder->IsValid(line))
        return;
    int32_t width = 0;
    int32_t height = 0;
    CTexture* texture = LoadSavePicture(folder->fileNames[static_cast<size_t>(line)], width, height);
    // The area is kept from the dialog's corner, wherever the dialog stands now.
    const SIfRect& corner = dialog.GetRect();
    SIfRect area = dialog.descriptionArea;
    // The picture's rectangle is made in screen coordinates: a left edge kept as 20 becomes 120
    // when the dialog stands at 100.
    area = {area.left + corner.left, area.top + corner.top, area.right + corner.left, area.bottom + corner.top};
    const SIfRect rect = FitSavePicture(area, width, height);
    auto picture = CRefCountedPtr<CIfTexture>::Adopted(new CIfTexture);
    if (picture->Create(nullptr, PictureStyle, 0, rect, &dialog, SaveLoadControl::Picture) != 0 && texture != nullptr)
    {
        // The factor is 1/256, so the coordinates are parts of a 256 texel side: a 256 by 192
        // picture takes the full width and 0.75 of the height.
        const float source[4] = {0.0f, static_cast<float>(width) * 0.00390625f, 0.0f,
                                 static_cast<float>(height) * 0.00390625f};
        picture->SetTexture(texture, source, nullptr);
    }
    // The reference from LoadSavePicture is given back here whether or not the control could be
    // created.
    if (texture != nullptr)
        TextureRelease(texture);
}

void ShowNetworkSavePlayers(CSaveLoadDialog& dialog, int32_t page, int32_t line)
{
    if (dialog.network == 0)
        return;
    // With tabs the players' text is looked up on the page, without them on the dialog itself. A
    // template without that control shows no players.
    CIfDialog* holder = dialog.GetTabs() != nullptr ? dialog.GetPage(page) : &dialog;
    CIfControl* text = holder != nullptr ? holder->GetControl(SaveLoadControl::Players) : nullptr;
    if (text == nullptr)
        return;
    const CSaveFolderList* folder = dialog.GetFolderList(page);
    if (line < 0 || folder == nullptr || !folder->IsValid(line))
    {
        text->SetText(CWStr());
        return;
    }
    text->SetText(NetworkSavePlayersText(folder->infos[static_cast<size_t>(line)],
                                         folder->times[static_cast<size_t>(line)], dialog.playerSaveLists));
}
