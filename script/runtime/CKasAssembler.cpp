/*
 * Translates assembly text into a compiled script body. Macros are expanded first, then the
 * resulting lines are read twice: the data pass lays out the data block and records the offset of
 * each data label, and the code pass emits instructions and entry points, so code may name data
 * that stands below it. Code labels are created at first mention and bound when their line is
 * reached, which allows forward jumps; Run checks at the end that all were placed before it builds
 * the body. Errors travel back as false, with the message kept in the parser.
 */
#include "script/runtime/CKasAssembler.h"

#include "script/runtime/CKasLexer.h"
#include "script/runtime/CKasMacros.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptAssembler.h"
#include "script/runtime/X86Mnemonics.h"

#include <cctype>
#include <cstring>
#include <map>
#include <vector>

namespace
{

using Op = CX86Operand;

// The kGroup values are compared with an instruction number shifted right by 8, the others with
// the whole number. kCall, 0x1300, therefore lies in group 0x13, one of those IsBranch accepts.
constexpr int32_t kGroupShift = 0x1A;
constexpr int32_t kGroupDoubleShift = 0x1D;
constexpr int32_t kGroupExtend = 0x17;
constexpr int32_t kGroupMovd = 0x25;
constexpr int32_t kEnter = 0xB00;
constexpr int32_t kIn = 0xE00;
constexpr int32_t kOut = 0xF00;
constexpr int32_t kInt = 0x1000;
constexpr int32_t kCall = 0x1300;

using Token = CKasToken;

struct RegisterName
{
    const char* name;
    int32_t code;
};
constexpr RegisterName kRegisters[] = {
    {"al", x86::AL},   {"cl", x86::CL},   {"dl", x86::DL},   {"bl", x86::BL},   {"ah", x86::AH},   {"ch", x86::CH},
    {"dh", x86::DH},   {"bh", x86::BH},   {"ax", x86::AX},   {"cx", x86::CX},   {"dx", x86::DX},   {"bx", x86::BX},
    {"sp", x86::SP},   {"bp", x86::BP},   {"si", x86::SI},   {"di", x86::DI},   {"eax", x86::EAX}, {"ecx", x86::ECX},
    {"edx", x86::EDX}, {"ebx", x86::EBX}, {"esp", x86::ESP}, {"ebp", x86::EBP}, {"esi", x86::ESI}, {"edi", x86::EDI},
    {"mm0", x86::MM0}, {"mm1", x86::MM1}, {"mm2", x86::MM2}, {"mm3", x86::MM3}, {"mm4", x86::MM4}, {"mm5", x86::MM5},
    {"mm6", x86::MM6}, {"mm7", x86::MM7}};

// Answers 0 for a name that is no register, which callers use as the test. In a register's code,
// the bits above the low four are its size in bytes; Operand and Memory rely on that.
int32_t FindRegister(const std::string& name)
{
    for (const RegisterName& each : kRegisters)
    {
        if (name == each.name)
        {
            return each.code;
        }
    }
    return 0;
}

// The size in bytes, or 0 when the word is not a size. Pass also uses it to keep size words from
// becoming labels.
int32_t SizeKeyword(const std::string& name)
{
    if (name == "byte")
    {
        return 1;
    }
    if (name == "word")
    {
        return 2;
    }
    if (name == "dword")
    {
        return 4;
    }
    if (name == "qword")
    {
        return 8;
    }
    return 0;
}

bool IsBranch(int32_t number)
{
    const int32_t group = number >> 8;
    return group == 0x11 || group == 0x12 || group == 0x13 || group == 0x14 || group == 0x15;
}

// One operand as read from the source. When label is set, op keeps its defaults, so CodeLine has
// to deal with labels before it looks at op.
struct ParsedOperand
{
    Op op;
    bool data = false; // the value is a data-block offset to relocate
    std::string label; // a code label (branch targets)
    bool shortForm = false;
};

// Holds the state of one assembly: labels, assembler and first error are never reset, so a parser
// serves a single Run.
class Parser
{
public:
    explicit Parser(const char* name) : m_name(name != nullptr ? name : "") {}

    bool Run(const std::string& text, CCompiledScriptBody& body, std::string& error);

private:
    enum class Section
    {
        None,
        Data,
        Code
    };
    // An options block being gathered. Its records arrive on separate lines and go to the
    // assembler together in CloseOptions, so no other data can land between them.
    struct PendingOptions
    {
        bool open = false;
        int32_t variable = 0;
        int32_t parameter = 0;
        int32_t flags = 0;
        std::vector<CScriptAssembler::Option> records;
    };

    bool Fail(const std::string& message)
    {
        if (m_error.empty())
        {
            m_error = m_name + ":" + std::to_string(m_line) + ": " + message;
        }
        return false;
    }

    bool Tokenize(const std::string& line, std::vector<Token>& tokens);
    bool Pass(const std::vector<std::string>& lines, bool dataPass);
    bool DataLine(std::vector<Token> tokens);
    bool CloseOptions();
    bool CodeLine(const std::vector<Token>& tokens, size_t first);
    bool CallNative(const std::vector<Token>& tokens, size_t at);
    bool EntryLine(const std::vector<Token>& tokens);
    bool Number(const std::vector<Token>& tokens, size_t& at, int32_t& value);
    bool Operand(const std::vector<Token>& tokens, size_t& at, ParsedOperand& out);
    bool Memory(const std::vector<Token>& tokens, size_t& at, ParsedOperand& out);
    CScriptAssembler::Label CodeLabel(const std::string& name);

    std::string m_name;
    int32_t m_line = 0;
    std::string m_error;
    CScriptAssembler m_assembler;
    Section m_section = Section::None;
    PendingOptions m_options;
    // Offsets into the data block, complete once the data pass is over.
    std::map<std::string, int32_t> m_dataLabels;
    std::map<std::string, CScriptAssembler::Label> m_codeLabels;
    std::map<std::string, int32_t> m_codeLabelUse; // first line that names a code label
    std::vector<int32_t> m_origins;                // the source line of each line after the macros
    int32_t m_sourceLines = 0;
};

bool Parser::Tokenize(const std::string& line, std::vector<Token>& tokens)
{
    std::string error;
    return CKasLexer::Tokenize(line, tokens, error) || Fail(error);
}

// False past the end of the line, so callers can probe positions ahead without checking the token
// count first.
bool IsPunct(const std::vector<Token>& tokens, size_t at, char c)
{
    return at < tokens.size() && tokens[at].kind == Token::Punct && tokens[at].punct == c;
}

bool IsIdent(const std::vector<Token>& tokens, size_t at, const char* text = nullptr)
{
    return at < tokens.size() && tokens[at].kind == Token::Ident && (text == nullptr || tokens[at].text == text);
}

// A number with an optional sign, as a 32-bit value (0x80000000 to 0xFFFFFFFF wrap to negative values).
bool Parser::Number(const std::vector<Token>& tokens, size_t& at, int32_t& value)
{
    bool negative = false;
    if (IsPunct(tokens, at, '-') || IsPunct(tokens, at, '+'))
    {
        negative = tokens[at].punct == '-';
        ++at;
    }
    if (at >= tokens.size() || tokens[at].kind != Token::Number)
    {
        return Fail("a number is expected");
    }
    const int64_t magnitude = tokens[at++].value;
    // A negative number may have the magnitude 0x80000000 but no more: -2147483648 passes and
    // -2147483649 fails.
    if (negative && magnitude > 0x80000000LL)
    {
        return Fail("the number does not fit 32 bits");
    }
    value = static_cast<int32_t>(static_cast<uint32_t>(negative ? -magnitude : magnitude));
    return true;
}

// Adds up the parts between the brackets in whatever order they come: a scaled register becomes
// the index, plain registers wait in registers[], and numbers and the data label go into the
// displacement. "[ebx+esi*4+8]" ends with base EBX, index ESI, scale 4 and displacement 8. The
// caller has already seen the opening bracket.
bool Parser::Memory(const std::vector<Token>& tokens, size_t& at, ParsedOperand& out)
{
    ++at; // '['
    int32_t registers[2] = {0, 0};
    int32_t registerCount = 0;
    int32_t index = 0;
    int32_t scale = 1;
    // Kept in 64 bits so that the range check after the loop sees the real sum, not one that has
    // already wrapped.
    int64_t displacement = 0;
    bool first = true;
    while (!IsPunct(tokens, at, ']'))
    {
        if (at >= tokens.size())
        {
            return Fail("the memory operand has no closing bracket");
        }
        int sign = 1;
        if (IsPunct(tokens, at, '+') || IsPunct(tokens, at, '-'))
        {
            sign = tokens[at].punct == '-' ? -1 : 1;
            ++at;
        }
        else if (!first)
        {
            return Fail("'+' or '-' is expected between the parts of a memory operand");
        }
        // Only the first part may go without a sign; from here on a missing one is an error.
        first = false;
        if (IsPunct(tokens, at, '@'))
        {
            // out.data doubles as the mark that a label was already added. A label cannot be
            // subtracted either, because the relocated address can only be added.
            if (sign < 0 || out.data || !IsIdent(tokens, at + 1))
            {
                return Fail("a memory operand can add one data label");
            }
            const auto found = m_dataLabels.find(tokens[at + 1].text);
            if (found == m_dataLabels.end())
            {
                return Fail("'" + tokens[at + 1].text + "' is not a data label");
            }
            displacement += found->second;
            out.data = true;
            at += 2;
            continue;
        }
        // A word that is no register yields 0 and falls through to the number test below, which
        // reports it.
        const int32_t reg = IsIdent(tokens, at) ? FindRegister(tokens[at].text) : 0;
        if (reg != 0)
        {
            ++at;
            // Only codes whose size part is 4 can form an address, so "[ax]" is refused here.
            if (sign < 0 || (reg >> 4) != 4)
            {
                return Fail("memory operands add 32-bit registers");
            }
            if (IsPunct(tokens, at, '*'))
            {
                ++at;
                if (index != 0 || at >= tokens.size() || tokens[at].kind != Token::Number)
                {
                    return Fail("one index register with a scale is allowed");
                }
                index = reg;
                scale = static_cast<int32_t>(tokens[at++].value);
            }
            else if (registerCount < 2)
            {
                registers[registerCount++] = reg;
            }
            else
            {
                return Fail("too many registers in the memory operand");
            }
            continue;
        }
        if (at >= tokens.size() || tokens[at].kind != Token::Number)
        {
            return Fail("a register, a number or @label is expected in the memory operand");
        }
        const int64_t value = tokens[at++].value;
        if (IsPunct(tokens, at, '*'))
        {
            // scale*register
            ++at;
            const int32_t scaled = IsIdent(tokens, at) ? FindRegister(tokens[at].text) : 0;
            if (scaled == 0 || (scaled >> 4) != 4 || index != 0 || sign < 0)
            {
                return Fail("one index register with a scale is allowed");
            }
            ++at;
            index = scaled;
            scale = static_cast<int32_t>(value);
            continue;
        }
        displacement += sign * value;
    }
    ++at; // ']'
    if (index == 0 && registerCount == 2)
    {
        // Two plain registers: the second is the index, unless it is ESP, which can only be the base.
        index = registers[1] == x86::ESP ? registers[0] : registers[1];
        // This overwrites registers[0], so the index has to be taken from it first. "[eax+esp]"
        // becomes base ESP with index EAX, while "[eax+ebx]" keeps its order.
        registers[0] = registers[1] == x86::ESP ? registers[1] : registers[0];
    }
    else if (registerCount == 2)
    {
        // Reached when two plain registers stand beside a scaled one, which makes three; an
        // address has room for a base and an index.
        return Fail("too many registers in the memory operand");
    }
    // Both the signed and the unsigned 32-bit range are accepted, as -4 and 0xFFFFFFFC end up as
    // the same bits.
    if (displacement < INT32_MIN || displacement > UINT32_MAX)
    {
        return Fail("the displacement does not fit 32 bits");
    }
    out.op.kind = out.data ? Op::KindMemory32 : Op::KindMemory;
    out.op.reg = registers[0];
    out.op.index = index;
    out.op.scale = scale;
    out.op.value = static_cast<int32_t>(static_cast<uint32_t>(displacement));
    return true;
}

// Reads one operand and leaves the position just behind it, where CodeLine expects a comma or the
// end of the line. Optional size and distance words come first; the next token then decides
// between memory, register or label, data address and plain number.
bool Parser::Operand(const std::vector<Token>& tokens, size_t& at, ParsedOperand& out)
{
    int32_t size = 0;
    if (IsIdent(tokens, at) && SizeKeyword(tokens[at].text) != 0)
    {
        size = SizeKeyword(tokens[at].text);
        ++at;
        if (IsIdent(tokens, at, "ptr"))
        {
            ++at;
        }
    }
    if (IsIdent(tokens, at, "short") || IsIdent(tokens, at, "near"))
    {
        out.shortForm = tokens[at].text == "short";
        ++at;
        if (!IsIdent(tokens, at))
        {
            return Fail("a code label is expected after '" + tokens[at - 1].text + "'");
        }
    }
    if (IsPunct(tokens, at, '['))
    {
        if (!Memory(tokens, at, out))
        {
            return false;
        }
        // Stays 0 when the source gave no size. CodeLine fills it in later, once it knows the
        // other operands.
        out.op.size = size;
        return true;
    }
    if (IsIdent(tokens, at))
    {
        const int32_t reg = FindRegister(tokens[at].text);
        if (reg != 0)
        {
            // A size before a register is redundant but has to agree: "word eax" fails because 2
            // is not 4.
            if (size != 0 && size != (reg >> 4))
            {
                return Fail("'" + tokens[at].text + "' is not of the size given");
            }
            out.op = Op::Reg(reg);
        }
        else
        {
            // Whether a label may stand here depends on the instruction, so the word is only noted
            // and CodeLine judges it.
            out.label = tokens[at].text;
        }
        ++at;
        return true;
    }
    if (IsPunct(tokens, at, '@'))
    {
        if (!IsIdent(tokens, at + 1))
        {
            return Fail("a data label is expected after '@'");
        }
        const auto found = m_dataLabels.find(tokens[at + 1].text);
        if (found == m_dataLabels.end())
        {
            return Fail("'" + tokens[at + 1].text + "' is not a data label");
        }
        at += 2;
        // Number reads the sign itself, so "@table+8" with the label at offset 0x20 gives 0x28,
        // and "@table-8" gives 0x18.
        int32_t offset = 0;
        if (IsPunct(tokens, at, '+') || IsPunct(tokens, at, '-'))
        {
            if (!Number(tokens, at, offset))
            {
                return false;
            }
        }
        out.op = Op::Imm32(found->second + offset);
        out.data = true;
        return true;
    }
    int32_t value = 0;
    if (!Number(tokens, at, value))
    {
        return false;
    }
    out.op = Op::Imm(value, size != 0 ? size : 4);
    return true;
}

// "call native 25", or the native by class, name and parameter list, with the occurrence among natives of the same
// signature in brackets: "call native ScriptPlayer.PlayerCommand(int)[2]".
bool Parser::CallNative(const std::vector<Token>& tokens, size_t at)
{
    int32_t native = 0;
    // A minus sign also takes this path, so a negative index is reported as a bad index and not as
    // a badly written name.
    if (at < tokens.size() && (tokens[at].kind == Token::Number || IsPunct(tokens, at, '-')))
    {
        if (!Number(tokens, at, native))
        {
            return false;
        }
        if (at != tokens.size() || native < 0)
        {
            return Fail("'call native' takes the native's index or Class.Name(parameters)");
        }
        m_assembler.CallNative(native);
        return true;
    }
    // Tokens back to text up to a closing bracket: "int[].getat", "int[],int".
    auto textUntil = [&](char end, std::string& text)
    {
        // Joins the tokens without spaces and steps over the closing character, moving the outer
        // position along. When the character never comes the result is false, though the text has
        // been filled.
        for (; at < tokens.size() && !IsPunct(tokens, at, end); ++at)
        {
            text += tokens[at].kind == Token::Punct ? std::string(1, tokens[at].punct) : tokens[at].text;
        }
        return at < tokens.size() && (++at, true);
    };
    std::string qualified;
    std::string parameters;
    if (!textUntil('(', qualified) || !textUntil(')', parameters))
    {
        return Fail("write: call native Class.Name(parameters)");
    }
    // Stays 0 when no brackets follow; "[2]" passes 2 on to the table.
    int32_t occurrence = 0;
    if (IsPunct(tokens, at, '['))
    {
        ++at;
        if (!Number(tokens, at, occurrence) || !IsPunct(tokens, at, ']'))
        {
            return Fail("the occurrence is a number in brackets");
        }
        ++at;
    }
    // The last dot separates class from name. A dot at either end would leave one of the two
    // empty, so both cases are refused.
    const size_t dot = qualified.rfind('.');
    if (at != tokens.size() || dot == std::string::npos || dot == 0 || dot + 1 == qualified.size())
    {
        return Fail("write: call native Class.Name(parameters)");
    }
    const CNativeTable& table = CNativeTable::Instance();
    // An empty table would make every name look unknown, so this case gets its own message. The
    // numeric form has returned above and does not need the table.
    if (table.GetCount() == 0)
    {
        return Fail("natives are named only where the script classes are registered; give the index");
    }
    native = table.Find(qualified.substr(0, dot), qualified.substr(dot + 1), parameters, occurrence);
    if (native < 0)
    {
        return Fail("there is no native " + qualified + "(" + parameters + ")" +
                    (occurrence != 0 ? "[" + std::to_string(occurrence) + "]" : ""));
    }
    m_assembler.CallNative(native);
    return true;
}

// Finds the label or makes an unbound one. The line is noted only at the first mention, which is
// the line Run reports when the label is never placed.
CScriptAssembler::Label Parser::CodeLabel(const std::string& name)
{
    const auto found = m_codeLabels.find(name);
    if (found != m_codeLabels.end())
    {
        return found->second;
    }
    m_codeLabelUse.emplace(name, m_line);
    return m_codeLabels[name] = m_assembler.NewLabel();
}

// Immediates written as unsigned bytes or words (0xF0 for a byte, 0xFFFF for a word) become the signed values
// the emitter's forms test for.
void NormaliseImmediates(int32_t number, std::vector<ParsedOperand>& operands)
{
    // The width comes from the first operand that is not an immediate, so memory operands must
    // have their sizes by now. With AL beside it, 0xF0 is 240 and becomes 240 - 256 = -16; with
    // only immediates the width stays 0 and just the instruction's own rules below apply.
    int32_t width = 0;
    for (const ParsedOperand& operand : operands)
    {
        if (operand.op.kind != Op::KindImmediate && operand.op.kind != Op::KindImmediate32)
        {
            width = operand.op.size;
            break;
        }
    }
    for (size_t i = 0; i < operands.size(); ++i)
    {
        Op& op = operands[i].op;
        // KindImmediate32 is what Operand uses for data addresses; these are offsets to relocate
        // and must keep their value.
        if (op.kind != Op::KindImmediate)
        {
            continue;
        }
        int32_t bytes = width;
        // These instructions have immediates of a fixed width, whatever stands beside them. ENTER
        // has two: a word first and a byte second, hence the test on the position.
        if (number == kInt || number == kIn || number == kOut || (number == kEnter && i == 1))
        {
            bytes = 1;
        }
        else if ((number >> 8) == 0x1B || (number == kEnter && i == 0))
        {
            bytes = 2;
        }
        // Only the upper half of the unsigned range is shifted. Values from 0 to 127 already read
        // the same signed, and one such as 300 goes on unchanged because it is no byte at all.
        if (bytes == 1 && op.value >= 128 && op.value <= 255)
        {
            op.value -= 256;
        }
        else if (bytes == 2 && op.value >= 32768 && op.value <= 65535)
        {
            op.value -= 65536;
        }
    }
}

// Assembles the instruction whose mnemonic is at first. Prefixes, native calls and branches to a
// label leave early on paths of their own; the rest have their operands read, missing memory sizes
// filled in and immediates adjusted, in that order, before they are emitted.
bool Parser::CodeLine(const std::vector<Token>& tokens, size_t first)
{
    if (!IsIdent(tokens, first))
    {
        return Fail("an instruction is expected");
    }
    const std::string& mnemonic = tokens[first].text;
    const int32_t number = x86::FindInstruction(mnemonic.c_str());
    if (number < 0)
    {
        return Fail("unknown instruction '" + mnemonic + "'");
    }
    size_t at = first + 1;
    // A prefix followed by more text is emitted alone, and the rest of the line is handled as an
    // instruction of its own, so several prefixes may stand in a row. A prefix alone on its line
    // takes the ordinary path without operands.
    if (x86::IsPrefix(number) && at < tokens.size())
    {
        m_assembler.Emit(number);
        return CodeLine(tokens, at);
    }
    // Has to come before the operands are read, or "native" would be taken for a code label.
    if (number == kCall && IsIdent(tokens, at, "native"))
    {
        return CallNative(tokens, at + 1);
    }
    std::vector<ParsedOperand> operands;
    while (at < tokens.size())
    {
        if (!operands.empty())
        {
            if (!IsPunct(tokens, at, ','))
            {
                return Fail("',' is expected between operands");
            }
            // After a trailing comma the loop ends with the operands read so far if no token is
            // left.
            ++at;
        }
        ParsedOperand operand;
        if (!Operand(tokens, at, operand))
        {
            return false;
        }
        operands.push_back(operand);
        // Tested after each operand, because the calls at the end have forms for up to three only.
        if (operands.size() > CX86Emitter::kMaxOperands)
        {
            return Fail("an instruction has at most three operands");
        }
    }
    // A label is accepted only as the sole operand; one among several is reported in the loop
    // further down.
    if (operands.size() == 1 && !operands[0].label.empty())
    {
        if (!IsBranch(number))
        {
            return Fail("only jumps, calls and loops take a code label");
        }
        // Without this check the name would become a new code label and be reported much later as
        // never placed.
        if (m_dataLabels.count(operands[0].label) != 0)
        {
            return Fail("'" + operands[0].label + "' is a data label; write @" + operands[0].label +
                        " for its address");
        }
        if (m_assembler.Branch(number, CodeLabel(operands[0].label), operands[0].shortForm) == 0)
        {
            return Fail("no encoding for this branch");
        }
        return true;
    }
    // The position of the operand to relocate, or -1. EmitData takes one position, so a second
    // data address in the same instruction is refused.
    int32_t dataOperand = -1;
    int32_t registerSize = 0;
    for (size_t i = 0; i < operands.size(); ++i)
    {
        if (!operands[i].label.empty())
        {
            return Fail("unknown register or label use '" + operands[i].label + "'");
        }
        if (operands[i].data)
        {
            if (dataOperand >= 0)
            {
                return Fail("one operand may name a data address");
            }
            dataOperand = static_cast<int32_t>(i);
        }
        // The first register sets the size for a memory operand beside it, wherever the two stand.
        if (registerSize == 0 && operands[i].op.kind == Op::KindRegister)
        {
            registerSize = operands[i].op.size;
        }
    }
    // A memory operand without a size takes the size of the register beside it, else a doubleword; shifts and
    // rotates count in CL, and MOVZX, MOVSX and MOVD have a fixed or different size.
    const int32_t group = number >> 8;
    for (ParsedOperand& operand : operands)
    {
        if ((operand.op.kind == Op::KindMemory || operand.op.kind == Op::KindMemory32) && operand.op.size == 0)
        {
            if (group == kGroupExtend)
            {
                return Fail("give the size of the memory operand (byte or word)");
            }
            const bool ownSize = group == kGroupShift || group == kGroupDoubleShift || group == kGroupMovd;
            // "mov [ebx], cl" takes 1 byte from CL, but in "shl [ebx], cl" the register is only
            // the count, so the memory operand gets 4. "inc [ebx]" has no register to go by and
            // gets 4 as well.
            operand.op.size = registerSize != 0 && !ownSize ? registerSize : 4;
        }
    }
    // Must follow the loop above, since it reads the memory sizes just filled in.
    NormaliseImmediates(number, operands);
    std::vector<Op> list;
    for (const ParsedOperand& operand : operands)
    {
        list.push_back(operand.op);
    }
    int32_t length = 0;
    if (dataOperand >= 0)
    {
        // The operands are passed as brace lists, whose length is fixed where they are written, so
        // each count needs its own call. There is no case for 0, as a data operand was found.
        switch (list.size())
        {
            case 1:
                length = m_assembler.EmitData(number, {list[0]}, dataOperand);
                break;
            case 2:
                length = m_assembler.EmitData(number, {list[0], list[1]}, dataOperand);
                break;
            default:
                length = m_assembler.EmitData(number, {list[0], list[1], list[2]}, dataOperand);
                break;
        }
    }
    else
    {
        switch (list.size())
        {
            case 0:
                length = m_assembler.Emit(number);
                break;
            case 1:
                length = m_assembler.Emit(number, {list[0]});
                break;
            case 2:
                length = m_assembler.Emit(number, {list[0], list[1]});
                break;
            default:
                length = m_assembler.Emit(number, {list[0], list[1], list[2]});
                break;
        }
    }
    // A length of 0 is how the assembler reports that it has no form for this combination; nothing
    // else is checked about the operands here.
    if (length == 0)
    {
        return Fail("'" + mnemonic + "' has no encoding for these operands");
    }
    return true;
}

// Handles state, event and command lines, which Pass has already told apart from the rest. It runs
// in the code pass, so data labels are known, while the code label may still be placed further
// down.
bool Parser::EntryLine(const std::vector<Token>& tokens)
{
    const std::string& kind = tokens[0].text;
    size_t at = 1;
    int32_t number = 0;
    if (!Number(tokens, at, number))
    {
        return false;
    }
    if (number < 0 || number > CScriptAssembler::kMaxEntryNumber)
    {
        return Fail(kind + " numbers run from 0 to " + std::to_string(CScriptAssembler::kMaxEntryNumber));
    }
    if (!IsIdent(tokens, at))
    {
        return Fail("a code label is expected after the " + kind + " number");
    }
    const std::string name = tokens[at++].text;
    if (m_dataLabels.count(name) != 0)
    {
        return Fail("'" + name + "' is a data label, not code");
    }
    const CScriptAssembler::Label label = CodeLabel(name);
    // Stays -1 for a command without options. With "options=label" it becomes that label's offset
    // in the data block.
    int32_t descriptor = -1;
    if (kind == "command" && IsIdent(tokens, at, "options"))
    {
        if (!IsPunct(tokens, at + 1, '=') || !IsIdent(tokens, at + 2))
        {
            return Fail("write options=label");
        }
        const auto found = m_dataLabels.find(tokens[at + 2].text);
        if (found == m_dataLabels.end())
        {
            return Fail("'" + tokens[at + 2].text + "' is not a data label");
        }
        descriptor = found->second;
        at += 3;
    }
    // This also refuses options after a state or an event: the position has not moved past them
    // there.
    if (at != tokens.size())
    {
        return Fail("unexpected text after the " + kind + " entry");
    }
    if (kind == "state")
    {
        m_assembler.SetState(number, label);
    }
    else if (kind == "event")
    {
        m_assembler.SetEvent(number, label);
    }
    else
    {
        m_assembler.SetCommand(number, label, descriptor);
    }
    return true;
}

// Hands a finished block to the assembler and does nothing when none is open, so it can be called
// wherever a block may end: at another directive, a label, a section or entry line, and the end of
// the data pass.
bool Parser::CloseOptions()
{
    if (!m_options.open)
    {
        return true;
    }
    m_options.open = false;
    if (m_options.records.empty())
    {
        return Fail("an options block needs at least the command's own 'option' line");
    }
    m_assembler.AddOptions(m_options.variable, m_options.parameter, m_options.flags, m_options.records);
    return true;
}

// Handles one data directive, with its label already removed. An "option" line is looked at first
// because it continues the open block; the other directives end it.
bool Parser::DataLine(std::vector<Token> tokens)
{
    const std::string directive = tokens[0].text;
    if (directive == "option")
    {
        if (!m_options.open)
        {
            return Fail("'option' lines follow an 'options' line");
        }
        CScriptAssembler::Option option;
        size_t at = 1;
        // After the number, the position is at the first comma, so key, second comma and hint must
        // be at 1, 2 and 3 beyond it and the line must end at 4.
        if (!Number(tokens, at, option.value) || !IsPunct(tokens, at, ',') || at + 1 >= tokens.size() ||
            tokens[at + 1].kind != Token::String || !IsPunct(tokens, at + 2, ',') || at + 3 >= tokens.size() ||
            tokens[at + 3].kind != Token::String || at + 4 != tokens.size())
        {
            return Fail("write: option VALUE, \"key\", \"hint\"");
        }
        option.key = tokens[at + 1].text;
        option.hint = tokens[at + 3].text;
        if (option.key.find('\0') != std::string::npos || option.hint.find('\0') != std::string::npos)
        {
            return Fail("keys and hints cannot hold a zero byte");
        }
        m_options.records.push_back(option);
        return true;
    }
    if (!CloseOptions())
    {
        return false;
    }
    if (directive == "options")
    {
        // Starts from fresh defaults, so a setting left out is 0 and nothing carries over from the
        // block before.
        m_options = PendingOptions{};
        m_options.open = true;
        for (size_t at = 1; at < tokens.size();)
        {
            if (!IsIdent(tokens, at) || !IsPunct(tokens, at + 1, '='))
            {
                return Fail("write: options var=N param=N flags=N");
            }
            const std::string key = tokens[at].text;
            at += 2;
            // Settings may come in whatever order; when one is repeated, the later value replaces
            // the earlier.
            int32_t* target = key == "var"     ? &m_options.variable
                              : key == "param" ? &m_options.parameter
                              : key == "flags" ? &m_options.flags
                                               : nullptr;
            if (target == nullptr)
            {
                return Fail("unknown options setting '" + key + "'");
            }
            if (!Number(tokens, at, *target))
            {
                return false;
            }
        }
        return true;
    }
    if (directive == "str" || directive == "wstr")
    {
        if (tokens.size() != 2 || tokens[1].kind != Token::String)
        {
            return Fail("'" + directive + "' takes one quoted text");
        }
        if (directive == "str")
        {
            // The length is passed along, so a zero byte inside the text does not cut it short.
            m_assembler.AddData(tokens[1].text.data(), static_cast<int32_t>(tokens[1].text.size()));
            m_assembler.AddData("", 1);
            return true;
        }
        std::u16string wide;
        if (!CKasLexer::Utf8ToUtf16(tokens[1].text, wide))
        {
            return Fail("the text is not valid UTF-8");
        }
        m_assembler.AddWideString(wide);
        return true;
    }
    if (directive == "dd" || directive == "db")
    {
        size_t at = 1;
        do
        {
            // The first round starts at 1 and expects no comma; later rounds step over one. For
            // "dd 1, 2" the position goes from 1 to 2, over the comma to 3, and to 4, the end.
            // Because the test comes last, a bare "dd" still reaches Number and fails.
            if (at > 1 && !IsPunct(tokens, at++, ','))
            {
                return Fail("',' is expected between values");
            }
            int32_t value = 0;
            if (IsPunct(tokens, at, '@'))
            {
                return Fail("data cannot hold addresses: the loader relocates code only");
            }
            if (!Number(tokens, at, value))
            {
                return false;
            }
            if (directive == "dd")
            {
                m_assembler.AddDword(value);
            }
            else
            {
                // Signed and unsigned spellings are both allowed: -1 and 255 store the same byte,
                // 0xFF.
                if (value < -128 || value > 255)
                {
                    return Fail("a byte holds -128 to 255");
                }
                const auto byte = static_cast<uint8_t>(value);
                m_assembler.AddData(&byte, 1);
            }
        } while (at < tokens.size());
        return true;
    }
    return Fail("unknown data directive '" + directive + "'");
}

// Goes through all lines once. With dataPass set, it fills the data block and its labels and
// passes over code; without it, it passes over data and assembles code and entries. Both passes
// follow the section lines, since these decide what a line means.
bool Parser::Pass(const std::vector<std::string>& lines, bool dataPass)
{
    m_section = Section::None;
    std::vector<Token> tokens;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // Errors should name the line the user wrote, and macro expansion shifts the numbers, so
        // they are looked up by position.
        m_line = i < m_origins.size() ? m_origins[i] : static_cast<int32_t>(i) + 1;
        if (!Tokenize(lines[i], tokens))
        {
            return false;
        }
        if (tokens.empty())
        {
            continue;
        }
        // The index of the first token behind a leading "name:", 0 without one. The checks for
        // section, datasize and entry lines require 0, so a label in front keeps such words from
        // being taken that way.
        size_t first = 0;
        std::string label;
        if (tokens.size() >= 2 && tokens[0].kind == Token::Ident && IsPunct(tokens, 1, ':'))
        {
            label = tokens[0].text;
            first = 2;
            // As an operand, such a name would be read as the register or size and the label could
            // never be reached.
            if (FindRegister(label) != 0 || SizeKeyword(label) != 0)
            {
                return Fail("'" + label + "' cannot name a label");
            }
        }
        const bool single = tokens.size() == first + 1;
        if (first == 0 && single && (IsIdent(tokens, 0, "data") || IsIdent(tokens, 0, "code")))
        {
            if (dataPass && !CloseOptions())
            {
                return false;
            }
            m_section = tokens[0].text == "data" ? Section::Data : Section::Code;
            continue;
        }
        // Needed only once, so the code pass skips it without checking it again.
        if (first == 0 && IsIdent(tokens, 0, "datasize"))
        {
            size_t at = 1;
            int32_t size = 0;
            if (dataPass && (!Number(tokens, at, size) || at != tokens.size() || size < 0))
            {
                return Fail("write: datasize BYTES");
            }
            if (dataPass)
            {
                m_assembler.SetDataSize(size);
            }
            continue;
        }
        // Entry lines may stand outside the sections, hence their place before the section check.
        // In the data pass they only close an open options block; their contents wait for the code
        // pass.
        if (first == 0 && (IsIdent(tokens, 0, "state") || IsIdent(tokens, 0, "command") || IsIdent(tokens, 0, "event")))
        {
            if (dataPass && !CloseOptions())
            {
                return false;
            }
            if (!dataPass && !EntryLine(tokens))
            {
                return false;
            }
            continue;
        }
        if (m_section == Section::None)
        {
            return Fail("'data' or 'code' must come first");
        }
        if (m_section == Section::Data)
        {
            if (!dataPass)
            {
                // Running these lines again would add the same bytes a second time.
                continue;
            }
            if (!label.empty())
            {
                // An options block closes before the label takes its offset.
                if (IsIdent(tokens, first, "option"))
                {
                    return Fail("an 'option' line cannot carry a label");
                }
                if (!CloseOptions())
                {
                    return false;
                }
                // emplace leaves an existing entry alone and reports it, which is how a repeated
                // label shows. A label alone on its line takes the offset of whatever data comes
                // next.
                if (!m_dataLabels.emplace(label, m_assembler.DataHere()).second)
                {
                    return Fail("the label '" + label + "' is defined twice");
                }
            }
            if (first < tokens.size() &&
                !DataLine(std::vector<Token>(tokens.begin() + static_cast<long>(first), tokens.end())))
            {
                return false;
            }
            continue;
        }
        if (dataPass)
        {
            continue;
        }
        if (!label.empty())
        {
            // Data and code share one set of names, so a data label counts as taken too. Bind
            // fails when the label was placed before; mere earlier mentions do not matter.
            if (m_dataLabels.count(label) != 0 || !m_assembler.Bind(CodeLabel(label)))
            {
                return Fail("the label '" + label + "' is defined twice");
            }
        }
        if (first < tokens.size() && !CodeLine(tokens, first))
        {
            return false;
        }
    }
    // Nothing after the loop belongs to a particular line, so an options block left incomplete at
    // the end is reported at the last source line.
    m_line = m_sourceLines;
    return !dataPass || CloseOptions();
}

bool Parser::Run(const std::string& text, CCompiledScriptBody& body, std::string& error)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // With <= the piece behind the last newline counts as a line, even if empty: "a\n" gives two
    // lines, and an empty text gives one. Then start is size + 1 and the loop ends.
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Counted before the macros are expanded, because it is used as a line number in the source.
    m_sourceLines = static_cast<int32_t>(lines.size());
    CKasExpansion expanded;
    int32_t errorLine = 0;
    std::string why;
    if (!ExpandKasMacros(lines, expanded, errorLine, why))
    {
        // Set before Fail, which puts the current line into the message.
        m_line = errorLine;
        Fail(why);
        error = m_error;
        return false;
    }
    lines = std::move(expanded.lines);
    m_origins = std::move(expanded.origins);
    // The code pass depends on a complete label table, so it does not start when the data pass
    // failed.
    bool ok = Pass(lines, true) && Pass(lines, false);
    if (ok)
    {
        for (const auto& [name, label] : m_codeLabels)
        {
            // A label still unbound was named by a branch or an entry but never defined. The map
            // is sorted, so the first one by name is reported, at the line that first mentioned
            // it.
            if (!m_assembler.IsBound(label))
            {
                m_line = m_codeLabelUse[name];
                ok = Fail("the code label '" + name + "' is never placed");
                break;
            }
        }
    }
    CStr problem;
    if (ok && !m_assembler.Build(body, &problem))
    {
        // Building concerns the whole script, so this message has the source name but no line
        // number.
        m_error = m_name + ": " + problem.c_str();
        ok = false;
    }
    error = m_error;
    return ok;
}

} // namespace

// Uses a new parser for each text. body is handed only to the final build, so a text that fails to
// parse leaves it untouched, and problem, which may be null, is written only on failure.
bool CKasAssembler::Assemble(const std::string& text, const char* sourceName, CCompiledScriptBody& body, CStr* problem)
{
    Parser parser(sourceName);
    std::string error;
    if (parser.Run(text, body, error))
    {
        return true;
    }
    if (problem != nullptr)
    {
        *problem = error.c_str();
    }
    return false;
}
