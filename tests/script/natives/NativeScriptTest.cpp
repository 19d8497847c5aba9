/*
 * Checks script modules whose handlers are C++ objects instead of compiled script code. A
 * recording script is registered under an id, the module is found by that id, and an instance made
 * from it passes steps, commands and events on to the recorder, whose lists the tests compare.
 * Registration has to come before the lookup, and each instance is destroyed before the script is
 * unregistered. The other tests cover how command fields become arguments, how an instance is
 * saved, loaded or refused, and which default unit scripts exist.
 */
#include "ScriptInstanceFixture.h"
#include "core/CStream.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/ScriptCommandCall.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace scripttest;

namespace
{
const uint8_t RecorderIdBytes[16] = {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Records every call; its commands answer their first argument plus 1 (1 without arguments), its state function the
// state number plus 2.
class CRecordingScript : public CNativeScript
{
public:
    struct Call
    {
        bool event;
        int32_t number;
        std::vector<int32_t> arguments;
    };

    uint32_t GetScriptKind() const override { return 1; }
    int32_t GetInstanceSize() const override { return 16; }
    // All commands but 99 and no event but 4 are declared, which leaves numbers for testing that
    // undeclared ones never reach the recorder.
    bool HasCommand(int32_t command) const override { return command != 99; }
    bool HasEvent(int32_t event) const override { return event == 4; }
    int32_t RunState(CScriptInstance&, int32_t state) override
    {
        states.push_back(state);
        // The answer becomes the instance's sleep: state 0 gives 2, so two more steps pass before
        // the counter is at 0.
        return state + 2;
    }
    int32_t RunCommand(CScriptInstance&, int32_t command, const int32_t* arguments, int32_t count) override
    {
        // The arguments are copied, as the pointer is only known to hold during the call. A count
        // of 0 gives an empty list, and the answer below then does not read arguments[0].
        calls.push_back({false, command, std::vector<int32_t>(arguments, arguments + count)});
        return count > 0 ? arguments[0] + 1 : 1;
    }
    int32_t RunEvent(CScriptInstance&, int32_t event, const int32_t* arguments, int32_t count) override
    {
        calls.push_back({true, event, std::vector<int32_t>(arguments, arguments + count)});
        return 7;
    }

    std::vector<Call> calls;
    std::vector<int32_t> states;
};

class NativeScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterScriptClasses();
        m_id = CGuid::FromBytes(RecorderIdBytes);
        NativeScripts::Register(m_id, &m_script);
    }
    // Runs before the fixture's members are destroyed, so the registry does not keep a pointer to
    // a dead m_script.
    void TearDown() override { NativeScripts::Unregister(m_id); }

    // The lookup hands over a reference that is released here once the instance exists; the
    // instance still reaches its module afterwards. The caller has to destroy the instance.
    CScriptInstance* NewInstance()
    {
        CCompiledScript* module = CCompiledScript::GetByFileId(m_id);
        EXPECT_NE(module, nullptr);
        if (module == nullptr)
            return nullptr;
        CScriptInstance* instance = CScriptInstance::Create(module, nullptr);
        module->Release();
        return instance;
    }

    CGuid m_id;
    CRecordingScript m_script;
};

TEST_F(NativeScriptTest, ModuleIsFoundByIdAndRunsItsHandlers)
{
    CScriptInstance* instance = NewInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetModule()->GetNative(), &m_script);
    EXPECT_EQ(instance->GetModule()->GetDataSize(), 16);
    // The state function runs at sleep 0, its answer sleeps; then the counter counts down.
    EXPECT_EQ(instance->Step(), 2);
    EXPECT_EQ(instance->Step(), 1);
    EXPECT_EQ(instance->Step(), 0);
    // The third step only counted from 1 to 0. With the sleep at 0 the next step runs the state
    // function again, so two runs are recorded for four steps.
    instance->SetScriptSleep(0);
    EXPECT_EQ(instance->Step(), 2);
    EXPECT_EQ(m_script.states, (std::vector<int32_t>{0, 0}));

    // The first argument is 5, so the recorder answers 6.
    EXPECT_EQ(instance->CallCommand3(12, 5, 6, 7), 6);
    EXPECT_EQ(instance->CallCommand0(99), 0); // not declared
    EXPECT_EQ(instance->CallEvent2(4, 1, 2), 7);
    EXPECT_EQ(instance->CallEvent0(5), 0);
    EXPECT_TRUE(instance->HasCommand(12));
    EXPECT_FALSE(instance->HasCommand(99));
    // Commands 12 and event 4 were recorded; command 99 and event 5 answered 0 without a call.
    ASSERT_EQ(m_script.calls.size(), 2u);
    EXPECT_EQ(m_script.calls[0].arguments, (std::vector<int32_t>{5, 6, 7}));
    EXPECT_TRUE(m_script.calls[1].event);
    // Destroying runs command 0.
    CScriptInstance::Destroy(instance);
    ASSERT_EQ(m_script.calls.size(), 3u);
    EXPECT_EQ(m_script.calls[2].number, 0);
}

TEST_F(NativeScriptTest, ArgumentKindsSelectTheCommandFields)
{
    CScriptInstance* instance = NewInstance();
    ASSERT_NE(instance, nullptr);
    ScriptCommandFields fields;
    fields.number = 30;
    // 0xF0 is 240 as an unsigned byte and -16 as a signed one, so the expected values show which
    // reading each kind uses.
    fields.pos1[0] = 0xF0;
    fields.pos1[1] = 0x81;
    fields.pos1[2] = 1;
    fields.pos2[0] = 0xFE;
    fields.pos2[1] = 9;
    fields.pos2[2] = 2;
    fields.param = 0x12345;
    fields.typeId = 77;
    // The top bit is set, so the target becomes a negative int32_t and must arrive with its bits
    // unchanged.
    fields.target = 0x80100001;
    const int32_t target = static_cast<int32_t>(fields.target);
    struct Case
    {
        int32_t kind;
        bool platoon;
        std::vector<int32_t> arguments;
    };
    // Kind 1 reads the first byte as signed in both modes, while kind 2 does so only without the
    // platoon flag: -16 for false, 240 for true. From kind 7 on the position bytes are unsigned.
    // The other fields have differing values, so a mixed-up field shows.
    const Case cases[] = {
        {0, false, {}},
        {1, false, {-16}},
        {1, true, {-16}},
        {2, false, {-16}},
        {2, true, {0xF0}},
        {3, false, {0x12345}},
        {4, false, {target}},
        {5, false, {target, 0x12345}},
        {6, false, {target, 77}},
        {7, false, {0xF0, 0x81, 1}},
        {8, false, {0xF0, 0x81, 1, 0xFE}},
        {9, false, {0xF0, 0x81, 1, 0xFE, 77}},
        {10, false, {0xF0, 0x81, 1, 77}},
        {11, false, {77}},
        {12, false, {77, 0x12345}},
        {13, false, {target, 77, 0x12345}},
        {14, false, {0xF0, 0x81, 1, 0xFE, 9, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // Cleared for each case, so that exactly one call is expected and index 0 belongs to this
        // case.
        m_script.calls.clear();
        CallScriptCommand(*instance, fields, c.kind, c.platoon);
        ASSERT_EQ(m_script.calls.size(), 1u);
        EXPECT_EQ(m_script.calls[0].number, 30);
        EXPECT_EQ(m_script.calls[0].arguments, c.arguments);
    }
    m_script.calls.clear();
    // The kinds run from 0 to 14; the numbers just outside answer 0 and call nothing.
    EXPECT_EQ(CallScriptCommand(*instance, fields, 15, false), 0);
    EXPECT_EQ(CallScriptCommand(*instance, fields, -1, false), 0);
    EXPECT_TRUE(m_script.calls.empty());
    CScriptInstance::Destroy(instance);
}

// Writes one instance into a fresh archive and returns its bytes, so that tests can load, alter or
// compare the whole record.
std::vector<uint8_t> SaveOne(CScriptInstance* instance)
{
    MemoryArchive archive;
    EXPECT_EQ(CScriptInstance::SaveInstance(*archive, instance), 1);
    return archive.Close();
}

TEST_F(NativeScriptTest, InstanceSavesAsIdAndDataAndLoadsBack)
{
    CScriptInstance* instance = NewInstance();
    ASSERT_NE(instance, nullptr);
    // The first four bytes hold 3, which the loaded instance later reports as its state though the
    // test never sets one: the state lives in the first word of the data.
    const uint8_t data[16] = {3, 0, 0, 0, 200, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD, 1, 2, 3, 4};
    std::memcpy(instance->GetHostData(), data, sizeof data);
    // The sleep is stored apart from the data block: after loading it is 5 while all 16 data bytes
    // are unchanged.
    instance->SetScriptSleep(5);
    const std::vector<uint8_t> bytes = SaveOne(instance);
    CScriptInstance::Destroy(instance);

    MemoryArchive archive(&bytes);
    CScriptInstance* loaded = nullptr;
    ASSERT_EQ(CScriptInstance::LoadInstance(*archive, loaded, nullptr), 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetModule()->GetNative(), &m_script);
    EXPECT_EQ(loaded->GetSleep(), 5);
    EXPECT_EQ(loaded->GetState(), 3);
    EXPECT_EQ(std::memcmp(loaded->GetHostData(), data, sizeof data), 0);
    // Saving the loaded instance again must give the same bytes, which also covers parts of the
    // record not checked one by one.
    EXPECT_EQ(SaveOne(loaded), bytes);
    CScriptInstance::Destroy(loaded);
}

TEST_F(NativeScriptTest, DamagedOrUnknownRecordsAreRefused)
{
    CScriptInstance* instance = NewInstance();
    ASSERT_NE(instance, nullptr);
    const std::vector<uint8_t> bytes = SaveOne(instance);
    CScriptInstance::Destroy(instance);
    // Presence word, then the data size word.
    std::vector<uint8_t> otherSize = bytes;
    // Byte 4 is the low byte of the size, so 16 becomes 20 and no longer fits the size the script
    // declares.
    otherSize[4] = 20;
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 6);
    std::vector<uint8_t> hugeSize = bytes;
    // Byte 7 is the high byte of the size, turning 16 into 0x7F000010, far more than the record
    // holds.
    hugeSize[7] = 0x7F;
    for (const std::vector<uint8_t>* damaged : {&otherSize, &cut, &hugeSize})
    {
        MemoryArchive archive(damaged);
        CScriptInstance* loaded = nullptr;
        // A refusal shows in three places: the answer is 0, no instance is handed out and the
        // stream is left in an error state.
        EXPECT_EQ(CScriptInstance::LoadInstance(*archive, loaded, nullptr), 0);
        EXPECT_EQ(loaded, nullptr);
        EXPECT_NE((*archive).GetState(), CStream::StateOk);
    }
    // Without the handlers the id finds nothing.
    NativeScripts::Unregister(m_id);
    // The lookup depends on the registration alone. TearDown unregisters the same id once more, so
    // doing that twice must be harmless.
    EXPECT_EQ(CCompiledScript::GetByFileId(m_id), nullptr);
}

TEST(DefaultUnitScriptTest, RolesAndOwnersHaveModulesThatEndEveryCommand)
{
    RegisterScriptClasses();
    RegisterDefaultUnitScripts();
    for (uint8_t owner = 0; owner < 2; ++owner)
        for (uint8_t role = 0; role < 2; ++role)
        {
            CCompiledScript* module = CCompiledScript::GetByFileId(DefaultUnitScriptId(owner, role));
            ASSERT_NE(module, nullptr);
            ASSERT_NE(module->GetNative(), nullptr);
            // Role 0 has script kind 1 and role 1 has kind 2, whoever the owner is.
            EXPECT_EQ(module->GetNative()->GetScriptKind(), role == 0 ? 1u : 2u);
            EXPECT_TRUE(module->HasCommandEntry(5));
            // 196 is the last command with an entry, so 197 marks the end of the range.
            EXPECT_TRUE(module->HasCommandEntry(196));
            EXPECT_FALSE(module->HasCommandEntry(197));
            CScriptInstance* instance = CScriptInstance::Create(module, nullptr);
            EXPECT_EQ(instance->CallCommand3(7, 1, 2, 0), 0);
            // The instance goes first, then the reference from the lookup; each lookup that finds
            // a module needs its own Release.
            CScriptInstance::Destroy(instance);
            module->Release();
        }
    // Builders, workers and role-playing units (6) have modules of their own; role 4 has none.
    for (uint8_t role : {2, 3, 6})
    {
        CCompiledScript* module = CCompiledScript::GetByFileId(DefaultUnitScriptId(0, role));
        ASSERT_NE(module, nullptr) << int{role};
        module->Release();
    }
    EXPECT_EQ(CCompiledScript::GetByFileId(DefaultUnitScriptId(0, 4)), nullptr);
    // The registrations would outlast this test. One id of each owner is looked up afterwards to
    // see that both are gone.
    UnregisterDefaultUnitScripts();
    EXPECT_EQ(CCompiledScript::GetByFileId(DefaultUnitScriptId(0, 0)), nullptr);
    EXPECT_EQ(CCompiledScript::GetByFileId(DefaultUnitScriptId(1, 6)), nullptr);
}
} // namespace
