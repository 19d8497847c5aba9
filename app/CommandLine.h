#pragma once

#include <string>
#include <vector>

// The game's options come as the program's argument vector (without the program name): each argument is one
// word or one value, so a value may hold blanks, quotes or option names without changing the other options.
using CommandArguments = std::vector<std::string>;

// The file-system options, as the first pass finds them.
struct FileSystemOptions
{
    bool hasNetGuid = false;
    std::string netGuid; // the text after the option and its separating character
    std::vector<std::string> removeFiles;
    std::vector<std::string> removeDirectories;
    bool hasAddFiles = false;
    std::string addFiles;
    bool hasOutputDir = false;
    std::string outputDir;
    // Set when a malformed option ended the pass early (the options found before it stand).
    std::string error;
};

// The longest value the first pass takes; a longer one ends the pass.
inline constexpr size_t MaxOptionValueLength = 511;

// Reads the first pass's options, acted on in the order -netguid (the first; its GUID is the next argument or
// follows after one character, as in "-netguid:GUID"), -removefile (every one), -removedir (every one), -addfiles
// (the first), -outputdir (the first), each taking the next argument as its value. An option without a value, an
// empty -outputdir or a value longer than MaxOptionValueLength ends the pass there: the options before it in that
// order act, the later ones do not.
FileSystemOptions ReadFileSystemOptions(const CommandArguments& arguments);

// One option of the second pass with the word after it.
struct GameOption
{
    enum Kind
    {
        Player,
        Benchmark,
        InputScript,
    };
    Kind kind = Player;
    std::string value;
};

// Reads the second pass's options: "-player", "-benchmark" and "-inputscript" compared as whole arguments ignoring
// case, each taking the next (non-empty) argument; an option that is the last argument ends the pass.
std::vector<GameOption> ReadGameOptions(const CommandArguments& arguments);

// 1 when an argument holds "-benchmark" (case-sensitive).
int IsBenchmarkRun(const CommandArguments& arguments);

// True when a campaign name has the form of the regular campaign folders: "Campaigns" and a number.
bool IsRegularCampaignName(const std::string& name);

// Joins the program's arguments into one command line, quoting the value after each file-system option, for the
// readers that take the line as one text (the graphics device's "-renderer").
std::string BuildCommandLine(int argc, const char* const* argv);
