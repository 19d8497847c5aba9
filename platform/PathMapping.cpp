/*
 * Finds the spelling on disk of a path whose separators and letter case may differ from it.
 * MapPath turns the backslashes and tries the result as it stands; only when nothing is there does
 * it walk the path from the left, listing a folder through ListDirectory for a name that is not
 * present as written. Nothing is remembered between calls, so the answer reflects the file system
 * at that moment.
 */
#include "platform/PathMapping.h"

#include "platform/DirectoryTools.h"

#include <sys/stat.h>
#include <vector>

namespace platform
{

namespace
{

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Exists(const std::string& path)
{
    // lstat looks at the name itself, so a symbolic link counts as present even when its target is
    // gone.
    struct stat info = {};
    return lstat(path.c_str(), &info) == 0;
}

} // namespace

bool EqualNoCaseAscii(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

std::string SlashPath(const std::string& path)
{
    std::string result = path;
    for (char& c : result)
    {
        if (c == '\\')
            c = '/';
    }
    return result;
}

std::string MapPath(const std::string& path)
{
    const std::string slashed = SlashPath(path);
    if (slashed.empty() || Exists(slashed))
        return slashed;

    // Walk the components, keeping every one that exists as written and looking up the others in their folder.
    std::string result = slashed[0] == '/' ? "/" : "";
    size_t start = slashed[0] == '/' ? 1 : 0;
    // Once a component has no match, nothing below it can be found either, so the rest is appended
    // as given without listing more folders. With data/maps on disk, Data\Maps\New.txt becomes
    // data/maps/New.txt.
    bool stillFound = true;
    std::vector<DirectoryEntry> entries;
    while (start <= slashed.size())
    {
        size_t end = slashed.find('/', start);
        if (end == std::string::npos)
            end = slashed.size();
        const std::string component = slashed.substr(start, end - start);
        const bool last = end == slashed.size();
        if (!component.empty())
        {
            std::string candidate = result + component;
            if (stillFound && !Exists(candidate) && component != "." && component != "..")
            {
                const std::string folder = result.empty() ? "." : result;
                bool matched = false;
                if (ListDirectory(folder, entries))
                {
                    for (const DirectoryEntry& entry : entries)
                    {
                        // The first fitting entry wins; when two names differ only in case, the
                        // listing order decides.
                        if (EqualNoCaseAscii(entry.name, component))
                        {
                            candidate = result + entry.name;
                            matched = true;
                            break;
                        }
                    }
                }
                stillFound = matched;
            }
            result = candidate;
            if (!last)
                result += '/';
        }
        else if (!last && !result.empty() && result.back() != '/')
        {
            result += '/';
        }
        start = end + 1;
    }
    return result;
}

} // namespace platform
