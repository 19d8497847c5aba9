#include "script/runtime/CCompiledScript.h"

#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/NameMaps.h"

#include <mutex>

namespace
{

// The loaded modules by file name (ignoring case). Modules are loaded on the main thread and by the game tick, which
// never run at once; the lock keeps the table whole for any caller.
struct ModuleCache
{
    std::mutex mutex;
    CNameMap<CCompiledScript*> modules;

    ModuleCache() { modules.InitHashTable(CCompiledScript::CacheBuckets); }
};

ModuleCache& Cache()
{
    static ModuleCache cache;
    return cache;
}

} // namespace

CCompiledScript::~CCompiledScript() = default;

uint32_t CCompiledScript::GetClassId() const
{
    return ClassId;
}

int32_t CCompiledScript::IsScriptFile(const char* fileName)
{
    CSWDFile file(fileName, CStream::ModeRead);
    uint32_t magic = 0;
    uint32_t version = 0;
    file.ReadUInt(magic).ReadUInt(version);
    return file.IsGood() && magic == CCompiledScriptBody::kMagic && version == CCompiledScriptBody::kVersion ? 1 : 0;
}

CCompiledScript* CCompiledScript::GetByFileName(const char* fileName)
{
    if (fileName == nullptr || *fileName == '\0')
        return nullptr;
    ModuleCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (CCompiledScript** found = cache.modules.Find(fileName))
    {
        (*found)->AddRef();
        return *found;
    }
    CSWDFile file(fileName, CStream::ModeRead);
    if (!file.IsGood())
        return nullptr;
    auto* module = new CCompiledScript();
    if (!module->m_body.ReadBody(file))
    {
        delete module;
        return nullptr;
    }
    module->m_fileName = fileName;
    // The cache's entry does not count: the module goes with its last user.
    cache.modules.SetAt(fileName, module);
    return module;
}

CCompiledScript* CCompiledScript::GetByFileId(const CGuid& fileId)
{
    CStr name;
    CSWDFileSystem::Instance().GetNameByGuid(name, fileId);
    return GetByFileName(name);
}

void CCompiledScript::Release(CCompiledScript* module)
{
    if (module == nullptr)
        return;
    ModuleCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (--module->m_refs > 0)
        return;
    CCompiledScript** entry = cache.modules.Find(module->m_fileName);
    if (entry != nullptr && *entry == module)
        cache.modules.RemoveKey(module->m_fileName);
    delete module;
}

int32_t CCompiledScript::GetLoadedCount()
{
    ModuleCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return cache.modules.GetCount();
}
