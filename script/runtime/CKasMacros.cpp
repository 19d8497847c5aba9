/*
 * Rewrites source lines that use macros into plain assembler lines, and records for each output
 * line the source line it came from. A first pass collects the variables and gives them offsets; a
 * second pass goes through the lines in order, expands the macros and replaces variable and
 * argument names with memory operands. The expander carries the current section, the open proc
 * with its argument count, and the pending label from step to step. The generated code keeps the
 * data area in ebx and the frame in ebp, so variables in a proc body depend on ebx staying
 * unchanged.
 */
#include "script/runtime/CKasMacros.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <string_view>

namespace
{

// Variables start here and take 4 bytes each, so the first three lie at 8, 12 and 16. Bytes 0 to 7
// are not handed out to them.
constexpr int32_t FirstVariableOffset = 8;
// The engine object's handle lies this far below the data area.
constexpr int32_t EngineObjectOffset = -12;
// In a proc's frame: the data area, then the arguments.
constexpr int32_t FrameDataArea = 8;

// The kind does not change a variable's size; it selects the native that Serialize calls for it.
enum class VarKind
{
    Int,
    Ref,
    Player
};

struct Variable
{
    std::string name;
    VarKind kind;
    int32_t offset;
};

std::string Trim(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return std::string(text.substr(begin, end - begin));
}

bool IsIdentStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentifier(const std::string& text)
{
    if (text.empty() || !IsIdentStart(text[0]))
        return false;
    for (char c : text)
    {
        if (!IsIdentChar(c))
            return false;
    }
    return true;
}

// The line without its comment (a ';' outside quotes).
std::string StripComment(const std::string& line)
{
    // Quotes are tracked so that a ';' in a text survives. The character after a backslash in
    // quotes is skipped, or an escaped quote would end the quoted state too early.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        if (line[i] == '\\' && quoted)
            ++i;
        else if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ';' && !quoted)
            return line.substr(0, i);
    }
    return line;
}

// Splits at commas outside parentheses and brackets.
std::vector<std::string> SplitArguments(const std::string& text)
{
    // The result has at least one part: empty text gives one empty string, and a trailing comma
    // gives an empty last part. "A.B(int,int), 5" gives two parts, because the comma in
    // parentheses lies at depth 1.
    std::vector<std::string> parts;
    int32_t depth = 0;
    std::string current;
    for (char c : text)
    {
        if (c == '(' || c == '[')
            ++depth;
        else if (c == ')' || c == ']')
            --depth;
        if (c == ',' && depth == 0)
        {
            parts.push_back(Trim(current));
            current.clear();
        }
        else
            current += c;
    }
    parts.push_back(Trim(current));
    return parts;
}

// Base 0 lets the prefix choose the radix: "0x10" is 16 and "010" is 8. The whole text must be
// consumed, and value is left untouched on failure, so a caller's default stays in place.
bool ParseCount(const std::string& text, int32_t& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 0);
    if (end == nullptr || *end != '\0' || parsed < 0 || parsed > 0x7FFFFFFF)
        return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

// Writes the sign itself, as a plain join would turn -12 into "[ebx+-12]"; it gives "[ebx-12]".
std::string Offset(const char* base, int32_t offset)
{
    if (offset < 0)
        return std::string("[") + base + "-" + std::to_string(-offset) + "]";
    return std::string("[") + base + "+" + std::to_string(offset) + "]";
}

// Holds references to the caller's output and error variables, which must outlive it. One object
// serves one expansion, since nothing resets the variables or the proc state between runs.
class Expander
{
public:
    Expander(CKasExpansion& out, int32_t& errorLine, std::string& error)
        : m_out(out), m_errorLine(errorLine), m_error(error)
    {
    }

    bool Run(const std::vector<std::string>& source);

private:
    // Reports the source line being worked on and returns false, so that each macro can return the
    // call directly.
    bool Fail(const std::string& message)
    {
        m_errorLine = m_line;
        m_error = message;
        return false;
    }
    void Emit(const std::string& line) { Emit(line, m_line); }
    void Emit(const std::string& line, int32_t origin)
    {
        // Both lists grow together: origins[i] is the source line of lines[i].
        m_out.lines.push_back(line);
        m_out.origins.push_back(origin);
    }
    // The label of the line (put on the first expanded line) ahead of an instruction.
    std::string Labelled(const std::string& text)
    {
        // The label is used up by the first call, so later lines of the same macro are only
        // indented and the label is not defined twice.
        std::string line = m_label.empty() ? "    " + text : m_label + ": " + text;
        m_label.clear();
        return line;
    }
    const Variable* FindVariable(const std::string& name) const
    {
        for (const Variable& variable : m_variables)
        {
            if (variable.name == name)
                return &variable;
        }
        return nullptr;
    }
    // [NAME] of a variable and argN inside a proc become their memory operands.
    bool Substitute(const std::string& text, std::string& result);
    bool Var(const std::vector<std::string>& words);
    bool Proc(const std::string& rest);
    bool Return(const std::string& rest);
    bool Endp();
    bool Invoke(const std::string& rest);
    bool Serialize();
    void Epilogue();

    CKasExpansion& m_out;
    int32_t& m_errorLine;
    std::string& m_error;
    // The current source line, counted from 1; both errors and emitted lines take it as their
    // origin.
    int32_t m_line = 0;
    std::string m_label;
    std::vector<Variable> m_variables;
    bool m_inProc = false;
    // Set by Proc. Substitute checks argN against it, and Epilogue derives the number of bytes to
    // drop from it.
    int32_t m_procArguments = 0;
    bool m_inCode = false;
};

// Copies the text from left to right, replacing whole names only. With a variable money at offset
// 8, "mov eax, [money]" becomes "mov eax, [ebx+8]", and arg1 in a proc becomes "[ebp+12]".
bool Expander::Substitute(const std::string& text, std::string& result)
{
    result.clear();
    size_t i = 0;
    while (i < text.size())
    {
        const char c = text[i];
        if (c == '"')
        {
            const size_t close = text.find('"', i + 1);
            const size_t end = close == std::string::npos ? text.size() : close + 1;
            result.append(text, i, end - i);
            i = end;
            continue;
        }
        if (c == '[')
        {
            const size_t close = text.find(']', i);
            if (close != std::string::npos)
            {
                const std::string inner = Trim(std::string_view(text).substr(i + 1, close - i - 1));
                // Only brackets holding nothing but a variable's name match. Others, such as
                // [esp+4], fall through and are copied piece by piece.
                if (const Variable* variable = FindVariable(inner))
                {
                    result += Offset("ebx", variable->offset);
                    i = close + 1;
                    continue;
                }
            }
        }
        // The check of the previous character keeps the tail of a number, such as the x30 of 0x30,
        // from being taken as a name.
        if (IsIdentStart(c) && (i == 0 || !IsIdentChar(text[i - 1])))
        {
            size_t end = i;
            while (end < text.size() && IsIdentChar(text[end]))
                ++end;
            const std::string word = text.substr(i, end - i);
            int32_t number = 0;
            // A number must follow "arg", so "argument" remains an ordinary word.
            if (word.size() > 3 && word.compare(0, 3, "arg") == 0 && ParseCount(word.substr(3), number))
            {
                if (!m_inProc)
                    return Fail("'" + word + "' is used outside a proc");
                if (number < 1 || number > m_procArguments)
                    return Fail("the proc has no argument " + word.substr(3));
                // Argument 1 lies just above the data area's slot: 8 + 4 * 1 = 12.
                result += Offset("ebp", FrameDataArea + 4 * number);
                i = end;
                continue;
            }
            result += word;
            i = end;
            continue;
        }
        result += c;
        ++i;
    }
    return true;
}

// Called in the first pass only. The order of declaration fixes both a variable's offset and its
// place in the serialized sequence, so moving or inserting a declaration changes the layout.
bool Expander::Var(const std::vector<std::string>& words)
{
    if (words.size() < 2 || words.size() > 3 || !IsIdentifier(words[1]))
        return Fail("write: var NAME [int|ref|player]");
    if (FindVariable(words[1]) != nullptr)
        return Fail("the variable '" + words[1] + "' is defined twice");
    VarKind kind = VarKind::Int;
    if (words.size() == 3)
    {
        if (words[2] == "ref")
            kind = VarKind::Ref;
        else if (words[2] == "player")
            kind = VarKind::Player;
        else if (words[2] != "int")
            return Fail("a variable is int, ref or player, not '" + words[2] + "'");
    }
    const int32_t offset = FirstVariableOffset + 4 * static_cast<int32_t>(m_variables.size());
    m_variables.push_back({words[1], kind, offset});
    return true;
}

// Opens the frame. After the first two instructions the old ebp is at [ebp], the return address at
// [ebp+4], the data area at [ebp+8] and the arguments from [ebp+12] up.
bool Expander::Proc(const std::string& rest)
{
    if (!m_inCode)
        return Fail("'proc' belongs in the code section");
    if (m_inProc)
        return Fail("a proc cannot begin inside another; 'endp' is missing");
    const std::vector<std::string> parts = SplitArguments(rest);
    int32_t count = 0;
    if (parts.empty() || parts.size() > 2 || !IsIdentifier(parts[0]) ||
        (parts.size() == 2 && !ParseCount(parts[1], count)) || count > 64)
        return Fail("write: proc NAME, ARGUMENTS");
    // The proc's name already labels its first instruction.
    if (!m_label.empty())
        return Fail("a 'proc' line cannot carry a label");
    m_inProc = true;
    m_procArguments = count;
    Emit(parts[0] + ": push ebp");
    Emit("    mov ebp, esp");
    // ebx is saved because the next line loads the data area into it; Epilogue restores it.
    Emit("    push ebx");
    Emit("    mov ebx, " + Offset("ebp", FrameDataArea));
    return true;
}

// Undoes the frame in reverse order. The pops work from esp, so the body must have removed
// whatever it pushed before it gets here. The ret drops the arguments and the data area pointer:
// with two arguments that is 4 * 3 = 12 bytes. The proc stays open, which allows several returns
// in one proc.
void Expander::Epilogue()
{
    Emit("    pop ebx");
    Emit("    pop ebp");
    Emit("    ret " + std::to_string(4 * (m_procArguments + 1)));
}

// The result travels in eax. Without a value, eax is left as the body set it.
bool Expander::Return(const std::string& rest)
{
    if (!m_inProc)
        return Fail("'return' is outside a proc");
    if (!rest.empty())
    {
        std::string value;
        if (!Substitute(rest, value))
            return false;
        if (value != "eax")
            Emit(Labelled("mov eax, " + value));
    }
    // The label is still pending if no mov was emitted, and Epilogue writes no labels, so a nop
    // carries it.
    if (!m_label.empty())
        Emit(Labelled("nop"));
    Epilogue();
    return true;
}

bool Expander::Endp()
{
    if (!m_inProc)
        return Fail("'endp' without a proc");
    // Code that runs into the end of the proc returns 0. These lines are emitted even after an
    // explicit return.
    Emit(Labelled("xor eax, eax"));
    Epilogue();
    m_inProc = false;
    return true;
}

// Pushes the arguments from last to first, so the first one ends up on top of the stack, then
// calls the native. parts[0] is the native's name, hence the loop stops at index 1.
bool Expander::Invoke(const std::string& rest)
{
    if (!m_inCode)
        return Fail("'invoke' belongs in the code section");
    const std::vector<std::string> parts = SplitArguments(rest);
    if (parts.empty() || parts[0].empty())
        return Fail("write: invoke NATIVE, ARGUMENTS");
    for (size_t i = parts.size(); i-- > 1;)
    {
        const std::string& argument = parts[i];
        if (argument.empty())
            return Fail("an argument of 'invoke' is empty");
        std::string operand;
        if (argument == "self")
        {
            if (!m_inProc)
                return Fail("'self' is used outside a proc");
            // The handle is reached through ebx, which only a proc's opening lines set up; the
            // same holds for variables, checked below.
            operand = Offset("ebx", EngineObjectOffset);
        }
        else
        {
            if (!Substitute(argument, operand))
                return false;
            if (operand != argument && operand.find("[ebx") == 0 && !m_inProc)
                return Fail("the variable '" + argument + "' is used outside a proc");
        }
        // Registers, numbers and labels can be pushed as they stand.
        if (operand.empty() || operand[0] != '[')
        {
            Emit(Labelled("push " + operand));
            continue;
        }
        // A word from memory goes through eax, which keeps its value.
        if (operand.find("esp") != std::string::npos)
            return Fail("an argument of 'invoke' cannot be read relative to esp");
        // Example with eax = 5 and 9 in memory: 5 is pushed, eax becomes 9, and the exchange
        // leaves 9 on the stack and 5 in eax. An argument pushed later can therefore still name
        // eax. The push has already moved esp, which is why operands relative to it are refused
        // above.
        Emit(Labelled("push eax"));
        Emit("    mov eax, " + operand);
        Emit("    xchg eax, [esp]");
    }
    // With no arguments the label is still pending and lands on the call itself.
    Emit(Labelled("call native " + parts[0]));
    return true;
}

// Emits a whole routine that passes the address of each variable to the native for its kind, then
// registers it as command 1. Variables declared further down are included, as the first pass has
// found them all.
bool Expander::Serialize()
{
    if (!m_inCode)
        return Fail("'serialize' belongs in the code section");
    if (m_inProc)
        return Fail("'serialize' cannot stand inside a proc");
    const std::string label = m_label.empty() ? "kas_serialize" : m_label;
    m_label.clear();
    Emit(label + ": push ebx");
    // Above the saved ebx at [esp] and the return address at [esp+4] lies the routine's one
    // argument, the data area.
    Emit("    mov ebx, [esp+8]");
    for (const Variable& variable : m_variables)
    {
        Emit("    lea eax, " + Offset("ebx", variable.offset));
        Emit("    push eax");
        switch (variable.kind)
        {
            case VarKind::Int:
                Emit("    call native ScriptRoot.SerializeInt(int)");
                break;
            case VarKind::Ref:
                Emit("    call native ScriptCommandTarget.SerializeRef(ScriptCommandTarget)");
                break;
            case VarKind::Player:
                Emit("    call native ScriptPlayer.SerializePlayerRef(ScriptPlayer)");
                break;
        }
    }
    // No instruction here removes the pushed addresses, so this pop finds the saved ebx only if
    // each native has dropped its own argument.
    Emit("    pop ebx");
    Emit("    ret 4");
    Emit("command 1 " + label);
    return true;
}

// Returns false at the first error. The second pass emits a line even for blank and comment lines,
// while a var line emits nothing.
bool Expander::Run(const std::vector<std::string>& source)
{
    // First the variables, wherever they stand, so that every line sees them all.
    bool explicitSize = false;
    int32_t firstVar = 0;
    for (size_t i = 0; i < source.size(); ++i)
    {
        m_line = static_cast<int32_t>(i) + 1;
        const std::string text = Trim(StripComment(source[i]));
        std::vector<std::string> words;
        size_t at = 0;
        while (at < text.size())
        {
            while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
                ++at;
            size_t end = at;
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
                ++end;
            if (end > at)
                words.push_back(text.substr(at, end - at));
            at = end;
        }
        if (!words.empty() && words[0] == "datasize")
            explicitSize = true;
        if (!words.empty() && words[0] == "var")
        {
            if (!Var(words))
                return false;
            if (firstVar == 0)
                firstVar = m_line;
        }
    }
    // Written ahead of all other output. Two variables give 8 + 4 * 2 = 16 bytes. The line is
    // attributed to the first var, so an error in it points there; an explicit datasize is left as
    // written.
    if (!m_variables.empty() && !explicitSize)
        Emit("datasize " + std::to_string(FirstVariableOffset + 4 * static_cast<int32_t>(m_variables.size())),
             firstVar);

    for (size_t i = 0; i < source.size(); ++i)
    {
        m_line = static_cast<int32_t>(i) + 1;
        std::string text = Trim(StripComment(source[i]));
        m_label.clear();
        // A label ahead of a macro moves to its first line.
        size_t word = 0;
        while (word < text.size() && IsIdentChar(text[word]))
            ++word;
        if (word > 0 && word < text.size() && text[word] == ':' && IsIdentStart(text[0]))
        {
            m_label = text.substr(0, word);
            text = Trim(std::string_view(text).substr(word + 1));
        }
        size_t keywordEnd = 0;
        while (keywordEnd < text.size() && !std::isspace(static_cast<unsigned char>(text[keywordEnd])))
            ++keywordEnd;
        const std::string keyword = text.substr(0, keywordEnd);
        const std::string rest = Trim(std::string_view(text).substr(keywordEnd));
        bool done = true;
        if (keyword == "var")
        {
            // The first pass looks for "var" as the first word, so a labelled one was not
            // collected. Refusing it here prevents the variable from silently going missing.
            if (!m_label.empty())
                return Fail("a 'var' line cannot carry a label");
        }
        else if (keyword == "proc")
            done = Proc(rest);
        else if (keyword == "return")
            done = Return(rest);
        else if (keyword == "endp")
            done = rest.empty() ? Endp() : Fail("'endp' takes nothing");
        else if (keyword == "invoke")
            done = Invoke(rest);
        else if (keyword == "serialize")
            done = rest.empty() ? Serialize() : Fail("'serialize' takes nothing");
        else
        {
            // Only a line that is exactly "data" or "code" switches the section; a label with such
            // a name does not.
            if (m_label.empty() && (text == "data" || text == "code"))
                m_inCode = text == "code";
            std::string line;
            if (m_inCode)
            {
                // The comment is removed first, so that a word like arg1 in it is neither replaced
                // nor reported as an error. Outside the code section the line is passed on
                // unchanged.
                if (!Substitute(StripComment(source[i]), line))
                    return false;
            }
            else
                line = source[i];
            Emit(line);
            continue;
        }
        if (!done)
            return false;
    }
    if (m_inProc)
    {
        // The error is placed on the last source line, as the end of the text is where the missing
        // 'endp' shows.
        m_line = static_cast<int32_t>(source.size());
        return Fail("the last proc has no 'endp'");
    }
    return true;
}

} // namespace

bool ExpandKasMacros(const std::vector<std::string>& source, CKasExpansion& out, int32_t& errorLine,
                     std::string& error)
{
    // Clears any earlier result. On failure, out keeps the lines expanded so far; errorLine and
    // error are written only in that case.
    out = CKasExpansion();
    Expander expander(out, errorLine, error);
    return expander.Run(source);
}
