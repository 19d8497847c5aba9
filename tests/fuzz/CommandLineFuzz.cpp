// The game's arguments come from whoever starts it: both passes' readers and the "-renderer" reader take any
// bytes.
#include "app/CommandLine.h"
#include "graphics/GraphicsDevice.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Zero bytes separate the arguments; the joined line goes to the readers that take one text.
    CommandArguments arguments(1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[i]);
    }
    const FileSystemOptions options = ReadFileSystemOptions(arguments);
    if (options.addFiles.size() > MaxOptionValueLength || options.outputDir.size() > MaxOptionValueLength)
        __builtin_trap();
    if (options.hasOutputDir && options.outputDir.empty())
        __builtin_trap();
    for (const GameOption& option : ReadGameOptions(arguments))
    {
        if (option.value.empty())
            __builtin_trap();
    }
    std::vector<const char*> argv = {"tarnhelve"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    const std::string line = BuildCommandLine(static_cast<int>(argv.size()), argv.data());
    CRendererOption renderer;
    ReadRendererOption(line.c_str(), renderer);
    IsBenchmarkRun(arguments);
    return 0;
}
