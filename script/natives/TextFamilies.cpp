/*
 * Builds the parameter lists by which family members are found in the native table, and turns the
 * argument words of a call into wide texts for a translation. The member's kinds drive both jobs,
 * so the list a native is bound under and the way its words are read agree.
 */
#include "script/natives/TextFamilies.h"

#include "core/Translation.h"
#include "script/runtime/CGuestMemory.h"

#include <optional>
#include <string>

namespace textfamilies
{

std::string MemberParameters(std::string_view head, int32_t member)
{
    // With head "string", member 4 (a string, then an int) gives "string,string,int".
    const SMember kinds = MemberAt(member);
    std::string parameters(head);
    for (int32_t argument = 0; argument < kinds.count; ++argument)
        parameters += IsStringArgument(kinds, argument) ? ",string" : ",int";
    return parameters;
}

CWStr DecimalText(int32_t value)
{
    // Sign, ten digits and the terminator at most.
    const std::string digits = std::to_string(value);
    // Widening character by character works because the digits and the minus sign are plain ASCII.
    std::u16string wide(digits.begin(), digits.end());
    return CWStr(wide.c_str(), static_cast<int32_t>(wide.size()));
}

CTextArguments::CTextArguments(const CNativeCall& call, int32_t first, SMember member)
{
    for (int32_t argument = 0; argument < member.count; ++argument)
    {
        const uint32_t word = call.arguments[first + argument];
        if (!IsStringArgument(member, argument))
        {
            m_texts[static_cast<size_t>(argument)] = DecimalText(static_cast<int32_t>(word));
        }
        else
        {
            std::optional<CWStr> text;
            if (call.memory != nullptr)
                text = call.memory->ReadWide(word);
            if (!text.has_value())
                return;
            m_texts[static_cast<size_t>(argument)] = *text;
        }
        // Raised only once the text is stored, so int, null string, int ends with a count of 1.
        m_count = argument + 1;
    }
}

CTextArguments::CTextArguments(const CNativeCall& call, int32_t first, STailMember member)
{
    const int32_t count = member.count < MaxTailArguments ? member.count : MaxTailArguments;
    for (int32_t argument = 0; argument < count; ++argument)
        m_texts[static_cast<size_t>(argument)] = DecimalText(static_cast<int32_t>(call.arguments[first + argument]));
    m_count = count > 0 ? count : 0;
}

std::string TailMemberParameters(std::string_view head, int32_t count)
{
    std::string parameters(head);
    for (int32_t argument = 0; argument < count; ++argument)
        parameters += ",int";
    return parameters;
}

CWStr CTextArguments::Format(const char* key) const
{
    // The pointers borrow from m_texts and hold while this object lives. Unfilled entries stay
    // null.
    std::array<const char16_t*, MaxTailArguments + 1> list{};
    for (int32_t argument = 0; argument < m_count; ++argument)
        list[static_cast<size_t>(argument)] = m_texts[static_cast<size_t>(argument)].c_str();
    CWStr text;
    TranslateFormatList(text, key, list.data(), m_count);
    return text;
}

} // namespace textfamilies
