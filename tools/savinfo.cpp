// Saved-game tool: shows what a saved game holds (its header and players record), and with the game's data how the
// load dialog would judge it.
#include "app/state/SaveHeader.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/Utf8Text.h"
#include "tools/support/DataPathMount.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{

// Returns the exit code 2 so that main can return the call itself; files that cannot be read or
// mounted give 1 instead.
int Usage()
{
    std::fputs("usage: savinfo FILE [DATAPATH]\n"
               "Shows the version, description, UTC time, mission title, played time, databases, terrain set, worlds\n"
               "and players record of a saved game; with the game's DATAPATH also the load dialog's header code\n"
               "(0 good, 1 a level file changed, 2 another version, 3 a level file missing, 4 a database missing)\n"
               "and the missing name.\n",
               stderr);
    return 2;
}

// The result is a temporary that lives to the end of the full expression, so Narrow(x).c_str() may
// go straight into a printf call but must not be kept in a pointer.
std::string Narrow(const CWStr& text)
{
    return Utf16ToUtf8(text.c_str());
}

void Print(const CSaveHeaderInfo& header)
{
    // The major number sits in bits 16 to 23 and the minor number in the top byte, so 0x02010000
    // prints as 1.2.
    std::printf("version: %u.%u\n", (header.version >> 16) & 0xFF, header.version >> 24);
    std::printf("description: %s\n", Narrow(header.description).c_str());
    const CSystemTime& t = header.time;
    std::printf("time: %04u-%02u-%02u %02u:%02u:%02u UTC\n", t.year, t.month, t.day, t.hour, t.minute, t.second);
    std::printf("mission: %s\n", Narrow(header.missionTitle).c_str());
    // Played time counts 30 ticks a second, and a part of a second is dropped: 109830 ticks are
    // 3661 seconds, printed as 1:01:01.
    const uint32_t seconds = header.playedTicks / 30;
    std::printf("played: %u:%02u:%02u (%u ticks)\n", seconds / 3600, seconds / 60 % 60, seconds % 60,
                header.playedTicks);
    std::printf("databases: %zu\n", header.storedDatabases.size());
    for (const CSaveDatabaseEntry& entry : header.storedDatabases)
        std::printf("  %s %s \"%s\" type 0x%08X\n", entry.guid.ToText().data(), entry.name.c_str(),
                    Narrow(entry.displayName).c_str(), entry.typeWord);
    std::printf("terrain set: %s\n", header.terrainSet.ToText().data());
    std::printf("players: %d\n", header.playerCount);
    std::printf("worlds: %d\n", header.worldCount);
    // The names set the count, and the rectangles and GUIDs are read at the same index, so both
    // lists must be at least as long as landNames.
    for (size_t i = 0; i < header.landNames.size(); ++i)
    {
        const CInt4& r = header.worldRects[i];
        std::printf("  %s %s (%d, %d, %d, %d)\n", header.landNames[i].c_str(), header.landGuids[i].ToText().data(),
                    r.left, r.top, r.right, r.bottom);
    }
}

void Print(const CSavePlayersRecord& record)
{
    std::printf("players record: network %u, rpg %u, local player %d, game %s\n", record.network, record.rpg,
                record.localPlayer, record.guid.ToText().data());
    for (int32_t i = 0; i < CSavePlayersRecord::Players; ++i)
    {
        const CSavePlayerEntry& entry = record.players[i];
        // Empty slots are skipped but i still counts them, so the printed number is the slot's
        // place in the record.
        if (entry.present == 0)
            continue;
        std::printf("  player %d: %s", i, Narrow(entry.name).c_str());
        if (record.rpg != 0)
            std::printf(", character %s %s", Narrow(entry.characterName).c_str(), entry.characterId.ToText().data());
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
        return Usage();
    const std::filesystem::path path = argv[1];
    if (!std::filesystem::is_regular_file(path))
    {
        std::fprintf(stderr, "savinfo: cannot read %s\n", argv[1]);
        return 1;
    }
    CSWDFileSystem files;
    CSWDFileSystem::SetInstance(&files);
    if (argc == 3 && !MountDataPath(files, argv[2]))
    {
        std::fprintf(stderr, "savinfo: %s cannot be mounted\n", argv[2]);
        return 1;
    }
    // The save enters under a name of its own, beside whatever the data holds.
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    // For saves/a.sav the folder is "saves" and the name "a.sav"; a bare a.sav has no parent path,
    // so its folder is ".".
    const std::string name = path.filename().string();
    files.AddFile(folder.c_str(), name.c_str());
    CSaveHeaderInfo header;
    CSavePlayersRecord record;
    int32_t read = 0;
    {
        // The block ends this file's life before the same name is opened again below for the load
        // dialog's check.
        CSWDFile file(name.c_str(), CStream::ReadCompressed);
        read = file.IsOpen() ? ReadSaveHeaderFields(file, header) : 0;
        // The players record is read from where the header fields ended in the same stream, so it
        // is tried only after they were read in full.
        if (read != 0)
            ReadSavePlayersRecord(file, record);
        // From here read is 1 only when the header was read and the stream is still good after the
        // players record too.
        read = read != 0 && file.IsGood() ? 1 : 0;
    }
    // A version of zero is the sign that nothing of a header was recognised. With any other
    // version the tool goes on, even if the read failed later.
    if (header.version == 0)
    {
        std::fprintf(stderr, "savinfo: %s is not a saved game\n", argv[1]);
        CSWDFileSystem::SetInstance(nullptr);
        return 1;
    }
    // Printed even after a failed read, so that the fields reached before the damage can still be
    // seen.
    Print(header);
    if (read == 0)
    {
        std::printf("the header is damaged or of another version\n");
    }
    else
    {
        Print(record);
    }
    if (argc == 3)
    {
        // The check reads the header from the start again, so it gets a fresh file and a header of
        // its own.
        CSWDFile file(name.c_str(), CStream::ReadCompressed);
        CSaveHeaderInfo checked;
        const int32_t code = ReadSaveHeader(file, checked);
        std::printf("header code: %d\n", code);
        if (code == SaveHeaderDatabaseMissing)
            std::printf("missing: %s\n", checked.missingName.c_str());
    }
    CSWDFileSystem::SetInstance(nullptr);
    // The exit code follows the first read alone: a header code such as 3 is only reported, and
    // the tool still ends with 0.
    return read != 0 ? 0 : 1;
}
