#pragma once

#include "core/CStr.h"
#include "core/Format.h"

#include <bit>
#include <cstdint>
#include <variant>

class CConsole;

// The value an entry is given or answers with: a 32-bit word (int, DWORD or the bits of a float) or a text.
struct CConsoleValue
{
    uint32_t word = 0;
    CStr text;
};

// One console entry: a variable (the address of a 32-bit engine value) or a command (a typed callback), with
// its name, types, range, default and bit mask. Descriptors are built with the Init forms, refined with
// SetRange, SetBitMask, SetDefault and AllowInScripts, and handed to RegisterConsoleVar.
class CConsoleVar
{
public:
    enum : uint32_t
    {
        TypeNone = 0,
        TypeVoid = 1,
        TypeInt = 2,
        TypeDword = 3,
        TypeFloat = 4,
        TypeText = 5,
        ArgumentTypeMask = 0x0F,
        ResultTypeMask = 0xF0,
        ResultTypeShift = 4,
        FlagDefault = 0x200,
        FlagBitMask = 0x400,
        FlagCommand = 0x800
    };
    enum : int32_t
    {
        MaxNameLength = 259
    };

    using VoidCommand = void (*)();
    using IntCommand = void (*)(int32_t value);
    using DwordCommand = void (*)(uint32_t value);
    using TextCommand = void (*)(const char* text);
    using RetIntCommand = int32_t (*)();
    using RetIntIntCommand = int32_t (*)(int32_t value);
    using RetIntTextCommand = int32_t (*)(const char* text);
    using RetIntUserTextCommand = int32_t (*)(int32_t user, const char* text);
    using RetFloatFloatCommand = float (*)(float value);
    using Target =
        std::variant<std::monostate, int32_t*, uint32_t*, float*, VoidCommand, IntCommand, DwordCommand, TextCommand,
                     RetIntCommand, RetIntIntCommand, RetIntTextCommand, RetIntUserTextCommand, RetFloatFloatCommand>;

    CConsoleVar() = default;

    // The name argument of every form is a format completed with the trailing arguments.
    template <class... Args>
    CConsoleVar& InitInt(const char* name, int32_t* target, const Args&... args)
    {
        return Init(FormatName(name, args...), TypeInt, target);
    }
    template <class... Args>
    CConsoleVar& InitDword(const char* name, uint32_t* target, const Args&... args)
    {
        return Init(FormatName(name, args...), TypeDword, target);
    }
    template <class... Args>
    CConsoleVar& InitFloat(const char* name, float* target, const Args&... args)
    {
        return Init(FormatName(name, args...), TypeFloat, target);
    }
    template <class... Args>
    CConsoleVar& InitCommand(const char* name, VoidCommand command, const Args&... args)
    {
        return Init(FormatName(name, args...), 0x811, command);
    }
    template <class... Args>
    CConsoleVar& InitCommandInt(const char* name, IntCommand command, const Args&... args)
    {
        return Init(FormatName(name, args...), 0x812, command);
    }
    template <class... Args>
    CConsoleVar& InitCommandDword(const char* name, DwordCommand command, const Args&... args)
    {
        return Init(FormatName(name, args...), 0x813, command);
    }
    template <class... Args>
    CConsoleVar& InitCommandStr(const char* name, TextCommand command, const Args&... args)
    {
        return Init(FormatName(name, args...), 0x815, command);
    }
    template <class... Args>
    CConsoleVar& InitCommandRetInt(const char* name, RetIntCommand command, const Args&... args)
    {
        return Init(FormatName(name, args...), 0x821, command);
    }
    template <class... Args>
    CConsoleVar& InitCommandRetIntInt(const char* name, RetIntIntCommand command, const Args&... args)
    {
        return Init(FormatName(name, args...), 0x822, command);
    }
    template <class... Args>
    CConsoleVar& InitCommandRetIntStr(const char* name, RetIntTextCommand command, const Args&... args)
    {
        return Init(FormatName(name, args...), 0x825, command);
    }
    // The user word is passed to the callback ahead of the argument and is also the name's first format argument.
    template <class... Args>
    CConsoleVar& InitCommandRetIntStr2(const char* name, RetIntUserTextCommand command, int32_t user,
                                       const Args&... args)
    {
        Init(FormatName(name, user, args...), 0x825, command);
        m_user = user;
        return *this;
    }
    template <class... Args>
    CConsoleVar& InitCommandRetFloatFloat(const char* name, RetFloatFloatCommand command, const Args&... args)
    {
        return Init(FormatName(name, args...), 0x844, command);
    }

    // Bounds and defaults in the entry's value type (int, DWORD or float).
    CConsoleVar& SetRange(int32_t minimum, int32_t maximum);
    CConsoleVar& SetRange(uint32_t minimum, uint32_t maximum);
    CConsoleVar& SetRange(float minimum, float maximum);
    CConsoleVar& SetBitMask(uint32_t mask);
    CConsoleVar& SetDefault(int32_t value);
    CConsoleVar& SetDefault(uint32_t value);
    CConsoleVar& SetDefault(float value);
    CConsoleVar& SetDefault(const char* text);
    CConsoleVar& SetHelp(const char* help);
    // Marks whether lines from level scripts may use the entry. Entries are closed to them unless marked.
    CConsoleVar& AllowInScripts(bool allowed = true);
    // Marks the argument's word (counted from 1) from which on the rest of a line is a secret, such as a password:
    // the history and trace lines show "***" in its place. 0: nothing is secret.
    CConsoleVar& SetSecretFromWord(int32_t word);

    const CStr& GetName() const { return m_name; }
    const CStr& GetHelp() const { return m_help; }
    uint32_t GetType() const { return m_type; }
    uint32_t GetArgumentType() const { return m_type & ArgumentTypeMask; }
    uint32_t GetResultType() const { return (m_type & ResultTypeMask) >> ResultTypeShift; }
    bool IsCommand() const { return (m_type & FlagCommand) != 0; }
    bool IsAllowedInScripts() const { return m_allowedInScripts; }
    int32_t GetSecretFromWord() const { return m_secretFromWord; }
    uint32_t GetMinimum() const { return m_minimum; }
    uint32_t GetMaximum() const { return m_maximum; }
    const CConsoleValue& GetDefault() const { return m_default; }
    uint32_t GetMask() const { return m_mask; }
    int32_t GetUser() const { return m_user; }

    // Runs the entry with its argument text (already cut from the line); prints the result when echo is set.
    int32_t Execute(CConsole& console, const char* argument, int echo) const;
    // Checks and converts the argument; prints "Bad arguments", "Value not in range" or "Not enough arguments".
    int ParseArgument(CConsole& console, const char* argument, CConsoleValue& value, int& hasValue) const;
    int PrintResult(CConsole& console, const CConsoleValue& argument, const CConsoleValue& result) const;
    // Prints the description line to the console and the trace log.
    void Describe(CConsole& console) const;
    CStr GetDescription() const;

    static const char* GetTypeName(uint32_t type);
    static CStr FormatValue(uint32_t type, const CConsoleValue& value);
    static uint32_t GetDefaultMinimum(uint32_t type);
    static uint32_t GetDefaultMaximum(uint32_t type);
    // Names whose first byte has its top bit set are stored scrambled; this turns a plain name into that form.
    static CStr ScrambleName(const char* name);
    static CStr DescrambleName(const CStr& name);

private:
    template <class... Args>
    static CStr FormatName(const char* format, const Args&... args)
    {
        CStr name = StrFormat(format, args...);
        if (name.GetLength() > MaxNameLength)
            name = name.Left(MaxNameLength);
        return DescrambleName(name);
    }
    CConsoleVar& Init(const CStr& name, uint32_t type, const Target& target);
    int32_t ParseWord(CConsole& console, const char* argument, uint32_t& word) const;

    CStr m_name;
    CStr m_help;
    uint32_t m_type = 0;
    uint32_t m_minimum = 0;
    uint32_t m_maximum = 0;
    CConsoleValue m_default;
    uint32_t m_mask = 0;
    Target m_target;
    int32_t m_user = 0;
    bool m_allowedInScripts = false;
    int32_t m_secretFromWord = 0;
};
