#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

class CStr;
class CWStr;

// One argument of the formatter, captured with its type so that a conversion can refuse an argument of the wrong
// kind instead of reading garbage. Texts are held by pointer: the argument must outlive the formatting call.
struct FormatArg
{
    enum class Kind : uint8_t
    {
        None,
        Signed,
        Unsigned,
        Float,
        NarrowText,
        WideText,
        Pointer,
    };

    Kind kind = Kind::None;
    uint8_t size = 0;    // bytes of the original integer or pointer
    int32_t length = -1; // characters of a text, -1 when it ends at its first zero
    union
    {
        int64_t i;
        uint64_t u;
        double f;
        const char* narrow;
        const char16_t* wide;
        const void* pointer;
    };

    FormatArg() : u(0) {}

    template <std::integral T>
    FormatArg(T value) : u(0)
    {
        size = sizeof(T);
        if constexpr (std::is_same_v<T, bool>)
        {
            kind = Kind::Signed;
            i = value ? 1 : 0;
        }
        else if constexpr (std::is_same_v<T, char>)
        {
            // Characters promote as signed bytes, whatever the compiler's char.
            kind = Kind::Signed;
            i = static_cast<int8_t>(value);
        }
        else if constexpr (std::is_signed_v<T>)
        {
            kind = Kind::Signed;
            i = value;
        }
        else
        {
            kind = Kind::Unsigned;
            u = value;
        }
    }

    template <class T>
    requires std::is_enum_v<T> FormatArg(T value) : FormatArg(static_cast<std::underlying_type_t<T>>(value)) {}

    template <std::floating_point T>
    FormatArg(T value) : kind(Kind::Float), size(8), f(static_cast<double>(value))
    {
    }

    FormatArg(const char* text) : kind(Kind::NarrowText), size(sizeof(void*)), narrow(text) {}
    FormatArg(const char16_t* text) : kind(Kind::WideText), size(sizeof(void*)), wide(text) {}
    FormatArg(std::string_view text)
        : kind(Kind::NarrowText), size(sizeof(void*)), length(ClampLength(text.size())), narrow(text.data())
    {
    }
    FormatArg(std::u16string_view text)
        : kind(Kind::WideText), size(sizeof(void*)), length(ClampLength(text.size())), wide(text.data())
    {
    }
    FormatArg(const CStr& text);
    FormatArg(const CWStr& text);
    FormatArg(std::nullptr_t) : kind(Kind::Pointer), size(sizeof(void*)), pointer(nullptr) {}

    template <class T>
    FormatArg(T* value) : size(sizeof(void*))
    {
        if constexpr (std::is_same_v<std::remove_cv_t<T>, char>)
        {
            kind = Kind::NarrowText;
            narrow = value;
        }
        else if constexpr (std::is_same_v<std::remove_cv_t<T>, char16_t>)
        {
            kind = Kind::WideText;
            wide = value;
        }
        else
        {
            kind = Kind::Pointer;
            pointer = reinterpret_cast<const void*>(value);
        }
    }

    bool IsInteger() const { return kind == Kind::Signed || kind == Kind::Unsigned; }

private:
    static int32_t ClampLength(size_t n) { return n > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(n); }
};
