/*
 * Moves whole files between disk and a byte vector in binary mode, reporting success from the
 * stream's state.
 */
#include "tools/support/FileBytes.h"

#include <fstream>
#include <iterator>

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Replaces what the vector held; an empty file gives an empty vector and still succeeds. A
    // failed open returns earlier and leaves the vector as it was.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a late write error shows in the state tested next. A
    // failed open also ends up there.
    out.close();
    return static_cast<bool>(out);
}
