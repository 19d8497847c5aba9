/*
 * Matches keywords and converts numbers in the lines of mesh definitions. The list scanners are
 * built from ScanInt, ScanFloat and ScanComma, which move the caller's pointer on only when they
 * succeed. A scan thus ends at the first piece that does not fit, and its count tells the caller
 * how many outputs were set.
 */
#include "graphics/meshes/MeshTextScan.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{

// One "%d": blanks skipped, then a decimal integer with an optional sign. Answers false when there is none.
bool ScanInt(const char*& text, int32_t& value)
{
    char* end = nullptr;
    errno = 0;
    const long long read = std::strtoll(text, &end, 10);
    if (end == text)
        return false;
    // A number too long even for strtoll comes back as that type's limit, so the clamp covers it
    // too: 3000000000 becomes 2147483647.
    value = read > INT32_MAX ? INT32_MAX : read < INT32_MIN ? INT32_MIN : static_cast<int32_t>(read);
    text = end;
    return true;
}

// One "%f".
bool ScanFloat(const char*& text, float& value)
{
    char* end = nullptr;
    const float read = std::strtof(text, &end);
    if (end == text)
        return false;
    value = read;
    text = end;
    return true;
}

// A literal comma of the format, which must follow at once.
bool ScanComma(const char*& text)
{
    if (*text != ',')
        return false;
    ++text;
    return true;
}

} // namespace

bool MeshKeyword(const char* line, const char* keyword)
{
    // A prefix is enough, so a "FaceList" line also matches the keyword "Face".
    return strncasecmp(line, keyword, std::strlen(keyword)) == 0;
}

bool MeshLineIs(const char* line, const char* text)
{
    return strcasecmp(line, text) == 0;
}

const char* MeshValues(const char* line, const char* keyword)
{
    const size_t length = std::strlen(keyword);
    // The test keeps the step over the separator inside the string: "Face 1,2" gives "1,2", while
    // a bare "Face" gives its end.
    return std::strlen(line) > length ? line + length + 1 : line + std::strlen(line);
}

const char* MeshValuesRightAfter(const char* line, const char* keyword)
{
    const size_t length = std::strlen(keyword);
    return std::strlen(line) >= length ? line + length : line + std::strlen(line);
}

int32_t MeshTextInt(const char* text)
{
    int32_t value = 0;
    return ScanInt(text, value) ? value : 0;
}

float MeshTextFloat(const char* text)
{
    float value = 0.0f;
    return ScanFloat(text, value) ? value : 0.0f;
}

int32_t ScanMeshInts(const char* text, int32_t* out, int32_t max)
{
    int32_t count = 0;
    while (count < max)
    {
        // Blanks may follow a comma but not precede it: "1, 2" reads two numbers, "1 ,2" one.
        if (count > 0 && !ScanComma(text))
            break;
        if (!ScanInt(text, out[count]))
            break;
        ++count;
    }
    return count;
}

int32_t ScanMeshFloats(const char* text, float* out, int32_t max)
{
    int32_t count = 0;
    while (count < max)
    {
        if (count > 0 && !ScanComma(text))
            break;
        if (!ScanFloat(text, out[count]))
            break;
        ++count;
    }
    return count;
}

int32_t ScanMeshIntFloats(const char* text, int32_t& first, float* out, int32_t max)
{
    if (!ScanInt(text, first))
        return 0;
    if (!ScanComma(text))
        return 1;
    return 1 + ScanMeshFloats(text, out, max);
}

int32_t TruncMeshFloat(float value)
{
    // The lower bound is the next float below -2147483648, so that value itself still passes. The
    // negated test also catches NaN, which fails both comparisons.
    if (!(value > -2147483904.0f && value < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
