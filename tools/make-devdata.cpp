// Makes the development data set: the thirteen archives the installation check looks for (named by the string
// table), with the demo content each kind of file gets in the archive of its kind, and a machine-wide settings file
// whose DataPath mounts them. Every run writes the same bytes: GUIDs are fixed and the archives carry a fixed time
// (SOURCE_DATE_EPOCH when set).

#include "core/CArchiveWriter.h"
#include "core/ConsoleNames.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "tools/partext/ParText.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{

// String-table ids of the archives that hold each kind of file, and of the default database's name.
constexpr int32_t StrArchiveParameters = 8195;
constexpr int32_t StrFolderParameters = 5120;
constexpr int32_t StrDefaultParFile = 5123;
constexpr int32_t StrArchiveInterface = 8199;

// The camera settings the graphics start reads: set 0 for the automatic zoom option, set 1 for the manual zoom.
const char kCameraSettingsName[] = "Interface\\Camera.dat";
const char kCameraSettingsText[] = "// Camera settings: set 0 with automatic zoom, set 1 without.\r\n"
                                   "Camera\r\n"
                                   "{\r\n"
                                   "Friction 0.4\r\n"
                                   "Force 0.12\r\n"
                                   "FrictionH 0.2\r\n"
                                   "ForceH 0.07\r\n"
                                   "ViewAngleMax 1.0\r\n"
                                   "ViewAngleMin 0.34\r\n"
                                   "ZoomMax 30\r\n"
                                   "ZoomMin 7\r\n"
                                   "ViewAngleAuto 1\r\n"
                                   "Perspective 2.5\r\n"
                                   "}\r\n"
                                   "Camera\r\n"
                                   "{\r\n"
                                   "ViewAngleAuto 0\r\n"
                                   "}\r\n";

// The profile script that adjusts the default player settings: each line a settings command. It runs for the game
// defaults, for the sound defaults and once on the running engine; each run takes the keywords it knows.
constexpr int32_t StrArchivePlayers = 8196;
constexpr int32_t StrFolderPlayers = 6912;
constexpr int32_t StrProfileScript = 6913;
const char* const kProfileSettings[] = {
    "TalkTooltips 1",       "ReduceMouseLag 0",       "GeneralVolume 255",      "TrackVolume 200",
    "FXVolume 200",         "UnitsVolume 200",        "DialogsVolume 200",      "EnviromentVolume 100",
    "SoundTrackType 1",     "OutputLines 5",          "OutputTime 5",           "ShowCompass 1",
    "ShowCommandTooltips 1", "ShowCursorObjectTooltips 1", "UseAutosave 1",     "AutosaveTime 5",
};

// The archives' time without SOURCE_DATE_EPOCH: 2024-01-01 00:00 UTC in seconds since 1970.
constexpr int64_t DefaultEpochSeconds = 1704067200;

const char kDemoParText[] =
#include "DemoParText.inc"
    ;

uint64_t ArchiveTime()
{
    int64_t seconds = DefaultEpochSeconds;
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0')
    {
        char* end = nullptr;
        const long long value = std::strtoll(epoch, &end, 10);
        if (end != epoch && *end == '\0' && value >= 0)
            seconds = value;
    }
    return static_cast<uint64_t>(seconds + 11644473600LL) * 10000000ULL;
}

// The demo parameter database as an entry of its archive.
bool AddDemoDatabase(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    CParFile file;
    std::string error;
    if (!ParseParText(kDemoParText, file, error))
    {
        std::fprintf(stderr, "make-devdata: demo-par.txt: %s\n", error.c_str());
        return false;
    }
    CArchiveWriter::Entry entry;
    entry.name = StrFormat("%s\\%s", GetResourceString(StrFolderParameters), GetResourceString(StrDefaultParFile));
    entry.data = BuildParBody(file);
    entry.compress = true;
    entry.displayName = file.displayName;
    entry.typeWord = ParFileTypeWord | (file.supplementary ? ParSupplementaryBit : 0);
    entry.hasGuid = file.hasGuid;
    const auto guid = file.guid.ToBytes();
    std::copy(guid.begin(), guid.end(), entry.guid);
    archives[StrArchiveParameters].push_back(std::move(entry));
    return true;
}

void AddCameraSettings(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    CArchiveWriter::Entry entry;
    entry.name = kCameraSettingsName;
    entry.data.assign(kCameraSettingsText, kCameraSettingsText + sizeof(kCameraSettingsText) - 1);
    archives[StrArchiveInterface].push_back(std::move(entry));
}

void AddProfileScript(std::map<int32_t, std::vector<CArchiveWriter::Entry>>& archives)
{
    std::string text;
    for (const char* line : kProfileSettings)
        text += StrFormat("%s %s\r\n", ConsoleNames::ProfileSetting, line).c_str();
    CArchiveWriter::Entry entry;
    entry.name = StrFormat("%s\\%s", GetResourceString(StrFolderPlayers), GetResourceString(StrProfileScript));
    entry.data.assign(text.begin(), text.end());
    archives[StrArchivePlayers].push_back(std::move(entry));
}

} // namespace

int main(int argc, char** argv)
{
    TraceLogToStandardError();
    if (argc != 2)
    {
        std::fputs("usage: make-devdata DIR\n"
                   "Writes DIR/WDFiles/*.wd and DIR/machine-settings.ini (point TARNHELVE_MACHINE_SETTINGS at it).\n",
                   stderr);
        return 2;
    }
    std::error_code error;
    const std::filesystem::path root = std::filesystem::absolute(argv[1], error);
    const std::filesystem::path folder = root / GetResourceString(kStrFolderArchives);
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        std::fprintf(stderr, "make-devdata: cannot create %s\n", folder.c_str());
        return 1;
    }

    std::map<int32_t, std::vector<CArchiveWriter::Entry>> contents;
    if (!AddDemoDatabase(contents))
        return 1;
    AddCameraSettings(contents);
    AddProfileScript(contents);
    for (int32_t id = kStrFirstArchive; id <= kStrLastArchive; ++id)
    {
        const char* name = GetResourceString(id);
        if (name == nullptr)
            continue;
        CArchiveWriter archive;
        archive.time = ArchiveTime();
        archive.entries = std::move(contents[id]);
        CStr problem;
        const std::string path = (folder / name).string();
        if (!archive.Write(path.c_str(), &problem))
        {
            std::fprintf(stderr, "make-devdata: %s: %s\n", path.c_str(), problem.c_str());
            return 1;
        }
    }

    const std::filesystem::path settings = root / "machine-settings.ini";
    std::ofstream out(settings, std::ios::trunc);
    out << "; Machine-wide settings of a development installation, written by make-devdata.\n"
        << "[" << GetResourceString(kStrSettingsRootKey) << "\\" << GetResourceString(kStrFileSystemKey) << "]\n"
        << GetResourceString(kStrDataPathValue) << " = sz:" << root.string() << "|"
        << GetResourceString(kStrFolderArchives) << "/*.wd\n";
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "make-devdata: cannot write %s\n", settings.c_str());
        return 1;
    }
    std::printf("%s\n", settings.c_str());
    return 0;
}
