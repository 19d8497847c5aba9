#pragma once

#include "core/ArrayTypes.h"
#include "core/CLinkObject.h"
#include "core/CStr.h"

#include <cstdint>

class CStream;

// A call from module code to a native: the code offset of the CALL's 32-bit displacement and the native's index.
struct CNativeCallRelocation
{
    uint32_t offset;
    uint32_t native;

    friend bool operator==(const CNativeCallRelocation&, const CNativeCallRelocation&) = default;
};

// A command of the module: its code offset (0: not implemented), the data-block offset of its option descriptor
// (read only for implemented commands) and 12 bytes the engine never reads but keeps.
struct CCommandEntry
{
    uint32_t code;
    uint32_t options;
    uint8_t reserved[12];

    friend bool operator==(const CCommandEntry&, const CCommandEntry&) = default;
};
static_assert(sizeof(CCommandEntry) == 20);

// The contents of one compiled module file (.kco): code, data block, relocation lists, and the tables of state,
// command and event entries.
class CCompiledScriptBody : public CLinkObject
{
public:
    static constexpr uint32_t kMagic = 0x004F434B; // "KCO" and a zero byte
    static constexpr uint32_t kVersion = 0x00040000;
    // Every instance's data area: word 0 holds the state number, and the engine writes word 1.
    static constexpr int32_t kMinDataSize = 8;
    static constexpr int32_t kMaxDataSize = 1024 * 1024;
    // Largest section (code, data block, any table) in bytes.
    static constexpr int32_t kMaxSectionBytes = 16 * 1024 * 1024;
    // The option descriptor a command entry points at, in the data block: option count K, the instance-data
    // offset of the variable that holds the selected option, a parameter and flags for the interface, then K + 1
    // records of three data-block offsets (value, text key, hint key); record K describes the command itself.
    static constexpr int32_t kOptionHeaderSize = 16;
    static constexpr int32_t kOptionRecordSize = 12;
    static constexpr int32_t kMaxOptions = 1024;

    CCompiledScriptBody() = default;
    CCompiledScriptBody(const CCompiledScriptBody&) = default;
    CCompiledScriptBody& operator=(const CCompiledScriptBody&) = default;

    // Reads a body in the file format from a stream positioned at the magic. Answers 1, or 0 with the body empty
    // and the reason in *problem for a wrong magic or version, a file that ends early, or a count larger than
    // what the file still holds or than a section may be. Bytes after the code are not read.
    int ReadBody(CStream& stream, CStr* problem = nullptr);
    // Writes the body in the file format; 1, or 0 when the stream is in error afterwards.
    int WriteBody(CStream& stream) const;
    // Why the body cannot be run with a native table of nativeCount entries; empty when it can.
    CStr Validate(int32_t nativeCount) const;
    void Clear();

    CByteArray& GetCode() { return m_code; }
    const CByteArray& GetCode() const { return m_code; }
    CByteArray& GetDataBlock() { return m_data; }
    const CByteArray& GetDataBlock() const { return m_data; }
    CPlainArray<CNativeCallRelocation>& GetNativeCalls() { return m_nativeCalls; }
    const CPlainArray<CNativeCallRelocation>& GetNativeCalls() const { return m_nativeCalls; }
    CUIntArray& GetDataRelocations() { return m_dataRelocations; }
    const CUIntArray& GetDataRelocations() const { return m_dataRelocations; }
    CPlainArray<CCommandEntry>& GetCommands() { return m_commands; }
    const CPlainArray<CCommandEntry>& GetCommands() const { return m_commands; }
    CUIntArray& GetEvents() { return m_events; }
    const CUIntArray& GetEvents() const { return m_events; }
    CUIntArray& GetStates() { return m_states; }
    const CUIntArray& GetStates() const { return m_states; }
    int32_t GetDataSize() const { return m_dataSize; }
    void SetDataSize(int32_t size) { m_dataSize = size; }

    // The 32-bit word at a data-block offset; false when it does not lie inside the block.
    bool ReadDataWord(uint32_t offset, uint32_t& value) const;
    // True when a zero-terminated text starts at the data-block offset and ends inside the block.
    bool IsDataText(uint32_t offset) const;

    friend bool operator==(const CCompiledScriptBody& a, const CCompiledScriptBody& b);

private:
    CStr ValidateOptions(int32_t command) const;

    CByteArray m_code;
    CByteArray m_data;
    CPlainArray<CNativeCallRelocation> m_nativeCalls;
    CUIntArray m_dataRelocations;
    CPlainArray<CCommandEntry> m_commands;
    CUIntArray m_events;
    CUIntArray m_states;
    int32_t m_dataSize = 0;
};
