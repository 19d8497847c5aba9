/*
 * Tests a settings text made of key headers in brackets with typed name = value lines below them.
 * The tests parse a text, look values up by key and name, change some and compare the serialized
 * result with the whole expected text. That full comparison matters because lines nobody changed,
 * comments and unreadable ones included, must come back exactly as they were.
 */
#include "platform/SettingsDocument.h"

#include <gtest/gtest.h>

#include <string>

using platform::SettingsDocument;
using platform::SettingsType;
using platform::SettingsValue;

namespace
{

const char* const kKey = "Software\\Quillstone\\Tarnhelve\\BaseGame\\Sound";

// The data may contain zero bytes. A caller with such data has to build the string with an
// explicit length, since a bare literal would end at the first zero.
SettingsValue Binary(std::string bytes)
{
    SettingsValue value;
    value.type = SettingsType::Binary;
    value.data = std::move(bytes);
    return value;
}

} // namespace

TEST(SettingsDocument, ReadsEveryValueForm)
{
    struct Case
    {
        const char* line;
        SettingsValue expected;
    };
    // Numbers are 32 bits wide and may be decimal, hexadecimal or negative: 0x5622 is 22050 and -1
    // wraps to 0xFFFFFFFF. Unquoted text loses its trailing blanks and keeps its backslashes as
    // they are. Quoted text keeps its blanks and resolves escapes, while an unknown escape such as
    // \G keeps its backslash.
    const Case cases[] = {
        {"Frequency = dword:22050", SettingsValue::FromDword(22050)},
        {"Frequency=DWORD:0x5622", SettingsValue::FromDword(22050)},
        {"Frequency = dword:-1", SettingsValue::FromDword(0xFFFFFFFF)},
        {"Frequency = dword:4294967295", SettingsValue::FromDword(0xFFFFFFFF)},
        {"Frequency = sz:/usr/share/tarnhelve  ", SettingsValue::FromString("/usr/share/tarnhelve")},
        {"Frequency = sz:", SettingsValue::FromString("")},
        {"Frequency = sz:C:\\Games\\x", SettingsValue::FromString("C:\\Games\\x")},
        {"Frequency = sz:\" a;b \\\"q\\\" \\\\ \\n\\x01\"", SettingsValue::FromString(" a;b \"q\" \\ \n\x01")},
        {"Frequency = sz:\"C:\\Games\"", SettingsValue::FromString("C:\\Games")},
        {"Frequency = expand_sz:$HOME/x", SettingsValue::FromString("$HOME/x", SettingsType::ExpandString)},
        {"Frequency = hex:00 01,fe FF", Binary(std::string("\x00\x01\xfe\xff", 4))},
        {"Frequency = hex:", Binary("")},
        {"\"Frequency\" = dword:7", SettingsValue::FromDword(7)},
        {"\tfrequency\t=\tdword:7\r", SettingsValue::FromDword(7)},
    };
    for (const Case& c : cases)
    {
        SettingsDocument document = SettingsDocument::Parse(std::string("[") + kKey + "]\n" + c.line + "\n");
        const SettingsValue* value = document.Find(kKey, "Frequency");
        ASSERT_NE(value, nullptr) << c.line;
        EXPECT_EQ(*value, c.expected) << c.line;
        EXPECT_EQ(document.MalformedLineCount(), 0) << c.line;
    }
}

TEST(SettingsDocument, RefusesBadLinesButKeepsThem)
{
    // The first two numbers lie just outside the accepted range: 4294967296 is one above the
    // largest unsigned 32-bit value and -2147483649 one below the smallest signed one. A single
    // hex digit is half a byte, nothing may follow a closing quote, and a value without a type is
    // not guessed to be a number.
    const char* const badLines[] = {
        "Frequency = dword:4294967296",
        "Frequency = dword:-2147483649",
        "Frequency = dword:12x",
        "Frequency = dword:",
        "Frequency = hex:0",
        "Frequency = hex:zz",
        "Frequency = qword:1",
        "Frequency 22050",
        "= sz:x",
        "Frequency = sz:\"open",
        "Frequency = sz:\"a\" b",
        "Frequency = 22050",
    };
    for (const char* line : badLines)
    {
        std::string text = std::string("; note\n[") + kKey + "]\n" + line + "\n";
        SettingsDocument document = SettingsDocument::Parse(text);
        EXPECT_EQ(document.Find(kKey, "Frequency"), nullptr) << line;
        EXPECT_EQ(document.MalformedLineCount(), 1) << line;
        // Changing another value writes the unreadable line back unchanged.
        ASSERT_TRUE(document.Set(kKey, "Other", SettingsValue::FromDword(1)));
        EXPECT_EQ(document.Serialize(), text + "Other = dword:1\n") << line;
    }
}

TEST(SettingsDocument, ValuesUnderABadHeaderBelongToNoKey)
{
    // The second header lacks its bracket and the third consists of backslashes alone. A bad
    // header also ends the key before it, otherwise B would land in the first key. The count is 2
    // because the lines for B and C are well formed themselves and only lack a key.
    std::string text = std::string("[") + kKey + "]\nA = dword:1\n[" + kKey + "\nB = dword:2\n[\\\\]\nC = dword:3\n";
    SettingsDocument document = SettingsDocument::Parse(text);
    EXPECT_NE(document.Find(kKey, "A"), nullptr);
    EXPECT_EQ(document.Find(kKey, "B"), nullptr);
    EXPECT_EQ(document.MalformedLineCount(), 2);
    EXPECT_EQ(document.Serialize(), text);
}

TEST(SettingsDocument, KeysAndNamesIgnoreCaseAndEdgeBackslashes)
{
    SettingsDocument document = SettingsDocument::Parse("[software\\QUILLSTONE\\tarnhelve\\basegame\\sound]\n"
                                                        "FREQUENCY = dword:1\n");
    EXPECT_NE(document.Find(kKey, "frequency"), nullptr);
    EXPECT_NE(document.Find(std::string("\\") + kKey + "\\", "Frequency"), nullptr);
    // Backslashes are ignored at the edges of a key but not doubled inside it. A closing bracket
    // is refused as well, as it would end the written header early.
    EXPECT_FALSE(document.Set("a\\\\b", "x", SettingsValue::FromDword(1)));
    EXPECT_FALSE(document.Set("", "x", SettingsValue::FromDword(1)));
    EXPECT_FALSE(document.Set("a]b", "x", SettingsValue::FromDword(1)));
    EXPECT_FALSE(document.Set(kKey, "", SettingsValue::FromDword(1)));
    // A change keeps the spelling of the existing name.
    ASSERT_TRUE(document.Set(kKey, "frequency", SettingsValue::FromDword(2)));
    EXPECT_EQ(document.Serialize(), "[software\\QUILLSTONE\\tarnhelve\\basegame\\sound]\nFREQUENCY = dword:2\n");
}

TEST(SettingsDocument, WrittenValuesReadBackExactly)
{
    // All 256 byte values, among them zero, line breaks, quotes and backslashes, have to survive
    // both as text and as binary data.
    std::string allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.push_back(static_cast<char>(i));
    // The last names contain characters that mean something to the parser, such as an equals sign,
    // a leading bracket or a line break. Written bare, they would be read as something other than
    // a name.
    const std::pair<std::string, SettingsValue> values[] = {
        {"Number", SettingsValue::FromDword(0x80000000)},
        {"Plain", SettingsValue::FromString("/home/user/My Games")},
        {"Empty", SettingsValue::FromString("")},
        {"Blanks", SettingsValue::FromString("  padded  ")},
        {"Quote", SettingsValue::FromString("\"starts with a quote")},
        {"Every byte", SettingsValue::FromString(allBytes)},
        {"Expand", SettingsValue::FromString("%HOME%\\x", SettingsType::ExpandString)},
        {"Bytes", Binary(allBytes)},
        {"Short dword",
         []
         {
             SettingsValue v;
             v.type = SettingsType::Dword;
             v.data = "ab";
             return v;
         }()},
        {"na=me", SettingsValue::FromDword(1)},
        {" spaced ", SettingsValue::FromDword(2)},
        {"[bracket", SettingsValue::FromDword(3)},
        {";semicolon", SettingsValue::FromDword(4)},
        {"line\nbreak", SettingsValue::FromDword(5)},
    };
    SettingsDocument document;
    for (const auto& [name, value] : values)
        ASSERT_TRUE(document.Set(kKey, name, value)) << name;
    // The same value name under another key shows that names are kept apart by key.
    ASSERT_TRUE(document.Set("Software\\Other", "Number", SettingsValue::FromDword(9)));
    SettingsDocument reread = SettingsDocument::Parse(document.Serialize());
    EXPECT_EQ(reread.MalformedLineCount(), 0);
    for (const auto& [name, value] : values)
    {
        const SettingsValue* found = reread.Find(kKey, name);
        ASSERT_NE(found, nullptr) << name;
        // A Dword of the wrong size is kept as its bytes.
        if (name == "Short dword")
            EXPECT_EQ(*found, Binary("ab"));
        else
            EXPECT_EQ(*found, value) << name;
    }
    EXPECT_EQ(*reread.Find("software\\other", "number"), SettingsValue::FromDword(9));
    // The short Dword has become Binary by now, yet it must serialize to the same text as before.
    EXPECT_EQ(reread.Serialize(), document.Serialize());
}

TEST(SettingsDocument, ChangesTouchOnlyTheirOwnLine)
{
    const std::string text = "# Tarnhelve settings\n"
                             "\n"
                             "[Software\\Q\\Sound]\n"
                             "  Frequency=dword:0x5622   \n"
                             "SoundType = dword:2\n"
                             "\n"
                             "[Software\\Q\\Intro]\n"
                             "ShowSplash = dword:1\n";
    SettingsDocument document = SettingsDocument::Parse(text);
    // Setting an equal value must not reformat the line or touch the text around it.
    ASSERT_TRUE(document.Set("Software\\Q\\Sound", "SoundType", SettingsValue::FromDword(2))); // unchanged value
    EXPECT_EQ(document.Serialize(), text);
    // A new value goes directly below the last value of its key, ahead of the blank line that
    // separates the next header. A new key goes to the end of the text with a blank line before
    // it.
    ASSERT_TRUE(document.Set("Software\\Q\\Sound", "HardwareChannels", SettingsValue::FromDword(16)));
    ASSERT_TRUE(document.Set("Software\\Q\\Intro", "ShowSplash", SettingsValue::FromDword(0)));
    ASSERT_TRUE(document.Set("Software\\Q\\Console", "History", SettingsValue::FromString("a;b")));
    EXPECT_EQ(document.Serialize(), "# Tarnhelve settings\n"
                                    "\n"
                                    "[Software\\Q\\Sound]\n"
                                    "  Frequency=dword:0x5622   \n"
                                    "SoundType = dword:2\n"
                                    "HardwareChannels = dword:16\n"
                                    "\n"
                                    "[Software\\Q\\Intro]\n"
                                    "ShowSplash = dword:0\n"
                                    "\n"
                                    "[Software\\Q\\Console]\n"
                                    "History = sz:a;b\n");
    EXPECT_TRUE(document.Remove("software\\q\\sound", "FREQUENCY"));
    // The second removal finds nothing left to remove and says so.
    EXPECT_FALSE(document.Remove("software\\q\\sound", "FREQUENCY"));
    EXPECT_EQ(document.Find("Software\\Q\\Sound", "Frequency"), nullptr);
}

TEST(SettingsDocument, TheFirstOfRepeatedKeysAndNamesCounts)
{
    SettingsDocument document =
        SettingsDocument::Parse("[K]\nA = dword:1\nA = dword:2\n[K]\nA = dword:3\nB = dword:4\n");
    // Both [K] blocks act as one key: A is 1 from the first line that names it, while B is found
    // although only the second block has it.
    EXPECT_EQ(*document.Find("K", "A"), SettingsValue::FromDword(1));
    EXPECT_EQ(*document.Find("K", "B"), SettingsValue::FromDword(4));
    ASSERT_TRUE(document.Set("K", "B", SettingsValue::FromDword(5)));
    // The change must not end up behind an older B, because the earlier one would still be the one
    // that counts.
    EXPECT_EQ(*document.Find("K", "B"), SettingsValue::FromDword(5));
}
