/*
 * Gives a benchmark process a temporary folder and steers it there through environment variables,
 * which child processes inherit. The folder's path is the one piece of shared state: RunApart sets
 * it, MakeDevelopmentData builds below it and fails while it is empty, and an exit handler deletes
 * the tree.
 */
#include "bench/BenchSupport.h"

#include "platform/SystemInfo.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace benchsupport
{

namespace
{

std::string& Folder()
{
    static std::string folder;
    return folder;
}

// Errors are ignored, as nothing useful can be done about them during exit.
void RemoveFolder()
{
    std::error_code ignored;
    if (!Folder().empty())
        std::filesystem::remove_all(Folder(), ignored);
}

// Overwrites a value inherited from the caller's environment. With isFolder false only the name is
// set and nothing is created.
void Set(const char* name, const std::filesystem::path& value, bool isFolder)
{
    std::error_code ignored;
    if (isFolder)
        std::filesystem::create_directories(value, ignored);
    setenv(name, value.c_str(), 1);
}

// Makes one shell word of any text: a quote inside closes the string, adds an escaped quote and
// reopens it, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

void RunApart(const char* program, const std::string& data)
{
    std::random_device random;
    std::filesystem::path folder;
    for (int attempt = 0; attempt < 100 && folder.empty(); ++attempt)
    {
        const auto candidate = std::filesystem::temp_directory_path() / ("tarnhelve-bench-" + std::to_string(random()));
        std::error_code error;
        // Returns false for a folder that already exists, so a name in use leads to another try
        // and the folder taken is new.
        if (std::filesystem::create_directory(candidate, error))
            folder = candidate;
    }
    if (folder.empty())
    {
        std::fprintf(stderr, "%s: no folder of its own can be made in %s\n", program,
                     std::filesystem::temp_directory_path().c_str());
        std::exit(1);
    }
    Folder() = folder.string();
    // Registered after the static string was constructed, so at exit it runs before that string is
    // destroyed.
    std::atexit(RemoveFolder);
    Set("XDG_CONFIG_HOME", folder / "config", true);
    Set("XDG_DATA_HOME", folder / "data", true);
    Set("XDG_RUNTIME_DIR", folder / "run", true);
    Set("TARNHELVE_LOCK_DIR", folder / "lock", true);
    Set("TARNHELVE_OUTPUT_DIR", folder / "output", true);
    // Neither file exists: no user settings, and no machine-wide settings naming installed data.
    Set("TARNHELVE_USER_SETTINGS", folder / "config" / "settings.ini", false);
    Set("TARNHELVE_MACHINE_SETTINGS", folder / "machine-settings.ini", false);
    setenv("TARNHELVE_NO_MESSAGEBOX", "1", 1);
    const std::string name = std::filesystem::path(program).filename().string();
    std::fprintf(stderr, "%s: data: %s; no user or machine settings (its own folders in %s)\n", name.c_str(),
                 data.c_str(), Folder().c_str());
}

std::string MakeDevelopmentData()
{
    const std::filesystem::path programFolder = std::filesystem::path(platform::GetExecutablePath()).parent_path();
    const std::filesystem::path data = std::filesystem::path(Folder()) / "devdata";
    const std::string command =
        Quoted((programFolder / "make-devdata").string()) + " " + Quoted(data.string()) + " > /dev/null";
    // The empty check comes first, so the command is not run without a folder.
    if (Folder().empty() || std::system(command.c_str()) != 0)
    {
        std::fprintf(stderr, "make-devdata (%s) did not write the development data\n",
                     (programFolder / "make-devdata").c_str());
        return {};
    }
    // Replaces the path to a nonexistent file set by RunApart; after a failure that earlier path
    // stays.
    setenv("TARNHELVE_MACHINE_SETTINGS", (data / "machine-settings.ini").c_str(), 1);
    return data.string();
}

const std::string& OwnFolder()
{
    return Folder();
}

} // namespace benchsupport
