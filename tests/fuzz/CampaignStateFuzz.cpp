// The campaign's part of a saved game, also a peer's: any bytes must load or be refused without harm. The input is
// an object archive read as the campaign record (its script instance names a module in the bytes). A record read
// is stepped, told a message and a custom event, saved again and ended.
#include "core/CClassFactory.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/TraceLog.h"
#include "script/natives/CampaignState.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptClasses.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

class CampaignModules : public CClassFactory
{
public:
    CSerializable* CreateObject(uint32_t classId) const override
    {
        return classId == CCompiledScript::ClassId ? new CCompiledScript() : nullptr;
    }
    bool IsRegistered(uint32_t classId) const override { return classId == CCompiledScript::ClassId; }
    void ReleaseObject(CSerializable* object) const override
    {
        if (auto* module = dynamic_cast<CCompiledScript*>(object))
            module->Release();
    }
};

void SaveAgain(const CampaignModules& factory)
{
    uint8_t* out = nullptr;
    int32_t outSize = 0;
    {
        CObjectArchive writer(new CMemoryStream(&out, &outSize, CStream::ModeWrite));
        writer.SetClassFactory(&factory);
        SaveCampaignState(writer);
    }
    delete[] out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (DiscardTraceLog(), RegisterScriptClasses(), BindScriptNatives(), true);
    (void)ready;
    static CampaignModules factory;
    int32_t length = static_cast<int32_t>(size > 1 << 20 ? 1 << 20 : size);
    uint8_t* block = new uint8_t[static_cast<size_t>(length) + 1];
    if (length > 0)
        std::memcpy(block, data, static_cast<size_t>(length));
    bool read = false;
    {
        CObjectArchive archive(new CMemoryStream(&block, &length, CStream::ModeRead));
        archive.SetClassFactory(&factory);
        read = LoadCampaignState(archive) != 0 && archive.IsGood();
        if (GetScriptStream() != nullptr)
            __builtin_trap();
    }
    if (read)
    {
        for (uint32_t tick = 0; tick < 3; ++tick)
            CampaignScriptStep(0);
        NotifyCampaign(0, 1, 2);
        RaiseCampaignCustomEvent(1, 1, 2, 3, 4);
        SaveAgain(factory);
    }
    EndCampaignScript();
    ClearCampaignQueues();
    delete[] block;
    return 0;
}
