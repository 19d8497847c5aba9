/*
 * Builds console entries and runs them. An Init form sets the type, default range and target, and
 * the setters refine the entry afterwards, since Init resets range, default and mask. Execute
 * converts the argument text through ParseArgument, reads the variable or calls the callback held
 * in the variant, writes a variable back and prints the outcome on request. Integers, DWORDs and
 * floats share one 32-bit word, so the type code decides how its bits are read.
 */
#include "core/CConsoleVar.h"

#include "core/CConsole.h"
#include "core/ConsoleParsing.h"
#include "core/TraceLog.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

// Bounds are raw words read according to the type: for float, 0xFF7FFFFF and 0x7F7FFFFF are the
// bits of -FLT_MAX and FLT_MAX.
struct TypeInfo
{
    const char* name;
    uint32_t minimum;
    uint32_t maximum;
};

// Indexed by type code; the default range of each type.
constexpr TypeInfo kTypes[6] = {
    {"", 0, 0},
    {"void", 0, 0},
    {"int", 0x80000000u, 0x7FFFFFFFu},
    {"DWORD", 0, 0xFFFFFFFFu},
    {"float", 0xFF7FFFFFu, 0x7F7FFFFFu},
    {"LPCTSTR", 0, 0},
};

// XOR-ed over scrambled names, byte i of an n-byte name with entry (n + i) mod 10. Every entry has its top bit
// set, so a scrambled name always begins with a byte of 0x80 or more.
constexpr uint8_t kNameKey[10] = {0x9E, 0xB3, 0xC5, 0xD7, 0xE1, 0xF2, 0x84, 0xA6, 0xBB, 0xCD};

// XOR with the same key undoes itself, so this routine both scrambles and restores. The length
// shifts the key: the bytes of a 3-byte name use entries 3, 4 and 5. Plain ASCII bytes come out
// with the top bit set, so none turns into a terminator.
CStr XorName(const char* name)
{
    CStr result(name);
    int32_t n = result.GetLength();
    char* bytes = result.GetBuffer(n);
    for (int32_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) ^ kNameKey[(n + i) % 10]);
    result.ReleaseBuffer(n);
    return result;
}

// Merges lambdas into one callable with an overload per target type, so that std::visit picks the
// handler by what the variant holds.
template <class... Ts>
struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

CConsoleVar& CConsoleVar::Init(const CStr& name, uint32_t type, const Target& target)
{
    m_name = name;
    m_help = "";
    m_type = type;
    // The range follows the argument type alone: 0x822 takes an int and returns an int, and only
    // the low 2 counts here.
    uint32_t argumentType = type & ArgumentTypeMask;
    m_minimum = GetDefaultMinimum(argumentType);
    m_maximum = GetDefaultMaximum(argumentType);
    m_default = CConsoleValue();
    m_mask = 0;
    m_target = target;
    // Cleared here, which is why InitCommandRetIntStr2 stores its user word after calling Init.
    m_user = 0;
    return *this;
}

// Bounds are stored as bits and cast back by ParseWord, so -1 is kept as 0xFFFFFFFF. The overload
// chosen must match the entry's argument type.
CConsoleVar& CConsoleVar::SetRange(int32_t minimum, int32_t maximum)
{
    m_minimum = static_cast<uint32_t>(minimum);
    m_maximum = static_cast<uint32_t>(maximum);
    return *this;
}

CConsoleVar& CConsoleVar::SetRange(uint32_t minimum, uint32_t maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    return *this;
}

// Keeps the float's bit pattern: 1.0f becomes 0x3F800000, which an int entry would read as
// 1065353216.
CConsoleVar& CConsoleVar::SetRange(float minimum, float maximum)
{
    m_minimum = std::bit_cast<uint32_t>(minimum);
    m_maximum = std::bit_cast<uint32_t>(maximum);
    return *this;
}

// Turns the variable into a switch that is typed and shown as 0 or 1, whatever the mask. With the
// mask 0x30, writing 1 sets both bits, and either bit alone reads as 1.
CConsoleVar& CConsoleVar::SetBitMask(uint32_t mask)
{
    m_mask = mask;
    m_minimum = 0;
    m_maximum = 1;
    m_type |= FlagBitMask;
    return *this;
}

CConsoleVar& CConsoleVar::SetDefault(int32_t value)
{
    return SetDefault(static_cast<uint32_t>(value));
}

CConsoleVar& CConsoleVar::SetDefault(uint32_t value)
{
    m_default.word = value;
    // The flag marks that a default exists, so 0 is a usable default.
    m_type |= FlagDefault;
    return *this;
}

CConsoleVar& CConsoleVar::SetDefault(float value)
{
    return SetDefault(std::bit_cast<uint32_t>(value));
}

CConsoleVar& CConsoleVar::SetDefault(const char* text)
{
    m_default.text = text;
    m_type |= FlagDefault;
    return *this;
}

CConsoleVar& CConsoleVar::SetHelp(const char* help)
{
    m_help = help;
    return *this;
}

CConsoleVar& CConsoleVar::AllowInScripts(bool allowed)
{
    m_allowedInScripts = allowed;
    return *this;
}

CConsoleVar& CConsoleVar::SetSecretFromWord(int32_t word)
{
    m_secretFromWord = word > 0 ? word : 0;
    return *this;
}

const char* CConsoleVar::GetTypeName(uint32_t type)
{
    return type < 6 ? kTypes[type].name : "";
}

uint32_t CConsoleVar::GetDefaultMinimum(uint32_t type)
{
    return type < 6 ? kTypes[type].minimum : 0;
}

uint32_t CConsoleVar::GetDefaultMaximum(uint32_t type)
{
    return type < 6 ? kTypes[type].maximum : 0;
}

CStr CConsoleVar::FormatValue(uint32_t type, const CConsoleValue& value)
{
    switch (type)
    {
        case TypeInt:
            return StrFormat("%i", static_cast<int32_t>(value.word));
        case TypeDword:
            return StrFormat("%u", value.word);
        case TypeFloat:
            return StrFormat("%f", static_cast<double>(std::bit_cast<float>(value.word)));
        case TypeText:
            return CStr("\"") + value.text + "\"";
        default:
            // Void has no printed form, which leaves the brackets of a command without argument
            // empty.
            return CStr();
    }
}

CStr CConsoleVar::ScrambleName(const char* name)
{
    return XorName(name);
}

CStr CConsoleVar::DescrambleName(const CStr& name)
{
    // The cast matters where char is signed: the byte 0x9E would be negative there and pass as a
    // plain name.
    if (name.IsEmpty() || static_cast<uint8_t>(name.c_str()[0]) < 0x80)
        return name;
    return XorName(name.c_str());
}

// An int variable speed with default 5, range 0 to 10 and help "x" gives "int speed =5 [0,10] -
// x". A bound equal to the type's default is left blank, as in "[0,]". A command leads with its
// result type and shows the argument type and default in brackets.
CStr CConsoleVar::GetDescription() const
{
    uint32_t argumentType = GetArgumentType();
    uint32_t shownType = IsCommand() ? GetResultType() : argumentType;
    bool minimumShown = m_minimum != GetDefaultMinimum(argumentType);
    bool maximumShown = m_maximum != GetDefaultMaximum(argumentType);
    CStr defaultPart;
    if (m_type & FlagDefault)
        defaultPart = CStr("=") + FormatValue(argumentType, m_default);
    CStr rangePart;
    if (minimumShown || maximumShown)
    {
        CConsoleValue minimum{m_minimum, CStr()};
        CConsoleValue maximum{m_maximum, CStr()};
        rangePart = CStr("[") + (minimumShown ? FormatValue(argumentType, minimum) : CStr()) + "," +
                    (maximumShown ? FormatValue(argumentType, maximum) : CStr()) + "]";
    }
    CStr helpPart = m_help.IsEmpty() ? CStr() : CStr("- ") + m_help;

    CStr line = CStr(GetTypeName(shownType)) + " " + m_name;
    if (IsCommand())
        line += CStr("(") + GetTypeName(argumentType) + defaultPart + ")";
    else
        line += CStr(" ") + defaultPart;
    line += CStr(" ") + rangePart + " " + helpPart + "\n";
    return line;
}

void CConsoleVar::Describe(CConsole& console) const
{
    CStr line = GetDescription();
    console.PrintText(line);
    // PrintText cuts the line itself; the trace text is cut here to the same length.
    TraceLogText(line.GetLength() > CConsole::MaxLineLength ? line.Left(CConsole::MaxLineLength).c_str()
                                                            : line.c_str());
}

// Answers 1 for a complete number within the range. The word is written before the checks, so it
// means nothing when the answer is 0.
int32_t CConsoleVar::ParseWord(CConsole& console, const char* argument, uint32_t& word) const
{
    // Types without a number form leave end here and are refused below as bad arguments.
    const char* end = argument;
    bool inRange = true;
    switch (GetArgumentType())
    {
        case TypeInt:
        {
            int32_t value = ConvertInt32(argument, &end);
            // The bounds must be compared as signed: in a range of -5 to 5 the minimum is stored
            // as 0xFFFFFFFB.
            inRange = value >= static_cast<int32_t>(m_minimum) && value <= static_cast<int32_t>(m_maximum);
            word = static_cast<uint32_t>(value);
            break;
        }
        case TypeDword:
        {
            uint32_t value = ConvertUInt32(argument, &end);
            inRange = value >= m_minimum && value <= m_maximum;
            word = value;
            break;
        }
        case TypeFloat:
        {
            char* stop = nullptr;
            double wide = std::strtod(argument, &stop);
            end = stop;
            // Converting a double beyond the float range is undefined, so it becomes an infinity
            // first. 1e39 then fails even the default range.
            float value = wide > FLT_MAX ? HUGE_VALF : wide < -FLT_MAX ? -HUGE_VALF : static_cast<float>(wide);
            inRange = !(value < std::bit_cast<float>(m_minimum)) && !(value > std::bit_cast<float>(m_maximum));
            word = std::bit_cast<uint32_t>(value);
            break;
        }
        default:
            break;
    }
    // The number must fill the whole argument: "1.5x" stops at the x. This comes before the range
    // check, so only one message is printed.
    if (*end != '\0' || end == argument)
    {
        console.Print("Bad arguments\n");
        return 0;
    }
    if (!inRange)
    {
        console.Print("Value not in range\n");
        return 0;
    }
    return 1;
}

// Settles an empty argument first: nothing for a void command, the default where one is set, an
// error for other commands, and a plain read for a variable. Only that read clears hasValue, which
// tells Execute not to store.
int CConsoleVar::ParseArgument(CConsole& console, const char* argument, CConsoleValue& value, int& hasValue) const
{
    hasValue = 1;
    uint32_t argumentType = GetArgumentType();
    if (argument[0] == '\0')
    {
        if (IsCommand() && argumentType == TypeVoid)
        {
            value.text = argument;
            return 1;
        }
        // The default skips the range check. A variable that has one is set to it, not read, when
        // its name is typed alone.
        if (m_type & FlagDefault)
        {
            value = m_default;
            return 1;
        }
        if (IsCommand())
        {
            console.Print("Not enough arguments\n");
            return 0;
        }
        hasValue = 0;
        return 1;
    }
    // Text goes through unparsed. A command without argument tolerates surplus text, which its
    // callback does not receive.
    if (argumentType == TypeText || argumentType == TypeVoid)
    {
        value.text = argument;
        return 1;
    }
    return ParseWord(console, argument, value.word);
}

int32_t CConsoleVar::Execute(CConsole& console, const char* argument, int echo) const
{
    // A comment right after the name leaves the entry untouched and counts as success.
    if (argument[0] == '/' && argument[1] == '/')
        return 1;
    CConsoleValue value;
    int hasValue = 0;
    if (!ParseArgument(console, argument, value, hasValue))
        return 0;

    CConsoleValue result;
    // Points into value, so a callback can rely on it only during the call.
    const char* text = value.text.c_str();
    int32_t user = m_user;
    // A variable is read here even when it is about to be written, because the mask step needs its
    // other bits. Commands are called here, and one without a result leaves the word at 0.
    std::visit(
        Overloaded{
            [](std::monostate) {},
            [&](int32_t* target) { result.word = static_cast<uint32_t>(*target); },
            [&](uint32_t* target) { result.word = *target; },
            [&](float* target) { result.word = std::bit_cast<uint32_t>(*target); },
            [&](VoidCommand command) { command(); },
            [&](IntCommand command) { command(static_cast<int32_t>(value.word)); },
            [&](DwordCommand command) { command(value.word); },
            [&](TextCommand command) { command(text); },
            [&](RetIntCommand command) { result.word = static_cast<uint32_t>(command()); },
            [&](RetIntIntCommand command)
            { result.word = static_cast<uint32_t>(command(static_cast<int32_t>(value.word))); },
            [&](RetIntTextCommand command) { result.word = static_cast<uint32_t>(command(text)); },
            [&](RetIntUserTextCommand command) { result.word = static_cast<uint32_t>(command(user, text)); },
            [&](RetFloatFloatCommand command)
            { result.word = std::bit_cast<uint32_t>(command(std::bit_cast<float>(value.word))); },
        },
        m_target);

    if (!IsCommand() && hasValue)
    {
        // Variables: store the value (or the mask bits) and answer the stored state.
        uint32_t word = result.word;
        // With the mask 0x04 and 0x13 stored, writing 1 gives 0x17, and writing 0 then gives 0x13
        // again.
        if (m_type & FlagBitMask)
            word = value.word != 0 ? (word | m_mask) : (word & ~m_mask);
        else
            word = value.word;
        // Every alternative needs a handler; the generic one takes those that hold no variable,
        // while the exact pointer overloads win for the rest.
        std::visit(
            Overloaded{
                [&](int32_t* target) { *target = static_cast<int32_t>(word); },
                [&](uint32_t* target) { *target = word; },
                [&](float* target) { *target = std::bit_cast<float>(word); },
                [](auto) {},
            },
            m_target);
        result.word = word;
    }
    // Reduces the word to 0 or 1 after a read as well as a write, so the echo shows the switch and
    // not the shared word.
    if (!IsCommand() && (m_type & FlagBitMask))
        result.word = (result.word & m_mask) != 0 ? 1 : 0;

    // With echo the answer is the one PrintText gives, not a fixed 1.
    if (echo)
        return PrintResult(console, value, result);
    return 1;
}

// A command prints as "twice(4) -> 8", a variable as "speed = 5". Without a result type, nothing
// follows the arrow.
int CConsoleVar::PrintResult(CConsole& console, const CConsoleValue& argument, const CConsoleValue& result) const
{
    CStr line;
    if (IsCommand())
        line = m_name + "(" + FormatValue(GetArgumentType(), argument) + ") -> " +
               FormatValue(GetResultType(), result) + "\n";
    else
        line = m_name + " = " + FormatValue(GetArgumentType(), result) + "\n";
    return console.PrintText(line);
}
