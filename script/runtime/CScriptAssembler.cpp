/*
 * Collects code, data and table entries piece by piece, then lets Build turn them into one
 * compiled body. Instructions go straight into the emitter, while branches, native calls and data
 * addresses also leave a record of the code offset of their 32-bit or 8-bit field. Labels are
 * plain indexes into a list of offsets, so a branch or table entry may name a label that is bound
 * later. Build settles branches and entries itself and passes data and native call relocations on
 * to the body.
 */
#include "script/runtime/CScriptAssembler.h"

#include "core/Format.h"

#include <cstring>

namespace
{

// Instruction numbers in the form the emitter's Encode expects. The one for CALL is also compared
// in Branch, because a call is never given an 8-bit displacement.
constexpr int32_t kCallInstruction = 0x1300;
constexpr int32_t kMov = 0x1600;
constexpr int32_t kPush = 0x1900;
constexpr int32_t kRet = 0x1B00;

// Writes the low byte first, as x86 reads it; the four bytes must already exist.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

} // namespace

CScriptAssembler::CScriptAssembler() = default;

int32_t CScriptAssembler::Emit(int32_t number, std::initializer_list<CX86Operand> operands)
{
    return m_emitter.Encode(number, static_cast<int32_t>(operands.size()), operands.begin());
}

int32_t CScriptAssembler::EmitData(int32_t number, std::initializer_list<CX86Operand> operands, int32_t dataOperand)
{
    const auto count = static_cast<int32_t>(operands.size());
    if (dataOperand < 0 || dataOperand >= count)
    {
        return 0;
    }
    // A local copy is needed because the operands of an initializer list are const, while the kind
    // and value of one are changed below.
    CX86Operand list[CX86Emitter::kMaxOperands];
    std::copy(operands.begin(), operands.end(), list);
    CX86Operand& data = list[dataOperand];
    // The address takes a 32-bit field, whatever its value.
    if (data.kind == CX86Operand::KindImmediate)
    {
        data.kind = CX86Operand::KindImmediate32;
    }
    else if (data.kind == CX86Operand::KindMemory)
    {
        data.kind = CX86Operand::KindMemory32;
    }
    // Find the field: encode the instruction with the value and with its complement; the first byte that
    // differs starts it.
    CX86Emitter probe;
    // Both encodings go into the same probe, so the second starts at offset length. Complementing
    // flips all four bytes of the field, so even its first byte differs: 0x10 gives 10 00 00 00
    // against EF FF FF FF. For a PUSH of a 32-bit immediate, one opcode byte matches and the field
    // is found at 1.
    const int32_t length = probe.Encode(number, count, list);
    data.value = ~data.value;
    const int32_t complementLength = probe.Encode(number, count, list);
    // Restores the real offset, which is what the final encoding has to contain.
    data.value = ~data.value;
    if (length == 0 || complementLength != length)
    {
        return 0;
    }
    const uint8_t* bytes = probe.GetCode().GetData();
    int32_t field = 0;
    while (field < length && bytes[field] == bytes[length + field])
    {
        ++field;
    }
    // Also catches two identical encodings, where field has run up to length. Nothing has been
    // appended to the real code at this point.
    if (field + 4 > length)
    {
        return 0;
    }
    const int32_t start = Here();
    m_emitter.Encode(number, count, list);
    // The probe's field position is relative to the instruction, so the start of the instruction
    // is added to get a code offset.
    m_dataRelocations.push_back(static_cast<uint32_t>(start + field));
    return length;
}

CScriptAssembler::Label CScriptAssembler::NewLabel()
{
    // The value -1 marks a label as unplaced; Bind, IsBound and Build all rely on real offsets
    // being 0 or more.
    m_labels.push_back(-1);
    return static_cast<Label>(m_labels.size() - 1);
}

bool CScriptAssembler::Bind(Label label)
{
    if (label < 0 || label >= static_cast<Label>(m_labels.size()) || m_labels[static_cast<size_t>(label)] >= 0)
    {
        return false;
    }
    m_labels[static_cast<size_t>(label)] = Here();
    return true;
}

bool CScriptAssembler::IsBound(Label label) const
{
    return GetLabelOffset(label) >= 0;
}

int32_t CScriptAssembler::GetLabelOffset(Label label) const
{
    if (label < 0 || label >= static_cast<Label>(m_labels.size()))
    {
        return -1;
    }
    return m_labels[static_cast<size_t>(label)];
}

int32_t CScriptAssembler::Branch(int32_t number, Label target, bool shortForm)
{
    if (target < 0 || target >= static_cast<Label>(m_labels.size()))
    {
        return 0;
    }
    bool useShort = shortForm;
    // Only a label already placed can be measured. A forward branch therefore gets 32 bits unless
    // the caller asks for the short form, and Build then checks its reach.
    if (!useShort && number != kCallInstruction && IsBound(target))
    {
        // Measure the short form, then see whether the label is within its reach.
        CX86Emitter probe;
        const int32_t shortLength = probe.Encode(number, CX86Operand::Imm(0));
        // Displacements count from the end of the instruction. With the label at 0x10, the branch
        // at 0x20 and a short length of 2, the distance is 0x10 - 0x22 = -18, which fits in a
        // byte.
        const int32_t distance = GetLabelOffset(target) - (Here() + shortLength);
        useShort = shortLength > 0 && distance >= -128 && distance <= 127;
    }
    int32_t length = useShort ? 0 : Emit(number, {CX86Operand::Imm32(0)});
    // Reached for a chosen short form as well as for an instruction that has no 32-bit one. The
    // zero operand only holds the place until Build writes the displacement.
    if (length == 0)
    {
        // LOOPcc and JCXZ have only the short form.
        useShort = true;
        length = Emit(number, {CX86Operand::Imm(0)});
    }
    if (length == 0)
    {
        return 0;
    }
    // The relative target ends every branch form.
    const int32_t size = useShort && number != kCallInstruction ? 1 : 4;
    // Here() has already moved past the instruction, so it is the end the displacement counts
    // from, and the field lies size bytes before it.
    m_branches.push_back({Here() - size, size, Here(), target});
    return length;
}

int32_t CScriptAssembler::CallNative(int32_t native)
{
    const int32_t length = Emit(kCallInstruction, {CX86Operand::Imm32(0)});
    // The displacement is the last four bytes of the CALL. Its record pairs that offset with the
    // native's index, which is not checked here.
    m_nativeCalls.push_back({static_cast<uint32_t>(Here() - 4), static_cast<uint32_t>(native)});
    return length;
}

int32_t CScriptAssembler::PushData(int32_t dataOffset)
{
    return EmitData(kPush, {CX86Operand::Imm32(dataOffset)}, 0);
}

int32_t CScriptAssembler::MovData(int32_t reg, int32_t dataOffset)
{
    return EmitData(kMov, {CX86Operand::Reg(reg), CX86Operand::Imm32(dataOffset)}, 1);
}

CScriptAssembler::Label CScriptAssembler::Function(int32_t nArgs)
{
    const Label label = NewLabel();
    Bind(label);
    // Only one argument count is remembered, so a function must be finished with its Return calls
    // before the next one is begun.
    m_functionArgs = nArgs;
    return label;
}

int32_t CScriptAssembler::RetStdcall(int32_t nArgs)
{
    // RET takes bytes, not words: three arguments give an operand of 12.
    return Emit(kRet, {CX86Operand::Imm(nArgs * 4)});
}

int32_t CScriptAssembler::Return()
{
    return RetStdcall(m_functionArgs);
}

int32_t CScriptAssembler::AddData(const void* bytes, int32_t count)
{
    // The offset is taken before appending. A count of zero or less adds nothing and answers where
    // the next data will go.
    const int32_t offset = DataHere();
    if (count > 0)
    {
        const auto* first = static_cast<const uint8_t*>(bytes);
        m_data.insert(m_data.end(), first, first + count);
    }
    return offset;
}

int32_t CScriptAssembler::AddDword(int32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return AddData(bytes, 4);
}

int32_t CScriptAssembler::AddString(const char* text)
{
    // The length comes from strlen, so text must not be null, and anything after an embedded zero
    // is left out.
    return AddData(text, static_cast<int32_t>(std::strlen(text)) + 1);
}

int32_t CScriptAssembler::AddWideString(const std::u16string& text)
{
    const int32_t offset = DataHere();
    for (char16_t unit : text)
    {
        // Each unit is stored low byte first, so 0x0416 becomes 16 04.
        m_data.push_back(static_cast<uint8_t>(unit));
        m_data.push_back(static_cast<uint8_t>(unit >> 8));
    }
    m_data.push_back(0);
    m_data.push_back(0);
    return offset;
}

int32_t CScriptAssembler::AddOptions(int32_t variable, int32_t parameter, int32_t flags,
                                     const std::vector<Option>& records)
{
    const int32_t descriptor = DataHere();
    // The last record is the command's own and is not counted as an option: three records give a
    // count of 2, and a table of three.
    const int32_t count = records.empty() ? 0 : static_cast<int32_t>(records.size()) - 1;
    AddDword(count);
    AddDword(variable);
    AddDword(parameter);
    AddDword(flags);
    const size_t table = m_data.size();
    // The whole table is reserved before any value or text is added, so the records stay
    // contiguous and what they point at follows them.
    m_data.resize(table + static_cast<size_t>(count + 1) * CCompiledScriptBody::kOptionRecordSize);
    // A command without records still gets its own record, pointing at an empty key.
    const std::vector<Option> own(1);
    const std::vector<Option>& list = records.empty() ? own : records;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const size_t record = table + i * CCompiledScriptBody::kOptionRecordSize;
        // Each record holds three data-block offsets, to its value, key and hint, and no
        // relocation is recorded for them. Records are addressed by offset rather than by pointer
        // because each append may reallocate m_data.
        PutWord(m_data, record, static_cast<uint32_t>(AddDword(list[i].value)));
        PutWord(m_data, record + 4, static_cast<uint32_t>(AddString(list[i].key.c_str())));
        PutWord(m_data, record + 8, static_cast<uint32_t>(AddString(list[i].hint.c_str())));
    }
    return descriptor;
}

void CScriptAssembler::SetState(int32_t number, Label entry)
{
    // The last field is the option descriptor, which has a use only for commands; the label is
    // resolved in Build and may still be unplaced here.
    m_states.push_back({number, entry, 0});
}

void CScriptAssembler::SetCommand(int32_t number, Label entry, int32_t descriptor)
{
    if (descriptor < 0)
    {
        // Made on first need and then shared by later commands without a descriptor. Making it
        // appends to the data block, so DataHere may move during this call.
        if (m_emptyOptions < 0)
        {
            m_emptyOptions = AddOptions(0, 0, 0, {Option{}});
        }
        descriptor = m_emptyOptions;
    }
    m_commands.push_back({number, entry, descriptor});
}

void CScriptAssembler::SetEvent(int32_t number, Label entry)
{
    m_events.push_back({number, entry, 0});
}

// Changes nothing in the assembler, so more can be added and the module built again. A branch
// failure returns before the body is touched; a failure in the tables comes after it has been
// cleared and partly filled, so a body is usable only when the answer is true.
bool CScriptAssembler::Build(CCompiledScriptBody& body, CStr* problem) const
{
    auto fail = [problem](CStr reason)
    {
        if (problem != nullptr)
        {
            *problem = std::move(reason);
        }
        return false;
    };
    const CByteArray& emitted = m_emitter.GetCode();
    // Displacements are patched in this copy, leaving the emitter's bytes as they were.
    std::vector<uint8_t> code(emitted.begin(), emitted.end());
    for (const BranchFix& branch : m_branches)
    {
        const int32_t target = GetLabelOffset(branch.target);
        if (target < 0)
        {
            return fail(StrFormat("a branch at code offset 0x%X goes to a label that is never placed", branch.end));
        }
        // A label at 0 and a branch ending at 5 give -5, written as FB FF FF FF in the 32-bit form
        // or FB in the short one.
        const int32_t distance = target - branch.end;
        if (branch.size == 1)
        {
            if (distance < -128 || distance > 127)
            {
                return fail(StrFormat("the short branch at code offset 0x%X does not reach its label (%d bytes)",
                                      branch.end, distance));
            }
            code[static_cast<size_t>(branch.field)] = static_cast<uint8_t>(distance);
        }
        else
        {
            PutWord(code, static_cast<size_t>(branch.field), static_cast<uint32_t>(distance));
        }
    }
    body.Clear();
    body.SetDataSize(m_dataSize);
    body.GetCode().SetSize(static_cast<int32_t>(code.size()));
    std::copy(code.begin(), code.end(), body.GetCode().begin());
    body.GetDataBlock().SetSize(DataHere());
    std::copy(m_data.begin(), m_data.end(), body.GetDataBlock().begin());
    for (uint32_t offset : m_dataRelocations)
    {
        body.GetDataRelocations().Add(offset);
    }
    for (const CNativeCallRelocation& call : m_nativeCalls)
    {
        body.GetNativeCalls().Add(call);
    }
    // Fills one table; an entry named twice keeps the last. Commands and events at code offset 0 would read as
    // "not implemented".
    auto resolve = [&](const std::vector<Entry>& entries, const char* kind, bool zeroMeansNone, auto&& store)
    {
        for (const Entry& entry : entries)
        {
            // An index that names no label also gives -1 here, so it is reported like a label that
            // was never bound.
            const int32_t at = GetLabelOffset(entry.label);
            if (entry.number < 0 || entry.number > kMaxEntryNumber)
            {
                return fail(StrFormat("%s %d is outside 0 to %d", kind, entry.number, kMaxEntryNumber));
            }
            if (at < 0)
            {
                return fail(StrFormat("%s %d has no placed label", kind, entry.number));
            }
            if (zeroMeansNone && at == 0)
            {
                return fail(
                    StrFormat("%s %d starts at code offset 0, which marks a missing entry", kind, entry.number));
            }
            store(entry, static_cast<uint32_t>(at));
        }
        return true;
    };
    auto grow = [](auto& table, int32_t number)
    {
        // Tables only grow, since entries may come in any order: number 7 makes a table of 8, and
        // a later number 3 leaves its size alone.
        if (number >= table.GetSize())
        {
            table.SetSize(number + 1);
        }
    };
    // The chain stops at the first table that fails, so the problem text names the first bad entry
    // in the order states, events, commands. Only states may start at code offset 0.
    return resolve(m_states, "state", false,
                   [&](const Entry& entry, uint32_t at)
                   {
                       grow(body.GetStates(), entry.number);
                       body.GetStates()[entry.number] = at;
                   }) &&
           resolve(m_events, "event", true,
                   [&](const Entry& entry, uint32_t at)
                   {
                       grow(body.GetEvents(), entry.number);
                       body.GetEvents()[entry.number] = at;
                   }) &&
           resolve(m_commands, "command", true,
                   [&](const Entry& entry, uint32_t at)
                   {
                       grow(body.GetCommands(), entry.number);
                       body.GetCommands()[entry.number].code = at;
                       body.GetCommands()[entry.number].options = static_cast<uint32_t>(entry.descriptor);
                   });
}
