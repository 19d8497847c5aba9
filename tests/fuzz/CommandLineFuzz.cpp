// The game's command line comes from whoever starts it: both passes' readers and the "-renderer" reader take any
// bytes.
#include "app/CommandLine.h"
#include "graphics/GraphicsDevice.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.c_str(); // the command line ends at its first zero byte
    const FileSystemOptions options = ReadFileSystemOptions(line.c_str());
    if (options.addFiles.size() > MaxOptionValueLength || options.outputDir.size() > MaxOptionValueLength)
        __builtin_trap();
    for (const GameOption& option : ReadGameOptions(line.c_str()))
    {
        if (option.value.empty() || option.value.find(' ') != std::string::npos)
            __builtin_trap();
    }
    CRendererOption renderer;
    ReadRendererOption(line.c_str(), renderer);
    IsBenchmarkRun(line.c_str());
    return 0;
}
