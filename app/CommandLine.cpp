/*
 * Turns the program's arguments into option records without acting on them. The file-system pass
 * first collects each option with its value, then goes through them in a fixed order and stops at
 * the first malformed one. The game pass keeps the order of the arguments instead.
 * BuildCommandLine works from argv and gives one line of text.
 */
#include "app/CommandLine.h"

#include <cstring>

namespace
{

// Compared case-sensitively by BuildCommandLine. "-netguid" is not in the list, so its value goes
// into the line unquoted.
constexpr const char* QuotedOptions[] = {"-removefile", "-removedir", "-addfiles", "-outputdir"};

// Folds only the letters A to Z, so the answer does not depend on the locale.
bool EqualNoCase(const std::string& a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

FileSystemOptions ReadFileSystemOptions(const CommandArguments& arguments)
{
    FileSystemOptions options;
    // Every option with the argument after it as its value. A value is never read as an option, so one argument
    // cannot bring in others.
    enum Kind
    {
        NetGuid,
        RemoveFile,
        RemoveDir,
        AddFiles,
        OutputDir,
        KindCount
    };
    constexpr const char* names[KindCount] = {"-netguid", "-removefile", "-removedir", "-addfiles", "-outputdir"};
    struct Found
    {
        bool hasValue = false;
        std::string value;
    };
    std::vector<Found> found[KindCount];
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        // "-netguid" may also carry its GUID after one separating character.
        if (argument.size() > 9 && argument.compare(0, 8, names[NetGuid]) == 0)
        {
            // "-netguid" is 8 characters, so the separator sits at index 8 and the GUID starts at
            // 9. The size test wants at least one character after the separator: "-netguid:" alone
            // matches nothing and is passed over.
            found[NetGuid].push_back({true, argument.substr(9)});
            continue;
        }
        for (int kind = 0; kind < KindCount; ++kind)
        {
            if (argument != names[kind])
                continue;
            Found each;
            if (i + 1 < arguments.size())
            {
                each.hasValue = true;
                // Moving i onto the value keeps it from being matched in the next round:
                // "-removefile -addfiles" asks for a file named "-addfiles" to be removed.
                each.value = arguments[++i];
            }
            found[kind].push_back(each);
            break;
        }
    }
    // Acted on in a fixed order; a malformed option ends the pass there.
    auto malformed = [&](int kind, const Found& each)
    {
        // Only -outputdir refuses an empty value. The limit counts bytes: a value of 511 passes,
        // one of 512 sets the error.
        if (!each.hasValue || (kind == OutputDir && each.value.empty()))
            options.error = std::string(names[kind]) + " needs a value";
        else if (each.value.size() > MaxOptionValueLength)
            options.error = std::string(names[kind]) + " has a value longer than " +
                            std::to_string(MaxOptionValueLength) + " bytes";
        return !options.error.empty();
    };
    if (!found[NetGuid].empty())
    {
        if (!found[NetGuid][0].hasValue)
        {
            options.error = "-netguid needs a GUID";
            return options;
        }
        constexpr size_t GuidTextLength = 36;
        options.hasNetGuid = true;
        // Anything after the 36 characters of a hyphenated GUID is dropped, so a longer text is
        // cut here and not reported as malformed.
        options.netGuid = found[NetGuid][0].value.substr(0, GuidTextLength);
    }
    for (const Found& each : found[RemoveFile])
    {
        // The names before a bad one stay in the list. With three names of which the second is too
        // long, the first is kept, the third is not reached and the later options are left unset.
        if (malformed(RemoveFile, each))
            return options;
        options.removeFiles.push_back(each.value);
    }
    for (const Found& each : found[RemoveDir])
    {
        if (malformed(RemoveDir, each))
            return options;
        options.removeDirectories.push_back(each.value);
    }
    if (!found[AddFiles].empty())
    {
        // Only the first occurrence is looked at, so a malformed repeat raises no error.
        if (malformed(AddFiles, found[AddFiles][0]))
            return options;
        options.hasAddFiles = true;
        options.addFiles = found[AddFiles][0].value;
    }
    if (!found[OutputDir].empty())
    {
        if (malformed(OutputDir, found[OutputDir][0]))
            return options;
        options.hasOutputDir = true;
        options.outputDir = found[OutputDir][0].value;
    }
    return options;
}

std::vector<GameOption> ReadGameOptions(const CommandArguments& arguments)
{
    std::vector<GameOption> result;
    std::vector<std::string> pieces;
    for (const std::string& argument : arguments)
    {
        // Empty arguments are dropped first so that the word after an option has text: "-player",
        // "", "Bob" gives the player Bob.
        if (!argument.empty())
            pieces.push_back(argument);
    }
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        GameOption option;
        if (EqualNoCase(pieces[i], "-player"))
            option.kind = GameOption::Player;
        else if (EqualNoCase(pieces[i], "-benchmark"))
            option.kind = GameOption::Benchmark;
        else if (EqualNoCase(pieces[i], "-inputscript"))
            option.kind = GameOption::InputScript;
        else
            continue;
        if (i + 1 >= pieces.size())
            break;
        // Taken as it stands, even when it looks like an option: "-player -benchmark X" gives a
        // player named "-benchmark", and X is then passed over.
        option.value = pieces[++i];
        result.push_back(option);
    }
    return result;
}

int IsBenchmarkRun(const CommandArguments& arguments)
{
    for (const std::string& argument : arguments)
    {
        // Searches inside the argument, so "-benchmark2" counts here although ReadGameOptions
        // compares whole words.
        if (argument.find("-benchmark") != std::string::npos)
            return 1;
    }
    return 0;
}

bool IsRegularCampaignName(const std::string& name)
{
    const std::string prefix = "Campaigns";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    size_t at = prefix.size();
    if (at < name.size() && (name[at] == '+' || name[at] == '-'))
        ++at;
    // One digit is enough and the rest is not looked at: "Campaigns7", "Campaigns-1" and
    // "Campaigns+2x" pass, "Campaigns" and "Campaigns_1" do not.
    return at < name.size() && name[at] >= '0' && name[at] <= '9';
}

std::string BuildCommandLine(int argc, const char* const* argv)
{
    std::string line;
    bool quoteNext = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i] != nullptr ? argv[i] : "";
        if (!line.empty())
            line += ' ';
        // A value that already opens with a quote is added unchanged; an empty one becomes a pair
        // of quotes, so it still stands as a word in the line.
        if (quoteNext && (argument.empty() || argument[0] != '"'))
            line += '"' + argument + '"';
        else
            line += argument;
        quoteNext = false;
        for (const char* option : QuotedOptions)
            quoteNext = quoteNext || argument == option;
    }
    return line;
}
