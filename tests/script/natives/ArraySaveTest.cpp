/*
 * Checks that an object array held by a script variable survives saving and loading its instance,
 * with shared objects and reference counts intact. The test fills the array through natives, saves
 * the instance to an in-memory archive, destroys array and instance, and loads a second instance
 * from the bytes. The module's command 1 is what serialises the variable, so the script itself
 * takes part in the round trip.
 */
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/CScriptSandbox.h"
#include "tests/script/natives/ScriptInstanceFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using scripttest::CHolder;
using scripttest::MemoryArchive;

// Command 1 serialises the ScriptGameObject[] variable at data offset 12.
const char* const kArrayModule = R"(datasize 16
code
    nop
c1: mov eax, [esp+4]
    lea ecx, [eax+12]
    push ecx
    call native 2421
    ret 4
command 1 c1
)";

// Indexes into the native table, used directly instead of a lookup by name; they must follow the
// table if its order changes.
constexpr int32_t kCreate = 2419;
constexpr int32_t kDestroy = 2420;
constexpr int32_t kAdd = 2413;
constexpr int32_t kGetAt = 2423;

// Runs on the sandbox program's memory, since the instance's data area and the array variable lie
// there.
uint32_t CallNative(int32_t index, std::vector<uint32_t> arguments)
{
    return CNativeTable::Instance().Call({index, arguments.data(), static_cast<int32_t>(arguments.size()),
                                          &CScriptSandbox::Program().Memory()});
}

// Offset 12 must match the one in kArrayModule; it is the last word of the 16 data bytes.
uint32_t Variable(const CScriptInstance& instance)
{
    uint32_t value = 0;
    EXPECT_TRUE(CScriptSandbox::Program().Memory().Load32(instance.GetDataArea() + 12, value));
    return value;
}

TEST(ArraySave, ObjectArraysComeBackWithTheirObjectsCountedOncePerElement)
{
    CCompiledScript* module = scripttest::BuildModule(kArrayModule);
    ASSERT_NE(module, nullptr);
    CScriptInstance* instance = CScriptInstance::Create(module, nullptr);
    ASSERT_NE(instance, nullptr);
    auto* holder = new CHolder();
    holder->m_value = 31;
    CScriptHandles& handles = CScriptHandles::Global();
    const uint32_t variable = instance->GetDataArea() + 12;
    CallNative(kCreate, {variable, 0});
    const uint32_t array = Variable(*instance);
    ASSERT_NE(array, 0u);
    CallNative(kAdd, {array, handles.HandleOf(holder)});
    // A null element between the two others: it has to keep its place, or index 2 would not find
    // the holder after loading.
    CallNative(kAdd, {array, 0});
    CallNative(kAdd, {array, handles.HandleOf(holder)});
    holder->Release(); // the two elements hold it now
    EXPECT_EQ(holder->GetRefCount(), 2);

    std::vector<uint8_t> bytes;
    {
        MemoryArchive archive;
        EXPECT_EQ(CScriptInstance::SaveInstance(*archive, instance), 1);
        bytes = archive.Close();
    }
    CallNative(kDestroy, {variable}); // releases the holder twice: it is gone
    EXPECT_EQ(Variable(*instance), 0u);
    CScriptInstance::Destroy(instance);

    MemoryArchive archive(&bytes);
    CScriptInstance* loaded = nullptr;
    ASSERT_EQ(CScriptInstance::LoadInstance(*archive, loaded, nullptr), 1);
    const uint32_t loadedArray = Variable(*loaded);
    const uint32_t first = CallNative(kGetAt, {loadedArray, 0});
    EXPECT_EQ(CallNative(kGetAt, {loadedArray, 1}), 0u);
    // Equal handles show that both elements lead to one loaded object and not to two copies.
    EXPECT_EQ(CallNative(kGetAt, {loadedArray, 2}), first);
    auto* back = handles.ResolveAs<CHolder>(first, CHolder::ClassId);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_value, 31);
    EXPECT_EQ(back->GetRefCount(), 2);
    CallNative(kDestroy, {loaded->GetDataArea() + 12});
    // The array held the only references, so destroying it frees the object and its handle no
    // longer resolves.
    EXPECT_EQ(handles.Resolve(first, 0), nullptr);
    CScriptInstance::Destroy(loaded);
    CCompiledScript::Release(module);
}

} // namespace
