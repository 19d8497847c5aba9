/*
 * Answers which picture replaces a given background, from a table shared by the whole process
 * behind one mutex. The first lookup fills the table from the link file; a lookup by number builds
 * the file name and then takes the same path. Forgetting clears both the links and the read mark,
 * which sends the next lookup back to the file.
 */
#include "ui/BackgroundLinks.h"

#include "core/CSWDFile.h"
#include "core/CStr.h"
#include "core/ResourcePath.h"

#include <cctype>
#include <mutex>
#include <string>
#include <unordered_map>

namespace
{

constexpr int32_t InterfaceFolder = 5632;
constexpr int32_t BackgroundPattern = 5640;
const char LinkFile[] = "BkgLinks.dat";
constexpr int32_t LineLength = 1024;

struct SLinkTable
{
    std::mutex mutex;
    bool read = false;
    std::unordered_map<std::string, std::string> links;
};

SLinkTable& Table()
{
    static SLinkTable table;
    return table;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Called with the table's mutex held. A file that cannot be opened leaves the table empty, so
// lookups simply find no link.
void ReadLinks(SLinkTable& table)
{
    CStr path;
    FormatResourcePath(path, InterfaceFolder, LinkFile);
    CSWDFile file;
    if (file.open(path, CStream::ModeRead) == 0)
        return;
    char buffer[LineLength];
    while (file.IsGood())
    {
        file.ReadLine(buffer, LineLength);
        const std::string line = Trim(Lower(buffer));
        if (line.empty() || line.rfind("//", 0) == 0)
            continue;
        // Only a space ends the name, though any blanks after it are skipped: "a.tex   b c.tex"
        // links "a.tex" to "b c.tex".
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        size_t linked = space + 1;
        while (linked < line.size() && IsBlank(line[linked]))
            ++linked;
        table.links[line.substr(0, space)] = line.substr(linked);
    }
}

} // namespace

const char* FindBackgroundLink(const char* name)
{
    if (name == nullptr)
        return nullptr;
    SLinkTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (!table.read)
    {
        // Set before reading, so a missing file is not tried again on each lookup.
        table.read = true;
        ReadLinks(table);
    }
    const auto found = table.links.find(Lower(name));
    return found != table.links.end() ? found->second.c_str() : nullptr;
}

const char* FindBackgroundLinkById(int32_t id)
{
    CStr name;
    FormatResourcePath(name, BackgroundPattern, nullptr, id);
    return FindBackgroundLink(name);
}

void ForgetBackgroundLinks()
{
    SLinkTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.read = false;
    table.links.clear();
}
