// stylec: interface style files from their readable source and back.
//   stylec build SRC OUT.dat [--version 1|2]   compiles a source (version 2 by default)
//   stylec dump IN.dat --version N             prints the source of a compiled file
// A style file's version is the type word of its archive entry (0x01004449 or 0x02004449); the .dat holds the
// content only.
#include "core/INTERFACE3/InterfaceStyle.h"
#include "core/INTERFACE3/StyleFileWriter.h"
#include "tools/styletext/StyleText.h"
#include "tools/support/FileBytes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

int Usage()
{
    std::fputs("usage: stylec build SRC OUT.dat [--version 1|2]\n"
               "       stylec dump IN.dat --version 1|2\n",
               stderr);
    return 2;
}

bool VersionArgument(int argc, char** argv, int at, uint32_t& version)
{
    if (argc == at)
        return true;
    if (argc != at + 2 || std::strcmp(argv[at], "--version") != 0)
        return false;
    if (std::strcmp(argv[at + 1], "1") == 0)
        version = StyleFileVersion1;
    else if (std::strcmp(argv[at + 1], "2") == 0)
        version = StyleFileVersion2;
    else
        return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    uint32_t version = StyleFileVersion2;
    std::vector<uint8_t> bytes;
    std::string error;
    if (std::strcmp(argv[1], "build") == 0 && argc >= 4)
    {
        if (!VersionArgument(argc, argv, 4, version))
            return Usage();
        if (!ReadWholeFile(argv[2], bytes))
        {
            std::fprintf(stderr, "stylec: %s cannot be read\n", argv[2]);
            return 1;
        }
        StyleFileSource source;
        if (!ParseStyleText(std::string(bytes.begin(), bytes.end()), source, error))
        {
            std::fprintf(stderr, "stylec: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        const std::vector<uint8_t> file = WriteStyleFile(source, version, error);
        if (file.empty())
        {
            std::fprintf(stderr, "stylec: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        if (!WriteWholeFile(argv[3], file))
        {
            std::fprintf(stderr, "stylec: %s cannot be written\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (std::strcmp(argv[1], "dump") == 0 && argc == 5)
    {
        if (!VersionArgument(argc, argv, 3, version))
            return Usage();
        if (!ReadWholeFile(argv[2], bytes))
        {
            std::fprintf(stderr, "stylec: %s cannot be read\n", argv[2]);
            return 1;
        }
        StyleFileSource source;
        if (!ReadStyleSource(bytes, version, source, error))
        {
            std::fprintf(stderr, "stylec: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        std::fputs(PrintStyleText(source).c_str(), stdout);
        return 0;
    }
    return Usage();
}
