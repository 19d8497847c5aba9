// The string slot natives of campaign and mission scripts through the native table: slots grow when written and stay
// within their caps, copies and appends read their source as it was, comparisons ignore case and answer -1 for what
// is missing, GetString hands out guest copies that stay put while the slot is unchanged, and FormatString formats
// with the declared kinds of its member, so hostile formats print literally and read nothing else.
#include "script/natives/StringSlotNatives.h"

#include "core/CTranslationTable.h"
#include "core/Translation.h"
#include "script/natives/CampaignState.h"
#include "script/natives/ScriptNatives.h"
#include "script/natives/TextFamilies.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/script/natives/ScriptInstanceFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr uint32_t Null = 0;

class StringSlots : public ::testing::Test
{
protected:
    StringSlots()
    {
        RegisterScriptClasses();
        BindScriptNatives();
        ResetCampaignState();
    }
    ~StringSlots() override
    {
        ResetCampaignState();
        ResetTranslations();
    }

    uint32_t Text(const std::string& text) { return Bytes(text.c_str(), static_cast<uint32_t>(text.size() + 1)); }
    uint32_t Wide(const std::u16string& text)
    {
        std::vector<uint8_t> bytes;
        for (char16_t unit : text)
        {
            bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
            bytes.push_back(static_cast<uint8_t>(unit >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
        return Bytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    uint32_t Bytes(const void* data, uint32_t size)
    {
        const uint32_t address = memory.Allocate(size);
        EXPECT_TRUE(memory.Write(address, data, size));
        blocks.emplace_back(address, size);
        return address;
    }
    // Every block the test wrote, as it reads now.
    std::vector<uint8_t> Snapshot() const
    {
        std::vector<uint8_t> all;
        for (const auto& [address, size] : blocks)
        {
            std::vector<uint8_t> bytes(size, 0);
            EXPECT_TRUE(memory.Read(address, bytes.data(), size));
            all.insert(all.end(), bytes.begin(), bytes.end());
        }
        return all;
    }

    uint32_t Call(const char* name, const std::string& parameters, std::vector<uint32_t> arguments)
    {
        CNativeTable& table = CNativeTable::Instance();
        const int32_t index = table.Find("ScriptGlobal", name, parameters);
        EXPECT_GE(index, 0) << name << "(" << parameters << ")";
        EXPECT_NE(table.Get(index)->thunk, nullptr) << name << "(" << parameters << ") is not bound";
        return table.Call({index, arguments.data(), static_cast<int32_t>(arguments.size()), &memory});
    }
    void Set(int32_t slot, const std::string& text)
    {
        Call("SetString", "int,string", {static_cast<uint32_t>(slot), Text(text)});
    }
    // The text GetString answers, read back from guest memory.
    std::string Get(int32_t slot)
    {
        const uint32_t address = Call("GetString", "int", {static_cast<uint32_t>(slot)});
        const std::optional<CStr> text = memory.ReadNarrow(address);
        EXPECT_TRUE(text.has_value()) << "slot " << slot;
        return text ? std::string(text->c_str()) : std::string("<null>");
    }
    static std::string Slot(int32_t slot) { return GetStringSlot(slot).c_str(); }
    static int32_t Count() { return GetStringSlotCount(); }
    int32_t Compare(const char* name, const char* parameters, uint32_t a, uint32_t b)
    {
        return static_cast<int32_t>(Call(name, parameters, {a, b}));
    }

    CGuestMemory memory{0x02000000};
    std::vector<std::pair<uint32_t, uint32_t>> blocks;
};

TEST_F(StringSlots, WritingASlotGrowsTheSlotsAndMissingSlotsReadEmpty)
{
    Set(5, "fifth");
    ASSERT_EQ(Count(), 6);
    for (int32_t slot = 0; slot < 5; ++slot)
        EXPECT_EQ(Get(slot), "") << slot;
    EXPECT_EQ(Get(5), "fifth");
    EXPECT_EQ(Get(-1), "");
    EXPECT_EQ(Get(Count()), "");

    // A negative slot changes nothing; a null text stores the empty text.
    Set(-1, "lost");
    Call("SetString", "int,string", {5, Null});
    EXPECT_EQ(Count(), 6);
    EXPECT_EQ(Slot(5), "");
}

TEST_F(StringSlots, CopiesAndAppendsReadTheSourceAsItWas)
{
    Set(0, "zero");
    Set(1, "ab");
    Set(2, "two");
    struct Case
    {
        const char* name;
        int32_t destination;
        int32_t source;
        int32_t count;
        int32_t slot;
        const char* text;
    };
    for (const Case& c : {
             Case{"CopyString", 2, 2, 3, 2, "two"},      // onto itself: nothing
             Case{"CopyString", 7, 0, 8, 7, "zero"},     // grows to eight
             Case{"CopyString", 3, 9, 8, 3, ""},         // a missing source: nothing
             Case{"CopyString", -1, 0, 8, 0, "zero"},    // a negative destination: nothing
             Case{"AppendString", 1, 1, 8, 1, "abab"},   // onto itself: doubled
             Case{"AppendString", 10, 2, 11, 10, "two"}, // grows first
             Case{"AppendString", 2, 11, 11, 2, "two"},  // a missing source: nothing
         })
    {
        Call(c.name, "int,int", {static_cast<uint32_t>(c.destination), static_cast<uint32_t>(c.source)});
        EXPECT_EQ(Count(), c.count) << c.name << "(" << c.destination << ", " << c.source << ")";
        EXPECT_EQ(Slot(c.slot), c.text) << c.name << "(" << c.destination << ", " << c.source << ")";
    }
}

TEST_F(StringSlots, ComparisonsIgnoreCaseAndAnswerMinusOneForWhatIsMissing)
{
    Set(0, "Alpha");
    Set(1, "ALPHA");
    Set(2, "beta");
    EXPECT_EQ(Compare("CompareString", "int,string", 0, Text("aLpHa")), 0);
    EXPECT_LT(Compare("CompareString", "int,string", 0, Text("Beta")), 0);
    EXPECT_GT(Compare("CompareString", "int,string", 2, Text("ALPHA")), 0);
    EXPECT_EQ(Compare("CompareString", "int,string", 0, Null), -1);
    EXPECT_EQ(Compare("CompareString", "int,string", 3, Text("")), -1);
    EXPECT_EQ(Compare("CompareStrings", "int,int", 0, 1), 0);
    EXPECT_LT(Compare("CompareStrings", "int,int", 1, 2), 0);
    EXPECT_EQ(Compare("CompareStrings", "int,int", 0, static_cast<uint32_t>(-1)), -1);
    EXPECT_EQ(Compare("CompareText", "string,string", Text("Case"), Text("cASE")), 0);
    EXPECT_GT(Compare("CompareText", "string,string", Text("b"), Text("A")), 0);
    EXPECT_EQ(Compare("CompareText", "string,string", Null, Text("x")), -1);
    EXPECT_EQ(Compare("CompareText", "string,string", Text("x"), Null), -1);
}

TEST_F(StringSlots, SlotsAndTextsStayWithinTheirCaps)
{
    const int32_t last = CCampaignState::MaxStringSlots - 1;
    Set(last + 1, "beyond");
    EXPECT_EQ(Count(), 0);
    Call("CopyString", "int,int", {static_cast<uint32_t>(last + 1), 0});
    EXPECT_EQ(Count(), 0);

    Set(0, std::string(CCampaignState::MaxStringLength + 10, 'x'));
    EXPECT_EQ(GetStringSlot(0).GetLength(), CCampaignState::MaxStringLength);
    // Appending a slot to itself no longer doubles it without end.
    Set(1, "0123456789");
    for (int32_t i = 0; i < 20; ++i)
        Call("AppendString", "int,int", {1, 1});
    EXPECT_EQ(GetStringSlot(1).GetLength(), CCampaignState::MaxStringLength);
    EXPECT_EQ(Slot(1).substr(0, 20), "01234567890123456789");

    Set(last, "last");
    EXPECT_EQ(Count(), CCampaignState::MaxStringSlots);
    EXPECT_EQ(Get(last), "last");
}

TEST_F(StringSlots, SavedSlotsKeepTheCapsToo)
{
    // Slots that a script could not have made: a text beyond the cap is cut as it is read back.
    CStrArray& slots = GetCampaignState().stringSlots;
    slots.Add(CStr("kept"));
    slots.Add(CStr(std::string(CCampaignState::MaxStringLength + 5, 'y').c_str()));
    std::vector<uint8_t> bytes;
    {
        scripttest::MemoryArchive archive;
        ASSERT_EQ(SaveCampaignState(*archive), 1);
        bytes = archive.Close();
    }
    {
        scripttest::MemoryArchive reader(&bytes);
        ASSERT_EQ(LoadCampaignState(*reader), 1);
        EXPECT_TRUE((*reader).IsGood());
    }
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Slot(0), "kept");
    EXPECT_EQ(GetStringSlot(1).GetLength(), CCampaignState::MaxStringLength);

    // More slots than the cap: the record is refused and no slot is left.
    slots.SetSize(CCampaignState::MaxStringSlots + 1);
    {
        scripttest::MemoryArchive archive;
        ASSERT_EQ(SaveCampaignState(*archive), 1);
        bytes = archive.Close();
    }
    scripttest::MemoryArchive reader(&bytes);
    LoadCampaignState(*reader);
    EXPECT_FALSE((*reader).IsGood());
    EXPECT_EQ(Count(), 0);
}

TEST_F(StringSlots, GetStringKeepsItsCopyWhileTheSlotIsUnchanged)
{
    Set(0, "first");
    Set(1, "other");
    const uint32_t first = Call("GetString", "int", {0});
    EXPECT_EQ(Call("GetString", "int", {0}), first);
    EXPECT_NE(Call("GetString", "int", {1}), first);
    // A script that writes into its copy changes neither the slot nor what the next call answers.
    ASSERT_TRUE(memory.Write(first, "X", 1));
    EXPECT_EQ(Slot(0), "first");
    EXPECT_EQ(Get(0), "first");

    Set(0, "second, longer");
    EXPECT_EQ(Get(0), "second, longer");
    EXPECT_EQ(Get(1), "other");
}

TEST_F(StringSlots, WideAndTranslatedTextsAreStoredNarrow)
{
    // U+00FC has a narrow form; U+4E2D has none and becomes "-".
    Call("SetStringWide", "int,string", {0, Wide(u"gr\u00FCn \u4E2D")});
    EXPECT_EQ(Slot(0), "gr\xFCn -");
    Call("SetStringWide", "int,string", {1, Null});
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Slot(1), "");

    SetTranslationHook(&TranslateToStr);
    CTranslationTable::Get().Set("translateSlotTest", CWStr(u"Hello"));
    Call("SetStringTranslated", "int,string", {2, Text("translateSlotTest")});
    EXPECT_EQ(Slot(2), "Hello");
    Call("SetStringTranslated", "int,string", {3, Null});
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(Slot(3), "");
}

TEST_F(StringSlots, FormatStringStoresTheFormattedText)
{
    Call("FormatString", "int,string,int,string", {0, Text("%d%s"), 7, Text("seven")});
    EXPECT_EQ(Slot(0), "7seven");
    Call("FormatString", "int,string,int,int,int",
         {2, Text("%+04d|%x|%u"), static_cast<uint32_t>(-5), 255, static_cast<uint32_t>(-1)});
    EXPECT_EQ(Slot(2), "-005|ff|4294967295");
    // A null value text prints as the formatter prints a null text.
    Call("FormatString", "int,string,string", {1, Text("[%s]"), Null});
    EXPECT_EQ(Slot(1), "[(null)]");

    // A negative slot and a null format change nothing.
    Call("FormatString", "int,string,int", {static_cast<uint32_t>(-1), Text("%d"), 1});
    Call("FormatString", "int,string,int", {0, Null, 1});
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(Slot(0), "7seven");
}

TEST_F(StringSlots, HostileFormatsPrintLiterallyAndLeaveGuestMemoryAlone)
{
    const uint32_t text = Text("text");
    struct Case
    {
        const char* format;
        std::string parameters;
        std::vector<uint32_t> values;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"%n", "int", {text}, "%n"},                      // an int where %n wants a pointer
        {"%n", "string", {text}, "%n"},                   // a text where %n wants a pointer
        {"a%sb", "int", {text}, "a%sb"},                  // an int for a text
        {"%d", "string", {text}, "%d"},                   // a text for an int
        {"%d%d%d", "int", {5}, "5%d%d"},                  // more directives than values
        {"%99999999d", "int", {1}, "%99999999d"},         // a width beyond any reason
        {"%.99999999s", "string", {text}, "%.99999999s"}, // a precision beyond any reason
        {"%ls", "string", {text}, "%ls"},                 // a narrow text for a wide directive
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> before = Snapshot();
        std::vector<uint32_t> arguments = {0, Text(c.format)};
        arguments.insert(arguments.end(), c.values.begin(), c.values.end());
        Call("FormatString", "int,string," + c.parameters, arguments);
        EXPECT_EQ(Slot(0), c.expected) << c.format;
        // The format's own text was added since; everything before it reads as it did.
        std::vector<uint8_t> after = Snapshot();
        after.resize(before.size());
        EXPECT_EQ(after, before) << c.format;
    }
}

// Every member of the family, generated: "%d" or "%s" per declared kind, joined by '|', stores the values' texts.
TEST_F(StringSlots, EveryFormatStringMemberFormatsItsValuesByTheirDeclaredKinds)
{
    for (int32_t member = 0; member < textfamilies::MemberCount; ++member)
    {
        const textfamilies::SMember kinds = textfamilies::MemberAt(member);
        std::string format;
        std::string expected;
        std::vector<uint32_t> arguments = {static_cast<uint32_t>(member), 0};
        for (int32_t i = 0; i < kinds.count; ++i)
        {
            const std::string separator = i > 0 ? "|" : "";
            if (textfamilies::IsStringArgument(kinds, i))
            {
                const std::string value = "t" + std::to_string(i);
                format += separator + "%s";
                expected += separator + value;
                arguments.push_back(Text(value));
            }
            else
            {
                const int32_t value = (i % 2 == 0 ? -1 : 1) * (member * 10 + i);
                format += separator + "%d";
                expected += separator + std::to_string(value);
                arguments.push_back(static_cast<uint32_t>(value));
            }
        }
        arguments[1] = Text(format);
        const std::string parameters = textfamilies::MemberParameters("int,string", member);
        Call("FormatString", parameters, arguments);
        EXPECT_EQ(Slot(member), expected) << parameters;
    }
}

} // namespace
