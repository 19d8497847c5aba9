#include "core/MatchWildcard.h"

#include <cstring>
#include <vector>

namespace
{

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// Runs the pattern over the name one pattern element at a time, keeping for every name position whether the
// pattern so far can end there. Linear in the product of the lengths whatever the pattern holds.
int MatchWildcard(const char* name, const char* pattern)
{
    if (name == nullptr || pattern == nullptr)
        return 0;
    const size_t n = std::strlen(name);
    std::vector<unsigned char> reach(n + 1, 0);
    std::vector<unsigned char> next(n + 1, 0);
    reach[0] = 1;
    for (const char* p = pattern; *p != '\0';)
    {
        if (*p == '*' || *p == '>')
        {
            bool any = false;
            while (*p == '*' || *p == '>')
            {
                any = any || *p == '>';
                ++p;
            }
            next[0] = reach[0];
            for (size_t j = 1; j <= n; ++j)
            {
                const bool extend = next[j - 1] != 0 && (any || !IsSeparator(name[j - 1]));
                next[j] = (reach[j] != 0 || extend) ? 1 : 0;
            }
        }
        else
        {
            const char c = *p++;
            next[0] = 0;
            for (size_t j = 1; j <= n; ++j)
            {
                const char x = name[j - 1];
                bool same;
                if (c == '?')
                    same = !IsSeparator(x);
                else if (IsSeparator(c))
                    same = IsSeparator(x);
                else
                    same = Lower(c) == Lower(x);
                next[j] = (reach[j - 1] != 0 && same) ? 1 : 0;
            }
        }
        reach.swap(next);
    }
    return reach[n] != 0 ? 1 : 0;
}
