// A player profile's file from a damaged disk or another program: the search by name and the load over any bytes,
// taken as the file itself and as the content a file inflates to, in a file system of the process's own whose output
// folder (and settings) lie in a temporary folder. A profile that loads is saved again and must load again.
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/CWStr.h"
#include "core/TraceLog.h"
#include "ui/profiles/CPlayerProfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

constexpr char ProfileName[] = "Players\\Fuzz\\UserInfo.dat";
constexpr size_t MaxInput = 1 << 20;

std::string& Folder()
{
    static std::string folder;
    return folder;
}

CSWDFileSystem& Files()
{
    static CSWDFileSystem files;
    return files;
}

void SetUp()
{
    DiscardTraceLog();
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_userinfo_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    Folder() = pattern;
    std::atexit(
        []
        {
            std::error_code error;
            std::filesystem::remove_all(Folder(), error);
        });
    // "LastPlayer" goes to settings of the process's own.
    setenv("TARNHELVE_USER_SETTINGS", (Folder() + "/settings.ini").c_str(), 1);
    setenv("TARNHELVE_MACHINE_SETTINGS", (Folder() + "/machine.ini").c_str(), 1);
    std::filesystem::create_directories(Folder() + "/Players/Fuzz");
    Files().SetOutputFolder(Folder().c_str());
    CSWDFileSystem::SetInstance(&Files());
}

// Lists the profiles, loads each by its stored name and saves what loaded; the saved file must load again.
void LoadEveryProfile()
{
    for (const CWStr& name : ListPlayerProfiles())
    {
        CStr path;
        CPlayerProfile::FindProfileFile(path, name);
        if (path.IsEmpty())
            std::abort();
        if (CPlayerProfile::Load(name) != 0 && CPlayerProfile::Save() != 0 && CPlayerProfile::Load(name) == 0)
            std::abort();
        CPlayerProfile::Forget();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (SetUp(), true);
    (void)ready;
    if (size > MaxInput)
        return 0;
    // The bytes as the file itself.
    {
        std::ofstream out(Folder() + "/Players/Fuzz/UserInfo.dat", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Files().Remove(ProfileName);
    Files().AddFile(Folder().c_str(), ProfileName);
    LoadEveryProfile();
    // The bytes as what the file inflates to.
    {
        CSWDFile file;
        if (file.open(ProfileName, CStream::WriteCompressed) == 0)
            std::abort();
        if (size > 0)
            file.write(data, static_cast<int32_t>(size));
        file.Close();
    }
    LoadEveryProfile();
    return 0;
}
