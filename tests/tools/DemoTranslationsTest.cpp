// Every translation key the interface's code and the program's templates name has a text in the development data's
// English tables, so that no screen of the development data shows a bare key.
#include "core/CLanFile.h"
#include "core/CMemoryStream.h"
#include "core/CStream.h"
#include "platform/Environment.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ToolRunner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using toolrunner::Quote;
using toolrunner::RunCommand;
using toolrunner::Tool;

namespace
{

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The keys of a language table of the data, in lower case (keys ignore case).
std::set<std::string> TableKeys(const fs::path& data, const char* name, const fs::path& scratch)
{
    int status = 0;
    RunCommand(Quote(Tool("wdtool")) + " cat " + Quote((data / "WDFiles").string()) + " " + Quote(name) + " > " +
                   Quote(scratch.string()) + " 2>/dev/null",
               status);
    std::set<std::string> keys;
    if (status != 0)
        return keys;
    const std::string bytes = ReadAll(scratch);
    int32_t size = static_cast<int32_t>(bytes.size());
    auto* block = new uint8_t[bytes.size()];
    std::memcpy(block, bytes.data(), bytes.size());
    CRecordArray<CLanEntry> entries;
    {
        CMemoryStream stream(&block, &size, CStream::ModeRead, size);
        EXPECT_EQ(CLanFile::Read(stream, entries), CLanFile::Accepted) << name;
    }
    delete[] block;
    for (int32_t k = 0; k < entries.GetSize(); ++k)
    {
        std::string key = entries[k].key.c_str();
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        keys.insert(key);
    }
    return keys;
}

TEST(DemoTranslations, EveryKeyOfTheInterfaceAndItsTemplatesHasAnEnglishText)
{
    const std::string source = platform::GetEnvironmentValue("TARNHELVE_SOURCE_DIR").value_or("");
    ASSERT_FALSE(source.empty()) << "TARNHELVE_SOURCE_DIR names the source folder";
    testsupport::TempDir dir;
    ASSERT_FALSE(toolrunner::MakeDevelopmentData(dir / "data").empty());
    std::set<std::string> known = TableKeys(dir / "data", "Language\\Demo.lan", dir / "demo.lan");
    ASSERT_FALSE(known.empty());
    for (const std::string& key : TableKeys(dir / "data", "Language\\DemoInterface.lan", dir / "interface.lan"))
        known.insert(key);

    // Whole keys only: a key with a pattern in it ("%X") or a prefix that names are added to is not one.
    const std::set<std::string> notKeys = {"translatekey",
                                           // Only an internal build names its build type.
                                           "translateversiontypeinternal"};
    std::vector<fs::path> files = {fs::path(source) / "resources" / "game.rc"};
    for (const char* folder : {"ui", "core/INTERFACE3", "netgame"})
    {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(source) / folder))
        {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
                files.push_back(entry.path());
        }
    }
    const std::regex literal("\"(translate[A-Za-z0-9_]+)\"");
    std::set<std::string> missing;
    size_t seen = 0;
    for (const fs::path& file : files)
    {
        const std::string text = ReadAll(file);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), literal); it != std::sregex_iterator(); ++it)
        {
            std::string key = (*it)[1].str();
            for (char& c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            ++seen;
            if (notKeys.count(key) == 0 && known.count(key) == 0)
                missing.insert((*it)[1].str() + " (" + file.filename().string() + ")");
        }
    }
    EXPECT_GT(seen, 0u);
    std::string list;
    for (const std::string& key : missing)
        list += key + "\n";
    EXPECT_TRUE(missing.empty()) << "Keys without an English text in the development data:\n" << list;
}

} // namespace
