#pragma once

#include "core/CStr.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CX86Emitter.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Builds compiled modules without a compiler: code through the x86 emitter with labels, native calls and data
// addresses recorded as relocations, a data block with texts and option descriptors, and the tables of state,
// command and event entries. Tests, tools and the development data make their modules with it.
class CScriptAssembler
{
public:
    using Label = int32_t;
    // Highest state, command or event number a module may use.
    static constexpr int32_t kMaxEntryNumber = 65535;

    struct Option
    {
        int32_t value = 0;
        std::string key;
        std::string hint;
    };

    CScriptAssembler();

    // Code offset of the next instruction.
    int32_t Here() const { return m_emitter.GetCode().GetSize(); }

    // Appends one instruction; answers its length, 0 when the emitter has no encoding (nothing appended).
    int32_t Emit(int32_t number, std::initializer_list<CX86Operand> operands = {});
    // The same, with operand dataOperand's value (an immediate or a displacement) taken as a data-block offset:
    // it is written with 32 bits and recorded as a data relocation, so that it holds the data's address at run
    // time.
    int32_t EmitData(int32_t number, std::initializer_list<CX86Operand> operands, int32_t dataOperand);

    Label NewLabel();
    // Places the label at the next instruction; false when it is placed already.
    bool Bind(Label label);
    bool IsBound(Label label) const;
    int32_t GetLabelOffset(Label label) const;
    // A relative JMP, Jcc, CALL, LOOPcc or JCXZ to a label: with an 8-bit displacement when shortForm is set or
    // the label is placed already and within reach, else with 32 bits (CALL always has 32). Answers the length,
    // 0 when the instruction has no such form.
    int32_t Branch(int32_t number, Label target, bool shortForm = false);

    // CALL with a zero displacement that the loader binds to native `native`.
    int32_t CallNative(int32_t native);
    // PUSH imm32 and MOV r32, imm32 of a data-block address.
    int32_t PushData(int32_t dataOffset);
    int32_t MovData(int32_t reg, int32_t dataOffset);

    // A label placed here for a function that takes nArgs argument words (the data area is the first); Return
    // ends it.
    Label Function(int32_t nArgs);
    // RET that removes nArgs argument words (stdcall): C3 for none, else C2 and the byte count.
    int32_t RetStdcall(int32_t nArgs);
    // RetStdcall with the current function's argument count.
    int32_t Return();

    // Instance data size of the module (at least 8).
    void SetDataSize(int32_t size) { m_dataSize = size; }
    int32_t GetDataSize() const { return m_dataSize; }
    // Data-block offset of the next data.
    int32_t DataHere() const { return static_cast<int32_t>(m_data.size()); }
    // Each appends to the data block and answers the offset of what it appended.
    int32_t AddData(const void* bytes, int32_t count);
    int32_t AddDword(int32_t value);
    int32_t AddString(const char* text);               // with its zero byte
    int32_t AddWideString(const std::u16string& text); // UTF-16 with a zero unit
    // An option descriptor: the option variable's offset in the instance data, the interface's parameter and
    // flags, then the K options and last the command's own record; their values and keys follow the descriptor.
    int32_t AddOptions(int32_t variable, int32_t parameter, int32_t flags, const std::vector<Option>& records);

    // Table entries; a table grows to hold the number, earlier numbers stay empty (states start at code 0). The
    // interface reads the option descriptor of every implemented command: a command given none gets a shared one
    // without options whose own record has an empty key and hint.
    void SetState(int32_t number, Label entry);
    void SetCommand(int32_t number, Label entry, int32_t descriptor = -1);
    void SetEvent(int32_t number, Label entry);

    // Resolves the labels into a body; false with the reason when a label is not placed or a short branch does
    // not reach.
    bool Build(CCompiledScriptBody& body, CStr* problem = nullptr) const;

private:
    struct BranchFix
    {
        int32_t field; // code offset of the displacement
        int32_t size;  // 1 or 4
        int32_t end;   // code offset after the instruction
        Label target;
    };
    struct Entry
    {
        int32_t number;
        Label label;
        int32_t descriptor;
    };

    CX86Emitter m_emitter;
    std::vector<int32_t> m_labels; // offset, or -1 while not placed
    std::vector<BranchFix> m_branches;
    std::vector<uint32_t> m_dataRelocations;
    std::vector<CNativeCallRelocation> m_nativeCalls;
    std::vector<uint8_t> m_data;
    std::vector<Entry> m_states;
    std::vector<Entry> m_commands;
    std::vector<Entry> m_events;
    int32_t m_functionArgs = 0;
    int32_t m_emptyOptions = -1; // the shared descriptor without options, once made
    int32_t m_dataSize = CCompiledScriptBody::kMinDataSize;
};
