/*
 * Gives a test a folder of its own that lives as long as the object, and can point the program's
 * path variables into it. The byte helpers read and write whole files.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace testsupport
{

TempDir::TempDir()
{
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        auto candidate = std::filesystem::temp_directory_path() / ("tarnhelve-test-" + std::to_string(rd()));
        // False means the name already exists, so another run's folder is never taken over and a
        // new number is drawn; other errors throw at once.
        if (std::filesystem::create_directory(candidate))
        {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir()
{
    // TARNHELVE_KEEP_TEST_FOLDERS=1 keeps a test's folders (traces, logs, saves) for a look after the run.
    if (const char* keep = std::getenv("TARNHELVE_KEEP_TEST_FOLDERS"); keep != nullptr && *keep != '\0' && *keep != '0')
        return;
    // With an error code remove_all does not throw, which in a destructor would end the process.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

void TempDir::UseForProgramPaths() const
{
    auto set = [](const char* name, const std::filesystem::path& value)
    {
        std::filesystem::create_directories(value);
        // The 1 replaces a value already set; processes started afterwards inherit it.
        setenv(name, value.c_str(), 1);
    };
    set("XDG_CONFIG_HOME", m_path / "config");
    set("XDG_DATA_HOME", m_path / "data");
    set("XDG_RUNTIME_DIR", m_path / "run");
    set("TARNHELVE_LOCK_DIR", m_path / "lock");
    set("TARNHELVE_OUTPUT_DIR", m_path / "output");
    // These two name files, so only the path is set and no folder is made for it.
    setenv("TARNHELVE_USER_SETTINGS", (m_path / "config" / "settings.ini").c_str(), 1);
    setenv("TARNHELVE_MACHINE_SETTINGS", (m_path / "machine-settings.ini").c_str(), 1);
}

std::vector<unsigned char> ReadFileBytes(const std::string& path)
{
    // A file that cannot be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace testsupport
