/*
 * Places a module body in guest memory and owns the two regions it occupies. Mapping validates
 * first, then allocates, then patches the host copy of the body, and finally writes the result to
 * the guest, so that each failure exit comes before the first change to the body. A null memory
 * pointer means nothing is mapped. The image keeps a plain pointer to the guest memory, which must
 * therefore outlive it.
 */
#include "script/runtime/CModuleImage.h"

#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CGuestMemory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{

// Copies instead of casting the pointer, because a relocated field may lie at any alignment within
// an instruction.
uint32_t ReadWord(const uint8_t* at)
{
    uint32_t value = 0;
    std::memcpy(&value, at, 4);
    return value;
}

void WriteWord(uint8_t* at, uint32_t value)
{
    std::memcpy(at, &value, 4);
}

} // namespace

CModuleImage::~CModuleImage()
{
    Unmap();
}

// Leaves the source with a null memory pointer, so its destructor frees nothing and the regions
// keep a single owner.
CModuleImage::CModuleImage(CModuleImage&& other) noexcept
    : m_memory(std::exchange(other.m_memory, nullptr)), m_code(std::exchange(other.m_code, 0)),
      m_data(std::exchange(other.m_data, 0))
{
}

CModuleImage& CModuleImage::operator=(CModuleImage&& other) noexcept
{
    // Without this test, assigning an image to itself would unmap its own regions.
    if (this != &other)
    {
        Unmap();
        m_memory = std::exchange(other.m_memory, nullptr);
        m_code = std::exchange(other.m_code, 0);
        m_data = std::exchange(other.m_data, 0);
    }
    return *this;
}

void CModuleImage::Unmap()
{
    if (m_memory == nullptr)
        return;
    m_memory->FreeRegion(m_code);
    m_memory->FreeRegion(m_data);
    m_memory = nullptr;
    m_code = 0;
    m_data = 0;
}

bool CModuleImage::Map(CGuestMemory& memory, CCompiledScriptBody& body, int32_t nativeCount, CStr* problem)
{
    // The previous mapping goes first, so a failed call leaves the image unmapped even if it was
    // mapped before.
    Unmap();
    // Natives past the number of trap addresses could not be bound, so the count given to
    // validation is capped there.
    const int32_t natives = std::clamp<int32_t>(nativeCount, 0, static_cast<int32_t>(guestmap::NativeTrapCount));
    CStr reason = body.Validate(natives);
    if (reason.IsEmpty() && !memory.IsValid())
        reason = "the script address space is not available";
    CByteArray& code = body.GetCode();
    CByteArray& data = body.GetDataBlock();
    const auto codeLength = static_cast<uint32_t>(code.GetSize());
    const auto dataLength = static_cast<uint32_t>(data.GetSize());
    uint32_t codeBase = 0;
    uint32_t dataBase = 0;
    if (reason.IsEmpty())
    {
        // Empty sections still get a page, so that every module has addresses of its own.
        codeBase = memory.AllocateRegion(std::max(codeLength, 1u), CGuestMemory::ReadWrite);
        dataBase = codeBase != 0 ? memory.AllocateRegion(std::max(dataLength, 1u), CGuestMemory::ReadWrite) : 0;
        if (dataBase == 0)
        {
            // The code region was obtained but the data region was not; it is given back here
            // because the image does not own it yet.
            if (codeBase != 0)
                memory.FreeRegion(codeBase);
            reason = "the script address space has no room for the module";
        }
    }
    if (!reason.IsEmpty())
    {
        if (problem != nullptr)
            *problem = reason;
        return false;
    }

    // Binding: the CALL's displacement field at o reaches the trap of native k.
    uint8_t* bytes = code.GetData();
    // A CALL counts from the end of its four-byte field. With the code at 0x10000, the field at
    // 0x11 and a trap at 0x20000, the stored value is 0x20000 - 0x10011 - 4 = 0xFFEB. Unsigned
    // wraparound gives the right value for traps below the code.
    for (const CNativeCallRelocation& call : body.GetNativeCalls())
        WriteWord(bytes + call.offset, guestmap::NativeTrapAddress(call.native) - (codeBase + call.offset) - 4);
    // Relocation: data addresses, then the entry tables (states at any offset, commands and events unless 0).
    for (uint32_t offset : body.GetDataRelocations())
        WriteWord(bytes + offset, ReadWord(bytes + offset) + dataBase);
    for (CCommandEntry& command : body.GetCommands())
    {
        if (command.code != 0)
            command.code += codeBase;
    }
    for (uint32_t& event : body.GetEvents())
    {
        if (event != 0)
            event += codeBase;
    }
    for (uint32_t& state : body.GetStates())
        state += codeBase;

    memory.WriteInitial(codeBase, bytes, codeLength);
    // Execution rights come after the bytes are written, and writing is withdrawn from the code at
    // the same time.
    memory.SetRights(codeBase, std::max(codeLength, 1u), CGuestMemory::ReadExecute);
    memory.WriteInitial(dataBase, data.GetData(), dataLength);
    m_memory = &memory;
    m_code = codeBase;
    m_data = dataBase;
    return true;
}
