#pragma once

#include <string>
#include <vector>

// The game's command line is one string of blank-separated words (without the program name). Values of the
// file-system options stand in double quotes: -addfiles "ROOT|PATTERN".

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

// The longest quoted value the first pass takes; a longer one ends the pass.
inline constexpr size_t MaxOptionValueLength = 511;

// Reads the first pass's options: each found anywhere in the line (case-sensitive), in the order -netguid,
// -removefile (every one), -removedir (every one), -addfiles (the first), -outputdir (the first). An option not
// followed by one character and a double quote, a value without its closing quote or a value longer than
// MaxOptionValueLength ends the pass there.
FileSystemOptions ReadFileSystemOptions(const char* commandLine);

// One option of the second pass with the word after it.
struct GameOption
{
    enum Kind
    {
        Player,
        Benchmark,
    };
    Kind kind = Player;
    std::string value;
};

// Reads the second pass's options: the line split at blanks, "-player" and "-benchmark" compared as whole words
// ignoring case, each taking the next word; an option that is the last word ends the pass.
std::vector<GameOption> ReadGameOptions(const char* commandLine);

// 1 when "-benchmark" stands anywhere in the line (case-sensitive); 0 for null.
int IsBenchmarkRun(const char* commandLine);

// True when a campaign name has the form of the regular campaign folders: "Campaigns" and a number.
bool IsRegularCampaignName(const std::string& name);

// Joins the program's arguments into the one command line, quoting the value after each file-system option, so
// that `tarnhelve -outputdir DIR` reads as it would from the game's launcher.
std::string BuildCommandLine(int argc, const char* const* argv);
