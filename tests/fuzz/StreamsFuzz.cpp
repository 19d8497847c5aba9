// Reads arbitrary bytes through the stream paths that take outside data: compressed reads, the line readers and
// text files with their line-end conversion. Every input must end in a state, never in a crash or a hang.
#include "core/CFileStream.h"
#include "core/CMemoryStream.h"
#include "core/TraceLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

void ReadEverything(CStream& stream, uint8_t selector)
{
    char line[64];
    char16_t wide[32];
    int32_t lines = 0;
    for (int round = 0; round < 200 && stream.IsGood(); ++round)
    {
        switch ((selector + round) % 6)
        {
            case 0:
                stream.ReadLine(line, 1 + round % 64);
                break;
            case 1:
                stream.ReadLineW(wide, 1 + round % 32);
                break;
            case 2:
                stream.ReadLogicalLine(line, round % 64, static_cast<uint32_t>(selector >> 4), &lines);
                break;
            case 3:
            {
                int32_t count = 0;
                stream.ReadInt(count);
                if (stream.CheckCount(count, 4))
                {
                    uint8_t skip[256];
                    stream.read(skip, count < 64 ? count * 4 : 256);
                }
                break;
            }
            case 4:
                stream.RestartCompression();
                break;
            default:
                stream.CanRead();
                break;
        }
    }
    stream.Seek(0, 0);
    stream.CanRead();
    stream.Close();
}

// One scratch file per process, removed at exit.
struct TextFile
{
    std::string path =
        (std::filesystem::temp_directory_path() / ("tarnhelve-fuzz-streams-" + std::to_string(getpid()))).string();
    ~TextFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
} g_textFile;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (DiscardTraceLog(), true);
    (void)quiet;
    if (size < 1)
        return 0;
    uint8_t selector = data[0];
    ++data;
    --size;
    uint8_t* block = new uint8_t[size + 1];
    if (size > 0)
        std::memcpy(block, data, size);
    int32_t length = static_cast<int32_t>(size);
    switch (selector % 3)
    {
        case 0:
        {
            CMemoryStream stream(&block, &length, CStream::ReadCompressed);
            ReadEverything(stream, selector);
            break;
        }
        case 1:
        {
            CMemoryStream stream(&block, &length, CStream::ModeRead | CStream::ModeSeekable);
            ReadEverything(stream, selector);
            break;
        }
        default:
        {
            // Written plainly: a stream's close would also commit the file to the disk, which costs far more.
            if (std::FILE* out = std::fopen(g_textFile.path.c_str(), "wb"))
            {
                std::fwrite(block, 1, size, out);
                std::fclose(out);
            }
            CFileStream stream(g_textFile.path.c_str(), CStream::ModeRead | CStream::ModeText);
            ReadEverything(stream, selector);
            break;
        }
    }
    delete[] block;
    return 0;
}
