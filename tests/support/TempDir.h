#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport
{

// A fresh folder under the system's temporary folder, removed with everything in it when the object dies.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

    // Points every folder the program writes (settings, output, lock) into this folder.
    void UseForProgramPaths() const;

private:
    std::filesystem::path m_path;
};

std::vector<unsigned char> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);

} // namespace testsupport
