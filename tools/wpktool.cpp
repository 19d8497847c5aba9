// Wave pack tool: builds wave pack files from their text form and prints them back.
//   wpktool pack OUT.wpk IN.txt   one record a line: volume min max priority extra flags loadflags user wave-name;
//                                 "version 0|1" and "group 1" lines; '#' comments
//   wpktool dump FILE.wpk         prints the text form that pack reads
#include "sound/WavePackFormat.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

int Usage()
{
    std::fputs("usage: wpktool pack OUT.wpk IN.txt\n"
               "       wpktool dump FILE.wpk\n"
               "A text line per record: volume min max priority extra flags loadflags user wave-name;\n"
               "\"version 0\" or \"version 1\", \"group 1\" before the records of group 1, '#' comments.\n",
               stderr);
    return 2;
}

bool ReadFile(const char* path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    if (command == "pack" && argc == 4)
    {
        std::vector<uint8_t> text;
        if (!ReadFile(argv[3], text))
        {
            std::fprintf(stderr, "wpktool: %s cannot be read\n", argv[3]);
            return 1;
        }
        SWavePackFile pack;
        int32_t bad = 0;
        if (!ParseWavePackText(std::string(text.begin(), text.end()), pack, &bad))
        {
            std::fprintf(stderr, "wpktool: %s line %d: not a record, version or group line\n", argv[3], bad);
            return 1;
        }
        const std::vector<uint8_t> bytes = WriteWavePack(pack);
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out)
        {
            std::fprintf(stderr, "wpktool: %s cannot be written\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (command == "dump" && argc == 3)
    {
        std::vector<uint8_t> bytes;
        SWavePackFile pack;
        const char* why = "cannot be read";
        if (!ReadFile(argv[2], bytes) || !ParseWavePack(bytes.data(), bytes.size(), pack, &why))
        {
            std::fprintf(stderr, "wpktool: %s: %s\n", argv[2], why);
            return 1;
        }
        std::fputs(WriteWavePackText(pack).c_str(), stdout);
        return 0;
    }
    return Usage();
}
