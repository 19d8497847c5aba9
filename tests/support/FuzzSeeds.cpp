/*
 * Turns a saved object form into a seed file by putting the byte 1 before it, and only when the
 * environment names a folder for it.
 */
#include "tests/support/FuzzSeeds.h"

#include "tests/support/TempDir.h"

#include <cstdlib>

namespace testsupport
{

void WriteObjectArchiveSeed(const std::string& name, const std::vector<uint8_t>& form)
{
    const char* folder = std::getenv("TARNHELVE_OBJARCHIVE_SEEDS");
    if (folder == nullptr)
        return;
    std::vector<unsigned char> seed;
    seed.reserve(form.size() + 1);
    seed.push_back(1);
    seed.insert(seed.end(), form.begin(), form.end());
    WriteFileBytes(std::string(folder) + "/" + name, seed);
}

} // namespace testsupport
