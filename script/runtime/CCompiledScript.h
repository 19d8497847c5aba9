#pragma once

#include "core/CGuid.h"
#include "core/CLinkObject.h"
#include "core/CStr.h"
#include "script/runtime/CCompiledScriptBody.h"

#include <cstdint>

// A loaded compiled script module. One module is loaded per script file and shared: look-ups hand it out with one
// more reference, Release drops one, and the last release unloads it.
class CCompiledScript : public CLinkObject
{
public:
    static constexpr uint32_t ClassId = 0x20002;
    static constexpr int32_t CacheBuckets = 101;

    CCompiledScript() = default;
    ~CCompiledScript() override;
    CCompiledScript(const CCompiledScript&) = delete;
    CCompiledScript& operator=(const CCompiledScript&) = delete;

    uint32_t GetClassId() const override;

    // 1 when the file of the file system starts with "KCO", a zero byte and the version 0x00040000.
    static int32_t IsScriptFile(const char* fileName);
    // The module of a file with one more reference, loaded on first use; null when it cannot be loaded.
    static CCompiledScript* GetByFileName(const char* fileName);
    static CCompiledScript* GetByFileId(const CGuid& fileId);
    // Drops one reference of a module; the last one unloads it.
    static void Release(CCompiledScript* module);
    // The modules loaded now.
    static int32_t GetLoadedCount();

    void AddRef() { ++m_refs; }
    int32_t GetRefCount() const { return m_refs; }
    const CStr& GetFileName() const { return m_fileName; }
    const CCompiledScriptBody& GetBody() const { return m_body; }

private:
    int32_t m_refs = 1;
    CStr m_fileName;
    CCompiledScriptBody m_body;
};
