#pragma once

// The parameter database of the development data (tools/data/demo-par.txt, as make-devdata packs it), loaded into
// the process-wide database by the tests that play or measure the development data's types. The source folder comes
// from TARNHELVE_SOURCE_DIR, which CTest sets; a failed assertion when the text cannot be read or does not parse.
#include "tests/support/TempDir.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport
{

inline void LoadDevelopmentTypes()
{
    const char* source = std::getenv("TARNHELVE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::vector<unsigned char> text = ReadFileBytes(std::string(source) + "/tools/data/demo-par.txt");
    std::string error;
    ASSERT_TRUE(LoadParTextIntoDatabase(std::string(text.begin(), text.end()), &error)) << error;
}

} // namespace testsupport
