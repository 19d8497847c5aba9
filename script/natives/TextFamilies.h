#pragma once

#include "core/CWStr.h"
#include "script/runtime/CNativeTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// Text families: natives that exist once for every sequence of one to six text arguments, each an int or a string,
// after a fixed head of parameters (a translation key among them). Their members differ only in how they read
// their arguments, so each family has one body and the members are made from it: the table lists them by the count
// of text arguments, then by their kinds read as a binary number (string 1, int 0, the first argument the highest
// digit), and a member's place in that order gives its count and kinds.
namespace textfamilies
{

inline constexpr int32_t MemberCount = 126;
inline constexpr int32_t MaxArguments = 6;
// A family may go on past its members with a tail of members that take only ints, up to this many.
inline constexpr int32_t MaxTailArguments = 10;

// The count of text arguments of a member and their kinds: bit (count - 1 - i) set when argument i is a string.
struct SMember
{
    int32_t count = 0;
    uint32_t kinds = 0;
};

// A tail member: count int arguments.
struct STailMember
{
    int32_t count = 0;
};

constexpr SMember MemberAt(int32_t member)
{
    int32_t count = 1;
    while (count < MaxArguments && member >= (1 << (count + 1)) - 2)
        ++count;
    return {count, static_cast<uint32_t>(member - ((1 << count) - 2))};
}

constexpr bool IsStringArgument(const SMember& member, int32_t argument)
{
    return ((member.kinds >> (member.count - 1 - argument)) & 1u) != 0;
}

// The member's parameter list as the native table writes it: the head, then ",int" or ",string" per argument.
std::string MemberParameters(std::string_view head, int32_t member);

// An int argument's text: its decimal digits, a leading minus sign when negative.
CWStr DecimalText(int32_t value);

// The text arguments of one call of a member, in parameter order. An int becomes its decimal text; a string is the
// 16-bit text at its guest address, read up to its terminator, the first unreadable byte or the guest reader's
// length limit (whatever the address holds: a narrow text reads as wrong characters, never past its memory). A null
// string, and every argument after it, is absent: the list ends there.
class CTextArguments
{
public:
    // Reads the member's arguments from word `first` of the call on.
    CTextArguments(const CNativeCall& call, int32_t first, SMember member);
    CTextArguments(const CNativeCall& call, int32_t first, STailMember member);
    CTextArguments(const CTextArguments&) = delete;
    CTextArguments& operator=(const CTextArguments&) = delete;

    // The arguments before the first absent one.
    int32_t GetCount() const { return m_count; }
    const CWStr& GetText(int32_t argument) const { return m_texts[static_cast<size_t>(argument)]; }
    // The key's translation with each placeholder "<%N>" replaced by argument N; "<null>" where it is absent.
    CWStr Format(const char* key) const;

private:
    std::array<CWStr, MaxTailArguments> m_texts;
    int32_t m_count = 0;
};

// A family's body: the whole call (the object and the head words are the body's to read) and the member's text
// arguments.
using TextFamilyBody = void (*)(const CNativeCall& call, const CTextArguments& texts);

// The native of one member: HeadWords argument words (the object, when the call passes one, and the head's
// parameters), then the member's text arguments. Family members answer nothing.
template <TextFamilyBody Body, int32_t HeadWords, int32_t Member>
uint32_t TextFamilyThunk(const CNativeCall& call)
{
    constexpr SMember member = MemberAt(Member);
    if (call.count < HeadWords + member.count || call.arguments == nullptr)
        return 0;
    const CTextArguments texts(call, HeadWords, member);
    Body(call, texts);
    return 0;
}

template <TextFamilyBody Body, int32_t HeadWords, size_t... Member>
constexpr std::array<NativeThunk, MemberCount> MakeTextFamilyThunks(std::index_sequence<Member...>)
{
    return {&TextFamilyThunk<Body, HeadWords, static_cast<int32_t>(Member)>...};
}

// Binds every member of a family, found by class, name and parameter list, to the body. Answers how many members
// took the binding (MemberCount when the table holds the whole family).
template <TextFamilyBody Body, int32_t HeadWords>
int32_t BindTextFamily(CNativeTable& table, std::string_view className, std::string_view name, std::string_view head)
{
    static constexpr std::array<NativeThunk, MemberCount> thunks =
        MakeTextFamilyThunks<Body, HeadWords>(std::make_index_sequence<MemberCount>{});
    int32_t bound = 0;
    for (int32_t member = 0; member < MemberCount; ++member)
    {
        const int32_t index = table.Find(className, name, MemberParameters(head, member));
        if (index >= 0 && table.Bind(index, thunks[static_cast<size_t>(member)], HeadWords + MemberAt(member).count))
            ++bound;
    }
    return bound;
}

// The tail: the native of the all-int member with Count arguments after the HeadWords words.
template <TextFamilyBody Body, int32_t HeadWords, int32_t Count>
uint32_t TextFamilyTailThunk(const CNativeCall& call)
{
    static_assert(Count > 0 && Count <= MaxTailArguments);
    if (call.count < HeadWords + Count || call.arguments == nullptr)
        return 0;
    const CTextArguments texts(call, HeadWords, STailMember{Count});
    Body(call, texts);
    return 0;
}

// The tail's parameter list: the head, then ",int" per argument.
std::string TailMemberParameters(std::string_view head, int32_t count);

// Binds the tail members with First to Last int arguments (each found by class, name and parameter list) to the
// body; answers how many took the binding.
template <TextFamilyBody Body, int32_t HeadWords, int32_t First, int32_t Last>
int32_t BindTextFamilyTail(CNativeTable& table, std::string_view className, std::string_view name,
                           std::string_view head)
{
    static_assert(First > MaxArguments && First <= Last && Last <= MaxTailArguments);
    constexpr std::array<NativeThunk, Last - First + 1> thunks = []<size_t... Offset>(std::index_sequence<Offset...>)
    {
        return std::array<NativeThunk, Last - First + 1>{
            &TextFamilyTailThunk<Body, HeadWords, First + static_cast<int32_t>(Offset)>...};
    }
    (std::make_index_sequence<Last - First + 1>{});
    int32_t bound = 0;
    for (int32_t count = First; count <= Last; ++count)
    {
        const int32_t index = table.Find(className, name, TailMemberParameters(head, count));
        if (index >= 0 && table.Bind(index, thunks[static_cast<size_t>(count - First)], HeadWords + count))
            ++bound;
    }
    return bound;
}

} // namespace textfamilies
