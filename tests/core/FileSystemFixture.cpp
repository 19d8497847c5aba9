/*
 * Reads a virtual file to its end in 256-byte chunks, keeping the bytes that arrive together with
 * a failure and stopping at an empty read.
 */
#include "tests/core/FileSystemFixture.h"

#include "core/CSWDFile.h"

std::string FileSystemFixture::ReadVirtual(const char* name, uint32_t flags)
{
    CSWDFile file(name, flags);
    EXPECT_TRUE(file.IsOpen()) << name;
    std::string text;
    char chunk[256];
    for (;;)
    {
        int32_t count = 0;
        file.ReadSome(chunk, sizeof chunk, count);
        text.append(chunk, static_cast<size_t>(count));
        if (count == 0 || !file.IsGood())
            break;
    }
    return text;
}
