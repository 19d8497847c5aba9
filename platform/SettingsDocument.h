#pragma once

#include "platform/SettingsValue.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform
{

// One settings file in memory. The file is plain text, one key per section, one value per line:
//
//     ; comment (also '#')
//     [Software\Quillstone\Tarnhelve\BaseGame\Sound]
//     Frequency = dword:22050
//     DataPath = sz:/usr/share/tarnhelve
//     History = sz:"quoted: \\ \" \n \r \t \xHH escapes, leading or trailing blanks kept"
//     Path = expand_sz:$HOME/games
//     SkirmishConfig = hex:00 01 fe ff
//
// Key paths and value names compare ignoring the case of A-Z. A name with unusual characters is written quoted.
// dword takes a decimal number (negative numbers wrap to 32 bits) or 0x and hex digits. Lines that cannot be read
// (and values in a section whose header cannot be read) are kept as they stand and written back unchanged, so a
// hand-edited file never loses anything; values that are not changed keep their original spelling.
class SettingsDocument
{
public:
    static SettingsDocument Parse(std::string_view text);
    std::string Serialize() const;

    const SettingsValue* Find(std::string_view keyPath, std::string_view name) const;
    // False when the key path or the name cannot be stored.
    bool Set(std::string_view keyPath, std::string_view name, const SettingsValue& value);
    bool Remove(std::string_view keyPath, std::string_view name);
    bool HasKey(std::string_view keyPath) const;
    bool AddKey(std::string_view keyPath);

    // Lines kept only as text because they could not be read.
    int MalformedLineCount() const { return m_malformed; }

    // "a\\b\\" -> "a\\b"; empty when the path is unusable (empty parts, control characters or ']').
    static std::string NormalizeKeyPath(std::string_view keyPath);
    static bool IsStorableName(std::string_view name);

private:
    struct Line
    {
        std::string text;  // the line as read or as last written, without its line end
        bool crlf = false; // ended with CR LF
        bool isValue = false;
        std::string name;    // for value lines
        SettingsValue value; // for value lines
    };
    struct Section
    {
        std::string path; // normalised; empty for the lines before the first header or a bad header
        bool valid = false;
        std::string header; // the header line as read
        bool headerCrlf = false;
        std::vector<Line> lines;
    };

    Section* FindSection(std::string_view normalizedPath);
    const Section* FindSection(std::string_view normalizedPath) const;
    Section& AddSection(const std::string& normalizedPath);

    std::vector<Section> m_sections; // the first one holds the lines before the first header
    int m_malformed = 0;
    bool m_crlf = false; // new lines end as the file's first line does
};

} // namespace platform
