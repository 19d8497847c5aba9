// lantool: makes and reads language files.
//   lantool pack OUT.lan IN.txt   IN.txt holds UTF-8 lines "key<TAB>text"; in texts "\n", "\t" and "\\" stand
//                                 for a line feed, a tab and a backslash. Empty lines and lines starting with
//                                 "#" are skipped.
//   lantool get FILE.lan KEY      prints the key's text as UTF-8 (the last entry wins, keys ignore case)
#include "core/CLanFile.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/CWStr.h"
#include "core/TraceLog.h"
#include "core/Utf8Text.h"
#include "platform/FileReplace.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// Decodes UTF-8 into UTF-16; false for malformed input.
bool Utf8ToUtf16(const std::string& in, std::u16string& out)
{
    out.clear();
    size_t i = 0;
    while (i < in.size())
    {
        // The cast to unsigned char matters where char is signed: byte 0xC3 would otherwise widen
        // to 0xFFFFFFC3 and match none of the lead-byte tests below.
        uint32_t c = static_cast<unsigned char>(in[i]);
        int extra = 0;
        if (c < 0x80)
            extra = 0;
        else if ((c & 0xE0) == 0xC0)
        {
            extra = 1;
            c &= 0x1F;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            extra = 2;
            c &= 0x0F;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            extra = 3;
            c &= 0x07;
        }
        else
            return false;
        // Refuses a sequence cut off by the end of the string, before the loop below indexes past
        // it. A lone lead byte 0xC3 gives 0 + 1 >= 1 and fails.
        if (i + static_cast<size_t>(extra) >= in.size() && extra > 0)
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            uint32_t next = static_cast<unsigned char>(in[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits. For E2 82 AC, c goes from 0x02 to 0x82 to
            // 0x20AC.
            c = (c << 6) | (next & 0x3F);
        }
        i += static_cast<size_t>(extra) + 1;
        // Four-byte forms can reach 0x1FFFFF, beyond the last code point, and surrogate values
        // would be mistaken for half of a UTF-16 pair, so both are refused.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (c >= 0x10000)
        {
            // Splits the code point into a surrogate pair. U+1F600 leaves 0xF600, whose upper bits
            // 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
        else
            out += static_cast<char16_t>(c);
    }
    return true;
}

// An unknown escape such as "\x" and a backslash at the very end stay as they are. Because an
// escaped backslash consumes both characters, "\\n" in the file becomes a backslash followed by
// the letter n, not a line feed.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 1 < text.size())
        {
            char next = text[i + 1];
            if (next == 'n' || next == 't' || next == '\\')
            {
                out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Checks and collects the whole input first, so a bad line ends the run with 1 before the output
// file is touched.
int Pack(const char* outPath, const char* inPath)
{
    // Binary mode hands over the bytes unchanged, which is why a carriage return before the line
    // feed is removed by hand below.
    std::ifstream in(inPath, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "lantool: cannot read %s\n", inPath);
        return 1;
    }
    CRecordArray<CLanEntry> entries;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line))
    {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The byte order mark goes before the "#" test and the key split, or it would hide a
        // leading "#" or become part of the first key.
        if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        if (line.empty() || line[0] == '#')
            continue;
        // The first tab splits the line, so later tabs belong to the text. The text may be empty,
        // the key may not.
        size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0)
        {
            std::fprintf(stderr, "lantool: %s:%d: expected key<TAB>text\n", inPath, lineNumber);
            return 1;
        }
        std::string key = line.substr(0, tab);
        for (char c : key)
        {
            if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20)
            {
                std::fprintf(stderr, "lantool: %s:%d: keys are plain ASCII\n", inPath, lineNumber);
                return 1;
            }
        }
        std::u16string text;
        // Unescaping the raw bytes before decoding works because a backslash byte does not occur
        // inside a multi-byte UTF-8 sequence.
        if (!Utf8ToUtf16(Unescape(line.substr(tab + 1)), text))
        {
            std::fprintf(stderr, "lantool: %s:%d: text is not UTF-8\n", inPath, lineNumber);
            return 1;
        }
        CLanEntry entry;
        entry.key = CStr(key.c_str(), static_cast<int32_t>(key.size()));
        entry.text = CWStr(text.c_str(), static_cast<int32_t>(text.size()));
        // Duplicate keys are kept in file order. Get relies on that order to let the last one win.
        entries.Add(entry);
    }
    uint8_t* block = nullptr;
    int32_t size = 0;
    bool written = false;
    {
        CMemoryStream out(&block, &size, CStream::ModeWrite);
        written = CLanFile::Write(out, entries);
        // Close stands first so that it runs even after a failed Write, and its own failure counts
        // too.
        written = out.Close() != 0 && written;
    }
    // A temporary file renamed over the old one: a failed write (a full disk) keeps the previous file whole.
    const std::string_view bytes(reinterpret_cast<const char*>(block), static_cast<size_t>(size));
    written = written && platform::ReplaceFile(outPath, bytes);
    // The view in bytes points into this block, so it is freed after ReplaceFile has used it.
    delete[] block;
    if (!written)
    {
        std::fprintf(stderr, "lantool: writing %s failed\n", outPath);
        return 1;
    }
    return 0;
}

int Get(const char* path, const char* key)
{
    CFileStream in(path, CStream::ModeRead);
    if (!in.IsOpen())
    {
        std::fprintf(stderr, "lantool: cannot read %s\n", path);
        return 1;
    }
    CRecordArray<CLanEntry> entries;
    CLanFile::Result result = CLanFile::Read(in, entries);
    if (result != CLanFile::Accepted)
    {
        std::fprintf(stderr, "lantool: %s is %s\n", path,
                     result == CLanFile::Damaged    ? "damaged"
                     : result == CLanFile::TooLarge ? "larger than a language file may be"
                                                    : "not a language file");
        return 1;
    }
    // Searching backwards finds the last duplicate first. With no entries the index starts at -1
    // and the loop is skipped.
    for (int32_t i = entries.GetSize() - 1; i >= 0; --i)
    {
        const CLanEntry& entry = entries[i];
        if (CStr::EqualNoCase(entry.key.c_str(), key))
        {
            std::string text = Utf16ToUtf8(entry.text.c_str(), entry.text.GetLength());
            // Writes by length, so a zero character inside the text does not cut it short. Line
            // feeds and tabs come out raw, not as escapes.
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
            return 0;
        }
    }
    std::fprintf(stderr, "lantool: %s has no key %s\n", path, key);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // What the library refuses is reported here, never in the game's trace log.
    TraceLogToStandardError();
    if (argc == 4 && std::string(argv[1]) == "pack")
        return Pack(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "get")
        return Get(argv[2], argv[3]);
    std::fprintf(stderr, "usage: lantool pack OUT.lan IN.txt\n       lantool get FILE.lan KEY\n");
    // Exit code 2 marks a wrong command line, while Pack and Get return 1 for a failed job.
    return 2;
}
