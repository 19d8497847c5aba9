/*
 * Expands printf-style formats from an array of typed arguments instead of a C variable argument
 * list, with one template for narrow and UTF-16 text. TFormatter copies literal runs, parses a
 * conversion into a ConversionSpec and hands it to a writer, which takes the next argument and
 * checks its kind; on a mismatch the conversion appears in the output as it was written. Numbers
 * go through snprintf with a rebuilt specification, while texts, characters and pointers are built
 * here. Estimate walks the format separately, with its own simpler parsing, and yields a length
 * without writing text. The functions at the end wrap these two.
 */
#include "core/Format.h"

#include "core/CodePage.h"

#include <cstdio>
#include <string>

// Keeps the pointer from c_str() and not the text, so the string must stay alive and unchanged
// until formatting is done.
FormatArg::FormatArg(const CStr& text) : kind(Kind::NarrowText), size(sizeof(void*)), narrow(text.c_str()) {}

FormatArg::FormatArg(const CWStr& text) : kind(Kind::WideText), size(sizeof(void*)), wide(text.c_str()) {}

namespace
{

// Limit for width and precision alike. A conversion that asks for more is written as it stands,
// which bounds the padding one conversion can produce.
constexpr int32_t kMaxWidth = 65536;

// The character size that a text conversion asks for. A prefix sets it outright; without one, the
// format's own character type and the case of the letter decide in WantsNarrow.
enum class TextWidth
{
    Own,
    Other,
    Narrow,
    Wide,
};

struct ConversionSpec
{
    bool left = false;
    bool plus = false;
    bool blank = false;
    bool alternate = false;
    bool zero = false;
    int32_t width = 0;
    // -1 means none was given, which differs from 0: "%.0s" writes an empty text, "%s" the whole
    // one.
    int32_t precision = -1;
    int32_t bits = 32; // integer size given by the prefix
    TextWidth text = TextWidth::Own;
    char conversion = 0;
};

// Good for one run: the output is moved out at the end and the argument index is not set back. The
// format and the arguments are borrowed and must outlive the object.
template <class F>
class TFormatter
{
public:
    TFormatter(const F* format, const FormatArg* args, int32_t count) : m_format(format), m_args(args), m_count(count)
    {
    }

    // Formats into out, reusing its memory.
    void RunInto(std::basic_string<F>& out)
    {
        // Clearing keeps the capacity, the swap lends it to m_out, and Run moves it back. As out
        // is emptied before anything is read, neither the format nor a text argument may point
        // into it.
        out.clear();
        m_out.swap(out);
        out = Run();
    }

    std::basic_string<F> Run()
    {
        if (m_format == nullptr)
        {
            return {};
        }
        const F* p = m_format;
        while (*p != 0)
        {
            if (*p != '%')
            {
                // A literal run is appended in one piece rather than character by character.
                const F* run = p;
                while (*p != 0 && *p != '%')
                {
                    ++p;
                }
                m_out.append(run, static_cast<size_t>(p - run));
                continue;
            }
            // This catches the two signs side by side. With something between them, as in "%5%",
            // Conversion rejects the letter and the whole is written unchanged.
            if (p[1] == '%')
            {
                m_out.push_back('%');
                p += 2;
                continue;
            }
            const F* start = p;
            // A conversion may take up to three arguments, two for '*' and one for its value, so
            // the index is remembered to undo them together.
            int32_t argBefore = m_next;
            const F* end = p + 1;
            if (!Conversion(end))
            {
                // Written as it stands; whatever the conversion took is given back.
                m_next = argBefore;
                // Writers append after their checks have passed, so a failed conversion leaves
                // nothing in m_out to remove. "%q %d" with the argument 7 gives "%q 7".
                m_out.append(start, static_cast<size_t>(end - start));
            }
            p = end;
        }
        return std::move(m_out);
    }

private:
    const FormatArg* NextArg()
    {
        // Running out of arguments is an ordinary failure: a "%d" without one is written as "%d".
        if (m_next >= m_count)
        {
            return nullptr;
        }
        return &m_args[m_next++];
    }

    static bool IsDigit(F ch) { return ch >= '0' && ch <= '9'; }

    // Digits or "*"; false when the value is unusable.
    bool ReadNumber(const F*& p, int32_t& value, bool& fromArgument)
    {
        fromArgument = false;
        if (*p == '*')
        {
            ++p;
            fromArgument = true;
            const FormatArg* arg = NextArg();
            if (arg == nullptr || !arg->IsInteger())
            {
                return false;
            }
            int64_t v = arg->kind == FormatArg::Kind::Signed ? arg->i : static_cast<int64_t>(arg->u);
            // Keeps the low 32 bits and reads them as signed, as for an int argument: an unsigned
            // 0xFFFFFFFB becomes -5.
            v = static_cast<int32_t>(static_cast<uint32_t>(v));
            if (v > kMaxWidth || v < -kMaxWidth)
            {
                return false;
            }
            value = static_cast<int32_t>(v);
            return true;
        }
        int64_t v = 0;
        while (IsDigit(*p))
        {
            // Growth stops once the limit is passed, so v stays at or below 655369 and a long row
            // of digits cannot overflow it. The digits are still stepped over, so they are not
            // read as something else.
            if (v <= kMaxWidth)
            {
                v = v * 10 + (*p - '0');
            }
            ++p;
        }
        value = static_cast<int32_t>(v > kMaxWidth ? kMaxWidth + 1 : v);
        // Without digits this succeeds with 0, which makes "%d" a width of 0 and "%.f" a precision
        // of 0.
        return v <= kMaxWidth;
    }

    // Parses and writes one conversion starting after its '%'; `p` ends after it in every case.
    bool Conversion(const F*& p)
    {
        ConversionSpec spec;
        // Flags may come in any order and may repeat. A '0' here is a flag, so the width's digits
        // start with the first other digit.
        for (;; ++p)
        {
            if (*p == '-')
            {
                spec.left = true;
            }
            else if (*p == '+')
            {
                spec.plus = true;
            }
            else if (*p == ' ')
            {
                spec.blank = true;
            }
            else if (*p == '#')
            {
                spec.alternate = true;
            }
            else if (*p == '0')
            {
                spec.zero = true;
            }
            else
            {
                break;
            }
        }
        bool fromArgument = false;
        bool ok = ReadNumber(p, spec.width, fromArgument);
        // As in C, a negative width from '*' means left alignment: -8 acts like "-8" in the
        // format. The limit in ReadNumber keeps the negation from overflowing.
        if (ok && spec.width < 0)
        {
            spec.left = true;
            spec.width = -spec.width;
        }
        if (ok && *p == '.')
        {
            ++p;
            ok = ReadNumber(p, spec.precision, fromArgument);
            // A negative precision from '*' counts as not given, as in C.
            if (ok && spec.precision < 0)
            {
                spec.precision = fromArgument ? -1 : 0;
            }
        }
        ReadPrefix(p, spec);
        // The format ended inside the conversion. p stays on the terminator, so the loop in Run
        // stops there and does not step past it.
        if (*p == 0)
        {
            return false;
        }
        F conversion = *p++;
        // The letter is tested before the cast to char, which would otherwise cut a wide character
        // down to an ASCII letter: U+0164 would become 'd'.
        if (!ok || conversion > 0x7f)
        {
            return false;
        }
        spec.conversion = static_cast<char>(conversion);
        switch (spec.conversion)
        {
            case 'd':
            case 'i':
            case 'u':
            case 'o':
            case 'x':
            case 'X':
                return Integer(spec);
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                return Floating(spec);
            case 's':
            case 'S':
                return Text(spec);
            case 'c':
            case 'C':
                return Character(spec);
            case 'p':
                return Pointer(spec);
            // Takes its pointer argument so that later conversions stay in step, but writes no
            // count through it and no text.
            case 'n':
            {
                const FormatArg* arg = NextArg();
                return arg != nullptr && arg->kind == FormatArg::Kind::Pointer;
            }
            default:
                return false;
        }
    }

    static void ReadPrefix(const F*& p, ConversionSpec& spec)
    {
        for (;;)
        {
            switch (*p)
            {
                case 'h':
                    // A second 'h' finds 16 already set and makes it 8, so "%hhd" reads one byte.
                    spec.bits = spec.bits == 16 ? 8 : 16;
                    spec.text = TextWidth::Narrow;
                    ++p;
                    break;
                case 'l':
                    // Must run before the next line: a second 'l' is recognised by the Wide that
                    // the first one left. So "l" means 32 bits, as a Windows long, and "ll" means
                    // 64.
                    spec.bits = spec.text == TextWidth::Wide ? 64 : 32;
                    spec.text = TextWidth::Wide;
                    ++p;
                    break;
                case 'w':
                    spec.text = TextWidth::Wide;
                    ++p;
                    break;
                case 'j':
                case 'z':
                case 't':
                    spec.bits = 64;
                    ++p;
                    break;
                case 'I':
                    // "I64" and "I32" name their size, and a lone 'I' means 64 bits. The tests run
                    // left to right, so a terminator after the 'I' ends them before p[2] is read.
                    if (p[1] == '6' && p[2] == '4')
                    {
                        spec.bits = 64;
                        p += 3;
                    }
                    else if (p[1] == '3' && p[2] == '2')
                    {
                        spec.bits = 32;
                        p += 3;
                    }
                    else
                    {
                        spec.bits = 64;
                        ++p;
                    }
                    break;
                // Accepted and skipped without effect on the size.
                case 'L':
                case 'F':
                case 'N':
                    ++p;
                    break;
                default:
                    return;
            }
        }
    }

    // Builds a narrow specification for snprintf with the '*' values already filled in as digits.
    // The prefix from the format is dropped for the given length, which must fit the type passed
    // to AppendC: "%-8.3hd" becomes "%-8.3lld".
    std::string CSpec(const ConversionSpec& spec, const char* length) const
    {
        std::string c = "%";
        if (spec.left)
        {
            c += '-';
        }
        if (spec.plus)
        {
            c += '+';
        }
        if (spec.blank)
        {
            c += ' ';
        }
        if (spec.alternate)
        {
            c += '#';
        }
        if (spec.zero)
        {
            c += '0';
        }
        if (spec.width > 0)
        {
            c += std::to_string(spec.width);
        }
        if (spec.precision >= 0)
        {
            c += '.';
            c += std::to_string(spec.precision);
        }
        c += length;
        c += spec.conversion;
        return c;
    }

    // The type T must be the one cspec names, since a format built at run time cannot be checked
    // against it.
    template <class T>
    void AppendC(const std::string& cspec, T value)
    {
        char small[128];
        int n = std::snprintf(small, sizeof(small), cspec.c_str(), value);
        if (n < 0)
        {
            return;
        }
        // snprintf answers the full length even when it had to cut. A length of 128 no longer
        // fits, because the terminator needs a byte too; then the text is written again into a
        // buffer of the exact size.
        if (static_cast<size_t>(n) < sizeof(small))
        {
            // Appending by iterators converts char to F one at a time, so the same code serves
            // UTF-16 output.
            m_out.append(small, small + n);
            return;
        }
        std::string big(static_cast<size_t>(n) + 1, '\0');
        std::snprintf(big.data(), big.size(), cspec.c_str(), value);
        m_out.append(big.begin(), big.begin() + n);
    }

    bool Integer(const ConversionSpec& spec)
    {
        const FormatArg* arg = NextArg();
        if (arg == nullptr || !arg->IsInteger())
        {
            return false;
        }
        uint64_t raw = arg->u;
        bool isSigned = spec.conversion == 'd' || spec.conversion == 'i';
        // The value is passed as a long long whatever the prefix says, hence the fixed "ll"; the
        // prefix takes effect through the casts and the mask below. "%hd" with 70000 writes 4464.
        std::string cspec = CSpec(spec, "ll");
        // The argument is read at the width the prefix names, as the C library reads its argument slot.
        if (isSigned)
        {
            long long value = 0;
            switch (spec.bits)
            {
                case 8:
                    value = static_cast<int8_t>(raw);
                    break;
                case 16:
                    value = static_cast<int16_t>(raw);
                    break;
                case 32:
                    value = static_cast<int32_t>(raw);
                    break;
                default:
                    value = static_cast<int64_t>(raw);
                    break;
            }
            AppendC(cspec, value);
        }
        else
        {
            unsigned long long value = raw;
            // The mask removes sign bits above the named size, so "%hhx" with -1 gives "ff". 64
            // bits are left out because shifting by the full width is undefined.
            if (spec.bits < 64)
            {
                value &= (1ull << spec.bits) - 1;
            }
            AppendC(cspec, value);
        }
        return true;
    }

    bool Floating(const ConversionSpec& spec)
    {
        const FormatArg* arg = NextArg();
        // Integers are not converted: "%f" with an integer argument is written as it stands.
        if (arg == nullptr || arg->kind != FormatArg::Kind::Float)
        {
            return false;
        }
        AppendC(CSpec(spec, ""), arg->f);
        return true;
    }

    // Whether a conversion reads narrow text, by the prefix and the case of its letter.
    static bool WantsNarrow(const ConversionSpec& spec, bool upper)
    {
        switch (spec.text)
        {
            case TextWidth::Narrow:
                return true;
            case TextWidth::Wide:
                return false;
            default:
                break;
        }
        bool ownIsNarrow = sizeof(F) == 1;
        // A lower-case letter reads the format's own character size and an upper-case one the
        // other, so "%S" in a narrow format expects wide text.
        return upper ? !ownIsNarrow : ownIsNarrow;
    }

    static F FromNarrow(char ch)
    {
        if constexpr (sizeof(F) == 1)
        {
            return ch;
        }
        else
        {
            // The cast keeps a byte above 0x7F from reaching the code page lookup as a negative
            // number.
            return AnsiToWideChar(static_cast<uint8_t>(ch));
        }
    }

    static F FromWide(char16_t ch)
    {
        if constexpr (sizeof(F) == 2)
        {
            return ch;
        }
        else
        {
            int32_t narrow = WideCharToAnsi(ch);
            // A character for which the conversion answers a negative number is written as '-'.
            return narrow < 0 ? '-' : static_cast<char>(static_cast<uint8_t>(narrow));
        }
    }

    void Pad(int32_t count, bool zeros)
    {
        // A body as long as the width or longer gets no padding and is not cut.
        if (count > 0)
        {
            m_out.append(static_cast<size_t>(count), static_cast<F>(zeros ? '0' : ' '));
        }
    }

    // Writes `body` padded to the width: zeros on the left with the '0' flag (as the Windows library does for
    // texts too), blanks otherwise.
    void AppendPadded(const ConversionSpec& spec, const std::basic_string<F>& body)
    {
        // Zeros go in front and blanks behind, whatever the '0' flag says for left alignment:
        // "%05s" with "ab" gives "000ab", "%-05s" gives "ab" and three blanks.
        int32_t padding = spec.width - static_cast<int32_t>(body.size());
        if (!spec.left)
        {
            Pad(padding, spec.zero);
        }
        m_out += body;
        if (spec.left)
        {
            Pad(padding, false);
        }
    }

    bool Text(const ConversionSpec& spec)
    {
        const FormatArg* arg = NextArg();
        if (arg == nullptr)
        {
            return false;
        }
        bool narrow = WantsNarrow(spec, spec.conversion == 'S');
        // Precision limits the characters taken; without one the limit is out of reach.
        int32_t limit = spec.precision >= 0 ? spec.precision : 0x7fffffff;
        std::basic_string<F> body;
        // An untyped null pointer is accepted as text and shown as "(null)". Other untyped
        // pointers fail below, as does text of the size the conversion did not ask for.
        bool isNull = arg->kind == FormatArg::Kind::Pointer && arg->pointer == nullptr;
        if (arg->kind == FormatArg::Kind::NarrowText && narrow)
        {
            isNull = arg->narrow == nullptr;
            // The limit is tested before the character is read, so "%.3s" needs no terminator
            // within its first three characters. A text with a known length may contain zeros, one
            // without ends at the first.
            for (int32_t i = 0; !isNull && i < limit && (arg->length < 0 ? arg->narrow[i] != 0 : i < arg->length); ++i)
            {
                body.push_back(FromNarrow(arg->narrow[i]));
            }
        }
        else if (arg->kind == FormatArg::Kind::WideText && !narrow)
        {
            isNull = arg->wide == nullptr;
            // Counts characters written, while i counts units read; the two part when a surrogate
            // pair becomes a single character, and precision applies to the former.
            int32_t taken = 0;
            for (int32_t i = 0; !isNull && taken < limit && (arg->length < 0 ? arg->wide[i] != 0 : i < arg->length);
                 ++i, ++taken)
            {
                char16_t ch = arg->wide[i];
                // Looks at the next unit only if the known length covers it. In a terminated text,
                // the unit after a high surrogate is at worst the terminator.
                bool pair = ch >= 0xD800 && ch <= 0xDBFF && (arg->length < 0 || i + 1 < arg->length) &&
                            arg->wide[i + 1] >= 0xDC00 && arg->wide[i + 1] <= 0xDFFF;
                if constexpr (sizeof(F) == 1)
                {
                    if (pair)
                    {
                        // Skips the second half, so a character outside the 16-bit range gives one
                        // '-' instead of two.
                        ++i;
                        body.push_back('-');
                        continue;
                    }
                }
                body.push_back(FromWide(ch));
            }
        }
        else if (!isNull)
        {
            return false;
        }
        if (isNull)
        {
            // The replacement text obeys precision and width like other text: "%.3s" with a null
            // gives "(nu".
            static const char kNull[] = "(null)";
            body.clear();
            for (int32_t i = 0; i < 6 && i < limit; ++i)
            {
                body.push_back(static_cast<F>(kNull[i]));
            }
        }
        AppendPadded(spec, body);
        return true;
    }

    bool Character(const ConversionSpec& spec)
    {
        const FormatArg* arg = NextArg();
        if (arg == nullptr || !arg->IsInteger())
        {
            return false;
        }
        bool narrow = WantsNarrow(spec, spec.conversion == 'C');
        F ch = narrow ? FromNarrow(static_cast<char>(static_cast<uint8_t>(arg->u)))
                      : FromWide(static_cast<char16_t>(arg->u));
        // The body has an explicit length of 1, so a zero character is written too and does not
        // shorten the result.
        AppendPadded(spec, std::basic_string<F>(1, ch));
        return true;
    }

    bool Pointer(const ConversionSpec& spec)
    {
        const FormatArg* arg = NextArg();
        if (arg == nullptr || (arg->kind != FormatArg::Kind::Pointer && !arg->IsInteger()))
        {
            return false;
        }
        uint64_t value = arg->kind == FormatArg::Kind::Pointer ? reinterpret_cast<uintptr_t>(arg->pointer) : arg->u;
        // The digit count follows the argument's size, not its value: 16 digits for eight bytes, 8
        // for less, with leading zeros and no "0x".
        int32_t digits = arg->size >= 8 ? 16 : 8;
        static const char kHex[] = "0123456789ABCDEF";
        std::basic_string<F> body;
        for (int32_t i = digits - 1; i >= 0; --i)
        {
            // Goes from the highest four bits to the lowest, so the digits come out in reading
            // order.
            body.push_back(static_cast<F>(kHex[(value >> (4 * i)) & 0xF]));
        }
        ConversionSpec plain = spec;
        // Padding beyond the digits is blank even with the '0' flag: "%012p" with a four-byte
        // 0x1234 gives four blanks and "00001234".
        plain.zero = false;
        AppendPadded(plain, body);
        return true;
    }

    const F* m_format;
    const FormatArg* m_args;
    int32_t m_count;
    int32_t m_next = 0;
    std::basic_string<F> m_out;
};

// The old upper bound, step for step (see the header).
template <class F>
int32_t Estimate(const F* format, const FormatArg* args, int32_t count)
{
    if (format == nullptr)
    {
        return 0;
    }
    int32_t next = 0;
    auto nextArg = [&]() -> const FormatArg*
    {
        return next < count ? &args[next++] : nullptr;
    };
    auto intArg = [&]() -> int64_t
    {
        const FormatArg* arg = nextArg();
        // A missing or unsuitable argument counts as 0 here, whereas TFormatter rejects the
        // conversion. An unsuitable one is used up all the same.
        return arg != nullptr && arg->IsInteger() ? static_cast<int32_t>(static_cast<uint32_t>(arg->u)) : 0;
    };
    auto isDigit = [](F ch)
    {
        return ch >= '0' && ch <= '9';
    };
    auto readDigits = [&](const F*& p)
    {
        int64_t v = 0;
        while (isDigit(*p))
        {
            // Growth stops at 0x7fffffff, which keeps v well inside 64 bits however many digits
            // follow.
            v = v < 0x7fffffff ? v * 10 + (*p - '0') : v;
            ++p;
        }
        return v;
    };
    auto remaining = [](const auto* p)
    {
        int64_t n = 0;
        while (p[n] != 0)
        {
            ++n;
        }
        return n;
    };
    int64_t total = 0;
    for (const F* p = format; *p != 0;)
    {
        if (*p != '%' || p[1] == '%')
        {
            if (*p == '%')
            {
                ++p;
            }
            // Adds the length of the whole remaining format for a literal character, not 1: "abc"
            // adds 3, 2 and 1, giving 6. The result is therefore no measure of the text's exact
            // length.
            total += remaining(p);
            ++p;
            continue;
        }
        ++p;
        if (*p == 0)
        {
            break;
        }
        int64_t width = 0;
        for (;; ++p)
        {
            if (*p == '#')
            {
                // Two characters are what a "0x" in front needs.
                total += 2;
            }
            else if (*p == '*')
            {
                width = intArg();
            }
            else if (*p != ' ' && *p != '+' && *p != '-' && *p != '0')
            {
                break;
            }
        }
        // Digits are read when no '*' supplied a width other than 0.
        if (width == 0)
        {
            width = readDigits(p);
        }
        int64_t precision = 0;
        if (*p == '.')
        {
            ++p;
            if (*p == '*')
            {
                ++p;
                precision = intArg();
            }
            else
            {
                precision = readDigits(p);
            }
        }
        bool narrow = sizeof(F) == 1;
        for (;; ++p)
        {
            if (*p == 'h')
            {
                narrow = true;
            }
            else if (*p == 'l')
            {
                narrow = false;
            }
            else if (*p != 'F' && *p != 'L' && *p != 'N')
            {
                break;
            }
        }
        F conversion = *p;
        if (conversion == 0)
        {
            break;
        }
        ++p;
        int64_t item = 0;
        switch (conversion)
        {
            case 'c':
            case 'C':
            case 's':
            case 'S':
            {
                const FormatArg* arg = nextArg();
                if (conversion == 'c' || conversion == 'C')
                {
                    item = 2;
                }
                else if (arg == nullptr || (arg->kind == FormatArg::Kind::Pointer && arg->pointer == nullptr) ||
                         (arg->kind == FormatArg::Kind::NarrowText && arg->narrow == nullptr) ||
                         (arg->kind == FormatArg::Kind::WideText && arg->wide == nullptr))
                {
                    // The length of "(null)".
                    item = 6;
                }
                else if (arg->kind == FormatArg::Kind::NarrowText)
                {
                    item = arg->length >= 0 ? arg->length : remaining(arg->narrow);
                }
                else if (arg->kind == FormatArg::Kind::WideText)
                {
                    item = arg->length >= 0 ? arg->length : remaining(arg->wide);
                }
                // An empty text still counts as one character.
                if (item == 0 && conversion != 'c' && conversion != 'C')
                {
                    item = 1;
                }
                (void)narrow;
                item = item > width ? item : width;
                if (precision != 0 && precision <= item)
                {
                    item = precision;
                }
                break;
            }
            case 'd':
            case 'i':
            case 'o':
            case 'u':
            case 'x':
            case 'X':
            case 'p':
                nextArg();
                // Numbers are not measured: width plus precision counts, but at least 32, which
                // covers the 22 octal digits of a 64-bit value. "%40d" counts 40, "%8.3d" counts
                // 32.
                item = width + precision > 32 ? width + precision : 32;
                break;
            case 'e':
            case 'f':
            case 'g':
            case 'G':
                nextArg();
                // The same rule with a floor of 128: "%200.50f" counts 250.
                item = width + precision > 128 ? width + precision : 128;
                break;
            case 'n':
                nextArg();
                break;
            // A letter not listed above adds nothing and takes no argument.
            default:
                break;
        }
        total += item;
    }
    // The sum is kept in 64 bits and clamped, so a large total does not turn negative in the
    // 32-bit result.
    return total > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(total);
}

} // namespace

CStr FormatText(const char* format, const FormatArg* args, int32_t count)
{
    std::string text = TFormatter<char>(format, args, count).Run();
    // The length is passed along, so zero characters written by "%c" do not mark the end of the
    // text.
    return CStr(text.data(), static_cast<int32_t>(text.size()));
}

void FormatTextInto(std::string& out, const char* format, const FormatArg* args, int32_t count)
{
    TFormatter<char>(format, args, count).RunInto(out);
}

CWStr FormatText(const char16_t* format, const FormatArg* args, int32_t count)
{
    std::u16string text = TFormatter<char16_t>(format, args, count).Run();
    return CWStr(text.data(), static_cast<int32_t>(text.size()));
}

int32_t EstimateFormatLengthV(const char* format, const FormatArg* args, int32_t count)
{
    // Text arguments without a known length are scanned to their terminator, so their pointers
    // must be valid although nothing is written.
    return Estimate(format, args, count);
}

int32_t EstimateFormatLengthV(const char16_t* format, const FormatArg* args, int32_t count)
{
    return Estimate(format, args, count);
}

// The new text is complete before it is assigned, so the string's own text may be among the
// arguments, as when appending to itself with "%s!".
int32_t CStr::FormatV(const char* format, const FormatArg* args, int32_t count)
{
    *this = FormatText(format, args, count);
    return GetLength();
}

// Works like the narrow version, with the length counted in UTF-16 units.
int32_t CWStr::FormatV(const char16_t* format, const FormatArg* args, int32_t count)
{
    *this = FormatText(format, args, count);
    return GetLength();
}
