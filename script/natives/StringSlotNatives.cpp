/*
 * Campaign and mission scripts read and write one shared array of numbered narrow texts, kept in
 * the campaign state. Natives that bring in new text store it through SetStringSlot, which checks
 * the index, grows the array and cuts the text; copying and appending grow the array through the
 * same helper. Reading takes a separate path: the text is copied into a block lent to the guest,
 * and the script receives its address. FormatString has one thunk for each combination of value
 * kinds, so the place of a member in its family fixes how many argument words are read and how.
 */
#include "script/natives/StringSlotNatives.h"

#include "core/CWStr.h"
#include "core/ConsoleParsing.h"
#include "core/Format.h"
#include "core/FormatArg.h"
#include "core/Translation.h"
#include "script/natives/CampaignState.h"
#include "script/natives/TextFamilies.h"
#include "script/runtime/CGuestLentBlock.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/NativeFunction.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace stringslots
{

// Value i of a FormatString call is at arguments[2 + i], after the slot and the format. This count
// must match the number of types in FormatHead.
constexpr int32_t FormatHeadWords = 2;
constexpr char FormatHead[] = "int,string";

// Tests only the cap, so a slot can pass here and not exist yet. Writers use this test, while
// readers need Exists.
bool IsSlot(int32_t slot)
{
    return slot >= 0 && slot < CCampaignState::MaxStringSlots;
}

// Tests the current size: with three slots stored, 0 to 2 exist and 3 does not, even though it may
// still be written.
bool Exists(int32_t slot)
{
    return slot >= 0 && slot < GetCampaignState().stringSlots.GetSize();
}

CStr Capped(const CStr& text)
{
    if (text.GetLength() <= CCampaignState::MaxStringLength)
        return text;
    return CStr(text.c_str(), CCampaignState::MaxStringLength);
}

// The slots grown to hold `slot`; false when it lies outside the caps.
bool Reach(int32_t slot)
{
    if (!IsSlot(slot))
        return false;
    CStrArray& slots = GetCampaignState().stringSlots;
    // Resizes only upwards, because SetSize with a lower slot would drop the texts after it. With
    // size 3, slot 5 gives size 6 and slot 1 changes nothing.
    if (slot >= slots.GetSize())
        slots.SetSize(slot + 1);
    return true;
}

CStr NarrowOrEmpty(const CGuestText& text)
{
    // A text that cannot be read becomes empty, so SetString then clears the slot instead of
    // keeping its old text.
    std::optional<CStr> narrow = text.Narrow();
    return narrow ? std::move(*narrow) : CStr();
}

// The guest copies GetString hands out: one lent block per slot, so an address a script holds reads the slot's text
// until the slot is written or emptied.
class CSlotCopies
{
public:
    uint32_t Answer(CGuestMemory* memory, int32_t slot, const CStr& text)
    {
        if (memory == nullptr || !memory->IsValid())
            return 0;
        // The shift makes -1 the lowest valid argument: -1 gives entry 0, slot 0 entry 1, slot 4
        // entry 5.
        const auto index = static_cast<size_t>(slot + 1); // entry 0: the empty text of a missing slot
        if (index >= m_copies.size())
            m_copies.resize(index + 1);
        // The range stops before the terminator, so the zero is added by hand; a guest reader
        // needs it to find the end. An empty text becomes a single zero byte.
        std::vector<uint8_t> bytes(text.c_str(), text.c_str() + text.GetLength());
        bytes.push_back(0);
        return m_copies[index].Answer(memory, std::move(bytes));
    }

private:
    std::vector<CGuestLentBlock> m_copies;
};

// One instance serves every call, so repeated reads of a slot go through the same lent block.
CSlotCopies& SlotCopies()
{
    static CSlotCopies copies;
    return copies;
}

void SetString(int32_t slot, CGuestText text)
{
    if (IsSlot(slot))
        SetStringSlot(slot, NarrowOrEmpty(text));
}

// Takes the raw call because the answer needs the guest memory, and therefore checks the argument
// count itself.
uint32_t GetString(const CNativeCall& call)
{
    if (call.count < 1 || call.arguments == nullptr)
        return 0;
    const auto slot = static_cast<int32_t>(call.arguments[0]);
    // A missing slot answers the address of an empty text. Zero is left for a malformed call or
    // unusable guest memory.
    if (!Exists(slot))
        return SlotCopies().Answer(call.memory, -1, CStr());
    return SlotCopies().Answer(call.memory, slot, GetCampaignState().stringSlots[slot]);
}

void CopyString(int32_t destination, int32_t source)
{
    // The source is tested before Reach, so a copy from a missing slot does not grow the array as
    // a side effect.
    if (destination < 0 || source < 0 || destination == source || !Exists(source) || !Reach(destination))
        return;
    CStrArray& slots = GetCampaignState().stringSlots;
    // Read after growing: growing may move the slots.
    slots[destination] = CStr(slots[source]);
}

void AppendString(int32_t destination, int32_t source)
{
    if (destination < 0 || !Exists(source) || !IsSlot(destination))
        return;
    // The source's text as it was before the append (destination and source may be one slot).
    const CStr appended = GetCampaignState().stringSlots[source];
    // Appending to a slot that does not exist yet creates it empty, so it ends up holding just the
    // source's text.
    if (!Reach(destination))
        return;
    // The reference is taken after Reach, since growing may move the slots and leave an earlier
    // reference dangling.
    CStr& text = GetCampaignState().stringSlots[destination];
    // The limit applies to the joined text: if the slot is two characters short of it, only the
    // first two appended characters stay.
    text = Capped(text + appended);
}

void SetStringTranslated(int32_t slot, CGuestText key)
{
    if (!IsSlot(slot))
        return;
    CWStr translated;
    // When the key cannot be read, nothing is translated and the empty text is stored, which
    // clears the slot.
    if (const std::optional<CStr> name = key.Narrow())
        TranslateHook(translated, name->c_str());
    SetStringSlot(slot, translated.ToStr());
}

void SetStringWide(int32_t slot, CGuestText text)
{
    if (!IsSlot(slot))
        return;
    const std::optional<CWStr> wide = text.Wide();
    SetStringSlot(slot, wide ? wide->ToStr() : CStr());
}

int32_t CompareString(int32_t slot, CGuestText text)
{
    const std::optional<CStr> other = text.Narrow();
    // A missing slot is not compared as if it were empty; it gives -1, as does an unreadable text.
    if (!Exists(slot) || !other)
        return -1;
    return CompareNoCase(GetCampaignState().stringSlots[slot].c_str(), other->c_str());
}

int32_t CompareStrings(int32_t first, int32_t second)
{
    if (!Exists(first) || !Exists(second))
        return -1;
    const CStrArray& slots = GetCampaignState().stringSlots;
    return CompareNoCase(slots[first].c_str(), slots[second].c_str());
}

int32_t CompareText(CGuestText first, CGuestText second)
{
    const std::optional<CStr> a = first.Narrow();
    const std::optional<CStr> b = second.Narrow();
    if (!a || !b)
        return -1;
    return CompareNoCase(a->c_str(), b->c_str());
}

// FormatString with Count values, each an int or a text by its bit in `kinds` (bit Count - 1 - i for value i). The
// values go to the typed formatter with their declared kinds, so a directive of the wrong kind, a directive without
// a value and %n are written as they stand and nothing beyond the values is read.
template <int32_t Count>
void FormatValues(const CNativeCall& call, uint32_t kinds)
{
    // Relies on FormatMember having checked the argument pointer and that all head and value words
    // are present.
    const auto slot = static_cast<int32_t>(call.arguments[0]);
    const std::optional<CStr> format = CGuestText(call.memory, call.arguments[1]).Narrow();
    // An unreadable format leaves the slot as it was, unlike SetString, which would clear it.
    if (!format)
        return;
    // Keeps the narrowed strings alive until FormatText has run, in case a FormatArg refers to its
    // text.
    std::array<std::optional<CStr>, Count> texts;
    std::array<FormatArg, Count + 1> values;
    for (int32_t i = 0; i < Count; ++i)
    {
        const uint32_t word = call.arguments[FormatHeadWords + i];
        // With Count 3 and kinds 5 (binary 101) the shifts are 2, 1 and 0, giving string, int,
        // string.
        if (((kinds >> (Count - 1 - i)) & 1u) == 0)
        {
            values[static_cast<size_t>(i)] = FormatArg(static_cast<int32_t>(word));
            continue;
        }
        std::optional<CStr>& text = texts[static_cast<size_t>(i)];
        text = CGuestText(call.memory, word).Narrow();
        // An unreadable string still takes its place as a null value, so the later values keep
        // their positions.
        values[static_cast<size_t>(i)] = text ? FormatArg(*text) : FormatArg(nullptr);
    }
    const CStr result = FormatText(format->c_str(), values.data(), Count);
    if (slot >= 0)
        SetStringSlot(slot, result);
}

// Member 4 decodes to two values with kinds 2 (binary 10), a string then an int, so its call needs
// four words.
template <int32_t Member>
uint32_t FormatMember(const CNativeCall& call)
{
    constexpr textfamilies::SMember member = textfamilies::MemberAt(Member);
    if (call.count < FormatHeadWords + member.count || call.arguments == nullptr)
        return 0;
    if constexpr (member.count == 1)
        FormatValues<1>(call, member.kinds);
    else if constexpr (member.count == 2)
        FormatValues<2>(call, member.kinds);
    else if constexpr (member.count == 3)
        FormatValues<3>(call, member.kinds);
    else if constexpr (member.count == 4)
        FormatValues<4>(call, member.kinds);
    else if constexpr (member.count == 5)
        FormatValues<5>(call, member.kinds);
    else
        FormatValues<6>(call, member.kinds);
    return 0;
}

// Expanding the indexes in order puts the thunk of member i at element i, which BindFormatString
// relies on.
template <size_t... Member>
constexpr std::array<NativeThunk, textfamilies::MemberCount> MakeFormatMembers(std::index_sequence<Member...>)
{
    return {&FormatMember<static_cast<int32_t>(Member)>...};
}

void BindFormatString(CNativeTable& table)
{
    static constexpr std::array<NativeThunk, textfamilies::MemberCount> members =
        MakeFormatMembers(std::make_index_sequence<textfamilies::MemberCount>{});
    for (int32_t member = 0; member < textfamilies::MemberCount; ++member)
    {
        const int32_t index =
            table.Find("ScriptGlobal", "FormatString", textfamilies::MemberParameters(FormatHead, member));
        // A member the table does not list is skipped. Member 125, six strings, is bound with
        // eight words.
        if (index >= 0)
            table.Bind(index, members[static_cast<size_t>(member)],
                       FormatHeadWords + textfamilies::MemberAt(member).count);
    }
}

} // namespace stringslots

bool SetStringSlot(int32_t slot, const CStr& text)
{
    if (!stringslots::Reach(slot))
        return false;
    GetCampaignState().stringSlots[slot] = stringslots::Capped(text);
    return true;
}

// Returns a copy, so the caller's text is unaffected when the slots later grow or change.
CStr GetStringSlot(int32_t slot)
{
    return stringslots::Exists(slot) ? GetCampaignState().stringSlots[slot] : CStr();
}

// Counts the empty slots made by growing too, so it is not the number of slots that hold text.
int32_t GetStringSlotCount()
{
    return GetCampaignState().stringSlots.GetSize();
}

void BindStringSlotNatives(CNativeTable& table)
{
    constexpr char Global[] = "ScriptGlobal";
    BindNative<&stringslots::SetString>(table, Global, "SetString", "int,string");
    // Bound directly with its argument count of 1, because GetString takes the raw call instead of
    // typed parameters.
    table.Bind(table.Find(Global, "GetString", "int"), &stringslots::GetString, 1);
    BindNative<&stringslots::CopyString>(table, Global, "CopyString", "int,int");
    BindNative<&stringslots::AppendString>(table, Global, "AppendString", "int,int");
    BindNative<&stringslots::SetStringTranslated>(table, Global, "SetStringTranslated", "int,string");
    BindNative<&stringslots::SetStringWide>(table, Global, "SetStringWide", "int,string");
    BindNative<&stringslots::CompareString>(table, Global, "CompareString", "int,string");
    BindNative<&stringslots::CompareStrings>(table, Global, "CompareStrings", "int,int");
    BindNative<&stringslots::CompareText>(table, Global, "CompareText", "string,string");
    stringslots::BindFormatString(table);
}
