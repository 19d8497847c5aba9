#include "app/CommandLine.h"

#include <cstring>

namespace
{

constexpr const char* QuotedOptions[] = {"-removefile", "-removedir", "-addfiles", "-outputdir"};

enum class ValueResult
{
    Found,
    Absent,
    Malformed,
};

// Looks for the option from position `from`; on success `value` holds the quoted text and `from` moves past it.
ValueResult FindQuotedValue(const std::string& line, const char* option, size_t& from, std::string& value,
                            std::string& error)
{
    const size_t at = line.find(option, from);
    if (at == std::string::npos)
        return ValueResult::Absent;
    const size_t quote = at + std::strlen(option) + 1;
    if (quote >= line.size() || line[quote] != '"')
    {
        error = std::string(option) + " needs a value in double quotes";
        return ValueResult::Malformed;
    }
    const size_t end = line.find('"', quote + 1);
    if (end == std::string::npos)
    {
        error = std::string(option) + " has no closing double quote";
        return ValueResult::Malformed;
    }
    if (end - quote - 1 > MaxOptionValueLength)
    {
        error = std::string(option) + " has a value longer than " + std::to_string(MaxOptionValueLength) + " bytes";
        return ValueResult::Malformed;
    }
    value = line.substr(quote + 1, end - quote - 1);
    from = end + 1;
    return ValueResult::Found;
}

// Every occurrence of the option; false when one was malformed.
bool FindEvery(const std::string& line, const char* option, std::vector<std::string>& values, std::string& error)
{
    size_t from = 0;
    std::string value;
    for (;;)
    {
        switch (FindQuotedValue(line, option, from, value, error))
        {
            case ValueResult::Found:
                values.push_back(value);
                break;
            case ValueResult::Absent:
                return true;
            case ValueResult::Malformed:
                return false;
        }
    }
}

// The first occurrence; false when it was malformed.
bool FindFirst(const std::string& line, const char* option, bool& has, std::string& value, std::string& error)
{
    size_t from = 0;
    ValueResult result = FindQuotedValue(line, option, from, value, error);
    has = result == ValueResult::Found;
    return result != ValueResult::Malformed;
}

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

FileSystemOptions ReadFileSystemOptions(const char* commandLine)
{
    FileSystemOptions options;
    if (commandLine == nullptr || *commandLine == '\0')
        return options;
    const std::string line(commandLine);

    const char* const netGuid = "-netguid";
    const size_t at = line.find(netGuid);
    if (at != std::string::npos)
    {
        const size_t start = at + std::strlen(netGuid) + 1;
        if (start > line.size())
        {
            options.error = "-netguid needs a GUID";
            return options;
        }
        constexpr size_t GuidTextLength = 36;
        options.hasNetGuid = true;
        options.netGuid = line.substr(start, GuidTextLength);
    }
    if (!FindEvery(line, "-removefile", options.removeFiles, options.error))
        return options;
    if (!FindEvery(line, "-removedir", options.removeDirectories, options.error))
        return options;
    if (!FindFirst(line, "-addfiles", options.hasAddFiles, options.addFiles, options.error))
        return options;
    FindFirst(line, "-outputdir", options.hasOutputDir, options.outputDir, options.error);
    return options;
}

std::vector<GameOption> ReadGameOptions(const char* commandLine)
{
    std::vector<GameOption> result;
    if (commandLine == nullptr)
        return result;
    std::vector<std::string> pieces;
    std::string piece;
    for (const char* p = commandLine;; ++p)
    {
        if (*p == ' ' || *p == '\0')
        {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
            if (*p == '\0')
                break;
        }
        else
        {
            piece += *p;
        }
    }
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        GameOption option;
        if (EqualNoCase(pieces[i], "-player"))
            option.kind = GameOption::Player;
        else if (EqualNoCase(pieces[i], "-benchmark"))
            option.kind = GameOption::Benchmark;
        else
            continue;
        if (i + 1 >= pieces.size())
            break;
        option.value = pieces[++i];
        result.push_back(option);
    }
    return result;
}

int IsBenchmarkRun(const char* commandLine)
{
    return commandLine != nullptr && std::strstr(commandLine, "-benchmark") != nullptr ? 1 : 0;
}

bool IsRegularCampaignName(const std::string& name)
{
    const std::string prefix = "Campaigns";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    size_t at = prefix.size();
    if (at < name.size() && (name[at] == '+' || name[at] == '-'))
        ++at;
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
