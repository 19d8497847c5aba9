/*
 * Looks up fixed program strings by numeric id. The strings sit in a constant array ordered by id,
 * which GetResourceString searches by halving; LoadResourceString uses that lookup and copies the
 * result into the caller's buffer. The search depends on the order of the array, so a check at
 * compile time stops the build when an entry is out of place. Nothing here changes at run time, so
 * no set-up call is needed.
 */
#include "core/StringTable.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{

// The text points to a string literal, so pointers handed out stay valid for the whole run and
// must not be freed.
struct StringEntry
{
    int32_t id;
    const char* text;
};

// Kept sorted by id (checked at compile time). The string of an id rounded down to a multiple of 256 names the
// folder of that group of files; the other ids of the group hold file names or patterns.
constexpr StringEntry kStrings[] = {
    {4096, "Textures"},
    {4352, "Terrains"},
    {4355, "%s.tex"},
    {4356, "%s.dat"},
    {4608, "Meshes"},
    {4609, "%s.msh"},
    {4610, "%s.aod"},
    {4864, "Levels"},
    {4865, "%s.lnd"},
    {4866, "%s.mis"},
    {4868, "Levels\\*.mis"},
    {4870, "%s.bmp"},
    {5120, "Parameters"},
    {5121, "%s.par"},
    {5123, "Tarnhelve.par"},
    {5124, "editorDef.txt"},
    {5376, "Sound"},
    {5377, "%s.wpk"},
    {5632, "Interface"},
    {5636, "Legend.tex"},
    {5637, "SideCols.tex"},
    {5638, "MapSign.tex"},
    {5639, "%s.tex"},
    {5640, "Bkg%04x.tex"},
    {5641, "%s.wav"},
    {5642, "InterfaceINGAME"},
    {5643, "InterfaceMAINMENU"},
    {5644, "InterfaceINGAME2"},
    {5645, "ButtonLC.wav"},
    {5646, "Interface\\*.int"},
    {5655, "DefaultSave.tex"},
    {5888, "Video"},
    {5889, "%s.twv"},
    {5893, "wdfiles\\spg.wd1"},
    {5894, "credits"},
    {6144, "Scripts"},
    {6145, "Units\\%s.kco"},
    {6146, "Units\\*.kco"},
    {6147, "GameTypes\\%s.kco"},
    {6148, "GameTypes\\Single\\%s.kco"},
    {6150, "AIPlayers\\*.kco"},
    {6151, "Campaigns%d"},
    {6152, "gamescripts.txt"},
    {6153, "MainMenu\\"},
    {6154, "RPG"},
    {6400, "Music"},
    {6401, "%s.tws"},
    {6656, "Language"},
    {6657, "subtitles.txt"},
    {6912, "Players"},
    {6913, "player_init.con"},
    {6914, "*.sav"},
    {6915, "_files_.txt"},
    {6916, "BannerUser.tex"},
    {6918, "BannerUserStat.tex"},
    {6920, "%s.tds"},
    {6922, "%s.jpg"},
    {6924, "%s\\UserInfo.dat"},
    {6925, "*\\UserInfo.dat"},
    {7424, "Banners"},
    {7425, "????????.tex"},
    {7426, "BannerDef.tex"},
    {7680, "Temp"},
    {7936, "Software\\Quillstone\\Tarnhelve\\BaseGame"},
    {7939, "FileSystem"},
    {7952, "DataPath"},
    {7953, "OutputDir"},
    {7970, "Network"},
    {7986, "KavrenNet"},
    {7991, "Interface"},
    {7992, "Charset"},
    {8000, "Game isn't properly installed.\nPlease reinstall program."},
    {8001, "Error"},
    {8006, "EditorCustomSize"},
    {8192, "WDFiles"},
    {8193, "Textures.wd"},
    {8194, "Meshes.wd"},
    {8195, "Parameters.wd"},
    {8196, "Players.wd"},
    {8197, "Language.wd"},
    {8198, "Terrains.wd"},
    {8199, "Interface.wd"},
    {8200, "Sounds.wd"},
    {8201, "Levels.wd"},
    {8202, "InterfaceEx.wd"},
    {8203, "Scripts.wd"},
    {8204, "TerrainsEx.wd"},
    {8205, "Wave22kH.wd"},
    {8320, "Config.exe"},
};

constexpr bool IsSortedById()
{
    for (size_t i = 1; i < std::size(kStrings); ++i)
    {
        // Equal ids are rejected too: the search stops at the first of them, so the second could
        // not be reached.
        if (kStrings[i - 1].id >= kStrings[i].id)
            return false;
    }
    return true;
}
static_assert(IsSortedById(), "string table entries must stay sorted by id without duplicates");

} // namespace

const char* GetResourceString(int32_t id)
{
    const auto* end = std::end(kStrings);
    // Finds the first entry whose id is not below the wanted one. For 4354, which has no string,
    // that is 4355, hence the equality test that follows.
    const auto* found =
        std::lower_bound(std::begin(kStrings), end, id, [](const StringEntry& e, int32_t key) { return e.id < key; });
    // The end test comes first because an id above the last entry, such as 8321, yields the end
    // pointer, which must not be read.
    return (found != end && found->id == id) ? found->text : nullptr;
}

int32_t LoadResourceString(int32_t id, char* buffer, int32_t size)
{
    // Refusing sizes below 1 also keeps size - 1 from turning into a huge unsigned number further
    // down.
    if (buffer == nullptr || size <= 0)
        return 0;
    // Terminated before the lookup, so an id without a string leaves an empty text in the buffer.
    buffer[0] = '\0';
    const char* text = GetResourceString(id);
    if (text == nullptr)
        return 0;
    // One byte is held back for the terminator: "Textures" with size 5 is cut to "Text" and the
    // answer is 4.
    const size_t length = std::min(std::strlen(text), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return static_cast<int32_t>(length);
}
