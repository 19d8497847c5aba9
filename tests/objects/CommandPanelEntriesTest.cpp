// The command panel entries a unit makes from its script's command options, and the unit's view of those options.
#include "app/state/CGame.h"
#include "core/CMemoryStream.h"
#include "objects/CParamDatabase.h"
#include "objects/CShortcutList.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CKasAssembler.h"
#include "tests/objects/ObjectFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

constexpr const char* kPanelTypes = R"(
category type 5
record "Walker" size 135 @0 0x300111 @1 "M1" @23 100 @99 1 1 1 1 1 1 @109 "Steps"
record "Steps" size 260 @19 1 @20 1
)";

// Command 5 chooses between two options (the data word 8 selects; cost 5, flags 1 and 2); command 7 has only its
// own text; command 9's text is empty; command 60 casts a magic the unit lacks.
constexpr const char* kPanelModule = R"(datasize 16
data
o5: options var=8 param=5 flags=3
    option 10, "guard", "guardHint"
    option 20, "patrol", "patrolHint"
    option 30, "Stance", "StanceHint"
o7: options var=0
    option 40, "Halt", "HaltHint"
o9: options var=0
    option 50, "", "x"
code
s0: mov eax, 1
    ret 4
c: ret 4
command 5 c options=o5
command 7 c options=o7
command 9 c options=o9
command 60 c options=o7
state 0 s0
)";

class CommandPanelEntries : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kPanelTypes);
        RegisterDefaultUnitScripts();
        AddWorld(0);
        m_owner = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        m_unit = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName("Walker"), m_owner, 1, 0));
        ASSERT_NE(m_unit, nullptr);
        ASSERT_EQ(m_unit->CreatePos(10, 10, 0, 0, 0, 0), 1);
        m_unit->AddRef();
    }
    void TearDown() override
    {
        if (m_unit != nullptr)
        {
            m_unit->UnregisterNet(0);
            m_unit->Release();
        }
        UnregisterDefaultUnitScripts();
        ObjectFixture::TearDown();
    }

    // The module of the source, read back from its body's bytes.
    static CCompiledScript* Module(const char* source)
    {
        CCompiledScriptBody body;
        CStr problem;
        EXPECT_TRUE(CKasAssembler().Assemble(source, "test", body, &problem)) << problem.c_str();
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            CMemoryStream stream(&block, &size, CStream::ModeWrite);
            body.WriteBody(stream);
            stream.Close();
        }
        CCompiledScript* module = nullptr;
        {
            CMemoryStream stream(&block, &size, CStream::ModeRead);
            module = CCompiledScript::ReadModule(stream, &problem);
        }
        delete[] block;
        EXPECT_NE(module, nullptr) << problem.c_str();
        return module;
    }

    CPlayer* m_owner = nullptr;
    CMoveable* m_unit = nullptr;
};

TEST_F(CommandPanelEntries, ScriptCommandsWithAnOptionTextBecomeEntries)
{
    CCompiledScript* module = Module(kPanelModule);
    ASSERT_NE(module, nullptr);
    m_unit->AttachScript(module);
    module->Release();

    CCommandButtonArray list;
    m_unit->BuildCommandPanel(list, 100);
    std::vector<int32_t> commands;
    for (int32_t i = 0; i < list.GetSize(); ++i)
        commands.push_back(list[i].Command());
    // 9 has an empty text and 60 no magic of its kind: neither shows.
    EXPECT_EQ(commands, (std::vector<int32_t>{5, 7}));
    ASSERT_EQ(list.GetSize(), 2);

    const CCommandButton& stance = list[0];
    EXPECT_EQ(stance.Name(), CWStr(u"guard"));
    EXPECT_EQ(stance.text12, CWStr(u"Stance"));
    EXPECT_EQ(stance.text14, CWStr(u"guardHint"));
    EXPECT_EQ(stance.words[1], 1) << "a second option exists";
    EXPECT_EQ(stance.words[5], 1);
    EXPECT_EQ(stance.words[8], 1);
    EXPECT_EQ(stance.words[3], 0);
    EXPECT_EQ(stance.words[11], 5);
    EXPECT_EQ(stance.words[13], 105);
    EXPECT_EQ(stance.words[16], 10);
    EXPECT_EQ(list[1].Name(), CWStr(u"Halt"));
    EXPECT_EQ(list[1].words[1], 0);

    CWStr name;
    CWStr tooltip;
    int32_t value = 0;
    EXPECT_EQ(m_unit->GetCommandTooltip(5, name, tooltip, value), 1);
    EXPECT_EQ(name, CWStr(u"guard"));
    EXPECT_EQ(value, 10);
    EXPECT_EQ(m_unit->GetCommandTooltip(9, name, tooltip, value), 0);
}

TEST_F(CommandPanelEntries, TheInstanceAnswersNoneOutsideTheModuleAndWithoutAScript)
{
    CCompiledScript* module = Module(kPanelModule);
    ASSERT_NE(module, nullptr);
    m_unit->AttachScript(module);
    module->Release();
    EXPECT_EQ(m_unit->HasInstanceCommandEntry(7), 1);
    EXPECT_EQ(m_unit->GetInstanceOptionIndex(5), 0);
    for (const int32_t row : {-1, 61, 100000})
    {
        EXPECT_EQ(m_unit->HasInstanceCommandEntry(row), 0) << row;
        EXPECT_EQ(m_unit->GetInstanceOptionIndex(row), -1) << row;
        EXPECT_EQ(m_unit->GetInstanceOptionText(row), nullptr) << row;
        EXPECT_EQ(m_unit->GetInstanceOptionHint(row), nullptr) << row;
        EXPECT_EQ(m_unit->GetInstanceOptionValue(row), -1) << row;
    }
    m_unit->AttachScript(nullptr);
    EXPECT_EQ(m_unit->HasInstanceCommandEntry(7), 0);
    EXPECT_EQ(m_unit->GetInstanceOptionText(7), nullptr);
    EXPECT_EQ(m_unit->GetInstanceOptionValue(7), -1);
    CCommandButtonArray list;
    m_unit->BuildCommandPanel(list, 0);
    EXPECT_EQ(list.GetSize(), 0);
}

} // namespace
