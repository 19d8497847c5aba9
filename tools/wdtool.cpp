// Makes and inspects .wd archives: pack an archive from a manifest, list the files a data path mounts, and write
// one file's bytes as the game reads them.

#include "core/CArchiveWriter.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/GuidText.h"
#include "core/TraceLog.h"
#include "platform/DirectoryTools.h"
#include "tools/support/DataPathMount.h"
#include "tools/support/FileBytes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// The keywords listed here repeat the comparisons in Pack, so a new manifest line needs a change
// in both places.
const char* const kUsage =
    "usage: wdtool pack OUT.wd MANIFEST\n"
    "       wdtool ls DATAPATH\n"
    "       wdtool cat DATAPATH NAME\n"
    "\n"
    "DATAPATH is a list of root|pattern items separated by ';' (as the DataPath setting), a folder (everything\n"
    "below it) or a single file.\n"
    "\n"
    "MANIFEST lines (\"#\" starts a comment; paths are relative to the manifest's folder):\n"
    "  time YYYY-MM-DD | time FILETIME   the archive's time (default: now)\n"
    "  plain-directory                   store header and directory uncompressed\n"
    "  name TEXT / guid GUID             the archive header's display name and identity\n"
    "  entry VIRTUAL\\NAME                starts an entry; the lines below describe it:\n"
    "    file PATH                       its content\n"
    "    compress                        stored as a zlib stream\n"
    "    copy-compressed                 a copy taken out is written compressed\n"
    "    text                            the content is text\n"
    "    display TEXT | type HEX | guid GUID | alias TARGET\n";

uint64_t FileTimeNow()
{
    const auto since1970 =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    // A FILETIME counts 100 ns steps from 1601-01-01, so each microsecond is 10 steps. The
    // constant is the distance from 1601 to 1970 in those steps, the same 11644473600 seconds that
    // ParseTime adds.
    return static_cast<uint64_t>(since1970.count() * 10 + 116444736000000000LL);
}

// Days from 1970-01-01 to a civil date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // January and February count as the end of the year before, which puts the leap day last.
    // 2024-02-29 becomes year 2023 with day of year 365, and the result is 19782.
    y -= m <= 2;
    // Integer division rounds toward zero, so years below 0 are shifted by 399 first to round
    // down: -1 gives era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Turns the month, counted from March as 0, into the days before it: April gives (153 + 2) / 5
    // = 31 and May (306 + 2) / 5 = 61.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the length of 400 Gregorian years in days, and 719468 the days from 0000-03-01 to
    // 1970-01-01.
    return era * 146097 + doe - 719468;
}

// Tries a date first and then a plain FILETIME number. The number form stores into time before it
// is checked, so the value means nothing after a false answer; Pack stops there and writes no
// archive.
bool ParseTime(const std::string& text, uint64_t& time)
{
    int year = 0, month = 0, day = 0;
    char extra = 0;
    // The trailing %c catches leftovers: "2024-02-29x" converts four items instead of three. It
    // then fails as a number too, because that parse stops at the first '-'. Years from 1601 on
    // keep the sum below from going negative before the cast to unsigned.
    if (std::sscanf(text.c_str(), "%d-%d-%d%c", &year, &month, &day, &extra) == 3 && month >= 1 && month <= 12 &&
        day >= 1 && day <= 31 && year >= 1601)
    {
        // 1970-01-01 is day 0 and gives 11644473600 * 10000000 = 116444736000000000, the constant
        // in FileTimeNow.
        time = static_cast<uint64_t>((DaysFromCivil(year, month, day) * 86400 + 11644473600LL)) * 10000000ULL;
        return true;
    }
    char* end = nullptr;
    time = std::strtoull(text.c_str(), &end, 10);
    // The first test refuses text without digits, the second refuses anything after them.
    return end != text.c_str() && *end == '\0';
}

// The bytes go to out even when the answer is false, so a caller must look at the answer before it
// marks the identity as present. out must have room for all the bytes of a CGuid.
bool ParseGuidText(const std::string& text, uint8_t* out)
{
    const CGuid guid = ParseGuid(text.c_str());
    const auto bytes = guid.ToBytes();
    std::copy(bytes.begin(), bytes.end(), out);
    return guid.IsSet();
}

// Lines before the first "entry" describe the archive, later ones the most recent entry. The same
// word can therefore mean two things: "guid" is the archive's identity at the top and an entry's
// further down, while "time" is refused once an entry has started. Any error returns before Write,
// so a bad manifest leaves the output path alone.
int Pack(const char* outPath, const char* manifestPath)
{
    std::ifstream manifest(manifestPath);
    if (!manifest)
    {
        std::fprintf(stderr, "wdtool: cannot read the manifest %s\n", manifestPath);
        return 1;
    }
    std::string folder = manifestPath;
    // "data/list.txt" gives the folder "data/", and a bare file name gives an empty prefix, which
    // means the current directory.
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "" : folder.substr(0, slash + 1);

    CArchiveWriter archive;
    archive.time = FileTimeNow();
    CArchiveWriter::Entry* entry = nullptr;
    std::string line;
    int lineNumber = 0;
    // Captures by reference, so it reports the line being read at the time of the call. It answers
    // 1 for use as Pack's own result.
    auto fail = [&](const char* what)
    {
        std::fprintf(stderr, "wdtool: %s:%d: %s\n", manifestPath, lineNumber, what);
        return 1;
    };
    while (std::getline(manifest, line))
    {
        ++lineNumber;
        // getline removes only the '\n'. Without this, a manifest with CRLF line ends would carry
        // the '\r' into keywords, names and paths.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only a '#' that is the first visible character starts a comment; one further along
        // belongs to the value.
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        line = line.substr(first);
        const size_t space = line.find_first_of(" \t");
        // With no blank in the line, space is npos and the whole line is the key, as for
        // "compress"; the value then stays empty.
        const std::string key = line.substr(0, space);
        std::string value;
        if (space != std::string::npos)
        {
            const size_t start = line.find_first_not_of(" \t", space);
            // The value runs to the end of the line, so "display  Old Gate" gives "Old Gate" with
            // its inner blank. Trailing blanks are kept as well.
            value = start == std::string::npos ? "" : line.substr(start);
        }
        if (key == "entry")
        {
            if (value.empty())
                return fail("an entry needs a virtual name");
            archive.entries.emplace_back();
            // Taken afresh after each addition, because growing the list may move the earlier
            // entries.
            entry = &archive.entries.back();
            entry->name = value.c_str();
        }
        else if (entry == nullptr)
        {
            if (key == "time")
            {
                if (!ParseTime(value, archive.time))
                    return fail("the time is neither YYYY-MM-DD nor a number");
            }
            else if (key == "plain-directory")
                archive.compressDirectory = false;
            else if (key == "name")
                archive.displayName = value.c_str();
            else if (key == "guid")
                archive.hasGuid = ParseGuidText(value, archive.guid);
            else
                return fail("unknown archive line");
        }
        else if (key == "file")
        {
            // With the manifest "data/list.txt", "file a.tex" reads "data/a.tex", whatever the
            // current directory is within the folder above; a leading '/' bypasses the prefix.
            const std::string path = (!value.empty() && value[0] == '/') ? value : folder + value;
            if (!ReadWholeFile(path, entry->data))
                return fail(("cannot read " + path).c_str());
        }
        else if (key == "compress")
            entry->compress = true;
        else if (key == "copy-compressed")
            entry->copyCompressed = true;
        else if (key == "text")
            entry->text = true;
        else if (key == "display")
            entry->displayName = value.c_str();
        else if (key == "type")
            entry->typeWord = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 16));
        else if (key == "guid")
        {
            if (!ParseGuidText(value, entry->guid))
                return fail("the identity is not a GUID text");
            entry->hasGuid = true;
        }
        else if (key == "alias")
            entry->alias = value.c_str();
        else
            return fail("unknown entry line");
    }
    CStr problem;
    if (!archive.Write(outPath, &problem))
    {
        std::fprintf(stderr, "wdtool: %s: %s\n", outPath, problem.c_str());
        return 1;
    }
    return 0;
}

// Names as the listing prints them: control characters (tabs and line ends included) and backslashes that do not
// separate folders would break its lines, so they are written as \xNN.
std::string Printable(const std::string& text)
{
    std::string out;
    // The characters must be unsigned here: as signed values, bytes from 0x80 up would be negative
    // and count as control characters. They pass through unchanged.
    for (const unsigned char c : text)
    {
        if (c < 0x20 || c == 0x7F)
        {
            // Room for the backslash, the 'x', two hex digits and the terminator; a tab becomes
            // \x09.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

int List(const char* dataPath)
{
    CSWDFileSystem fs;
    if (!MountDataPath(fs, dataPath))
        return 1;
    std::vector<std::string> names;
    CStr name;
    // A negative handle means there is nothing to list and nothing to close. Otherwise the loop
    // ends only inside its body, where a nonzero answer from FindNext closes the handle.
    for (int handle = fs.FindFirst(">", name); handle >= 0;)
    {
        names.push_back(name.c_str());
        if (fs.FindNext(handle, name) != 0)
        {
            fs.FindClose(handle);
            break;
        }
    }
    // Sorted by byte value, so the output does not depend on the order in which the search yields
    // the names.
    std::sort(names.begin(), names.end());
    for (const std::string& each : names)
    {
        CSWDFileInfo info;
        const char* path = fs.Lookup(each.c_str(), info);
        // A name that cannot be resolved still gets a line with all five columns, so a reader of
        // the tab-separated output needs no special case.
        if (path == nullptr)
        {
            std::printf("%s\t-\t%02x\t-\t(alias leads nowhere)\n", Printable(each).c_str(), info.flags);
            continue;
        }
        int64_t size = info.size;
        // A negative size stands for everything from the offset to the end of the containing file:
        // 1000 bytes with an offset of 200 are listed as 800.
        if (size < 0)
            size = platform::GetPathStatus(path).size - info.offset;
        std::printf("%s\t%lld\t%02x\t%s\t%s\n", Printable(each).c_str(), static_cast<long long>(size), info.flags,
                    info.guid ? FormatGuid(info.guid->GetGuid()).c_str() : "-", Printable(path).c_str());
    }
    return 0;
}

int Cat(const char* dataPath, const char* name)
{
    CSWDFileSystem fs;
    if (!MountDataPath(fs, dataPath))
        return 1;
    // CSWDFile is given a name but no file system, so the mounted one has to be installed before
    // the file is opened.
    CSWDFileSystem::SetInstance(&fs);
    // The inner block destroys the file while fs is still installed; the instance is reset only
    // after that.
    int result = 0;
    {
        CSWDFile file(name, CStream::ModeRead);
        if (!file.IsOpen())
        {
            std::fprintf(stderr, "wdtool: %s is not in the data path\n", name);
            result = 1;
        }
        else
        {
            char chunk[65536];
            for (;;)
            {
                int32_t count = 0;
                file.ReadSome(chunk, sizeof chunk, count);
                // Written before the state is looked at, so bytes that arrive together with the
                // end or with an error still reach the output.
                if (count > 0)
                    std::fwrite(chunk, 1, static_cast<size_t>(count), stdout);
                if (count == 0 || !file.IsGood())
                    break;
            }
            // The loop also stops at an ordinary end, so a failure is told apart here. Part of the
            // content may already be written, and only the message and the exit status show that
            // it is incomplete.
            if (file.GetState() == CStream::StateFailure)
            {
                std::fprintf(stderr, "wdtool: %s could not be read completely\n", name);
                result = 1;
            }
        }
    }
    // fs is local, so the global pointer must not outlive this call.
    CSWDFileSystem::SetInstance(nullptr);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    // Why archives are refused is said on standard error; the game's trace log is left alone.
    TraceLogToStandardError();
    // Stays 2 when no command matches and the usage text is printed.
    int result = 2;
    if (argc == 4 && std::strcmp(argv[1], "pack") == 0)
        result = Pack(argv[2], argv[3]);
    else if (argc == 3 && std::strcmp(argv[1], "ls") == 0)
        result = List(argv[2]);
    else if (argc == 4 && std::strcmp(argv[1], "cat") == 0)
        result = Cat(argv[2], argv[3]);
    else
        std::fputs(kUsage, stderr);
    // Output is buffered, so a full disk may show only at this flush; the status then becomes 1
    // even if the command itself succeeded.
    if (std::fflush(stdout) != 0)
        result = 1;
    return result;
}
