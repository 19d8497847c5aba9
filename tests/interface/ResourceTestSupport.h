/*
 * Helpers that compile script text in memory, with included files served from a map instead of the
 * disk, and pass the result on as a script or as pack bytes.
 */
#pragma once

#include "tools/rescomp/ResourceScript.h"
#include "tools/rescomp/ResourceWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace restest
{

// Included files from a table of names and texts.
inline IncludeReader TableIncludes(std::map<std::string, std::string> files)
{
    // The lambda owns the map, so the reader stays usable after TableIncludes returns.
    return [files = std::move(files)](const std::string&, const std::string& name, std::string& resolved,
                                      std::string& text)
    {
        const auto found = files.find(name);
        if (found == files.end())
            return false;
        resolved = name;
        text = found->second;
        return true;
    };
}

// A failed compile is recorded but does not stop the test, so callers check sizes before indexing.
inline SResourceScript Compile(const std::string& text, std::map<std::string, std::string> includes = {})
{
    SResourceScript script;
    std::string error;
    EXPECT_TRUE(CompileResourceScript(text, "test.rc", TableIncludes(std::move(includes)), script, error)) << error;
    return script;
}

inline std::vector<uint8_t> CompilePack(const std::string& text, std::map<std::string, std::string> includes = {})
{
    return WriteResourcePack(Compile(text, std::move(includes)));
}

// Widens byte by byte, which is right for ASCII but not for UTF-8 sequences.
inline std::u16string U16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace restest
