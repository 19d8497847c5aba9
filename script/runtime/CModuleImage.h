#pragma once

#include "core/CStr.h"

#include <cstdint>

class CCompiledScriptBody;
class CGuestMemory;

// The guest regions of one module body: its code (read and execute) and its data block (read and write), each in
// a new region of the guest address space. Mapping binds and relocates the body on the way, so that it becomes
// the live body: every native call's displacement reaches the native's trap, every data relocation holds the data
// block's guest address, and the state, command and event tables hold guest code addresses. The regions are
// unmapped when the image is destroyed or unmapped.
class CModuleImage
{
public:
    CModuleImage() = default;
    ~CModuleImage();
    CModuleImage(CModuleImage&& other) noexcept;
    CModuleImage& operator=(CModuleImage&& other) noexcept;
    CModuleImage(const CModuleImage&) = delete;
    CModuleImage& operator=(const CModuleImage&) = delete;

    // Checks the body against a native table of nativeCount entries, maps it and makes it the live body. False,
    // with the reason in *problem, when the body is refused or the address space has no room: then nothing is
    // mapped and the body is unchanged.
    bool Map(CGuestMemory& memory, CCompiledScriptBody& body, int32_t nativeCount, CStr* problem = nullptr);
    void Unmap();

    bool IsMapped() const { return m_memory != nullptr; }
    uint32_t GetCodeBase() const { return m_code; }
    uint32_t GetDataBase() const { return m_data; }

private:
    CGuestMemory* m_memory = nullptr;
    uint32_t m_code = 0;
    uint32_t m_data = 0;
};
