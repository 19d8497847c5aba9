// The level editor's check of a role-playing level through the RPG rules script.
#include "app/state/CGame.h"
#include "core/CStr.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/script/runtime/BodyStreams.h"
#include "tests/state/LevelFilesFixture.h"
#include "world/CLevelInfo.h"
#include "world/CW.h"

#include <gtest/gtest.h>

namespace
{

using levelfiles::TestGuid;

// Command 2 stores 7 in data word 2 and event 26 answers that word: a check that answers 7 ran both, in that order.
constexpr const char* kRulesSource = R"(datasize 16
code
    nop
c2: mov eax, [esp+4]
    mov dword [eax+8], 7
    ret 4
e26: mov eax, [esp+4]
    mov eax, [eax+8]
    ret 4
command 2 c2
event 26 e26
)";

class RPGLevelCheck : public levelfiles::LevelFilesFixture
{
protected:
    RPGLevelCheck()
    {
        AddWorlds(1);
        world = CGame::GetWorld(0);
    }

    void AddRulesScript()
    {
        CCompiledScriptBody body;
        CStr problem;
        ASSERT_TRUE(CKasAssembler().Assemble(kRulesSource, "rules", body, &problem)) << problem.c_str();
        AddEntry("Scripts\\GameTypes\\Single\\RPG.kco", TestGuid(60), 0, WriteBodyBytes(body));
    }

    CW* world = nullptr;
};

TEST_F(RPGLevelCheck, OnlyRoleplayingLevelsRunTheRulesScriptWhoseEventAnswers)
{
    AddRulesScript();
    Mount();
    CAIW* host = world->m_script;
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->CheckRPGLevel(), 1);
    world->m_LevelInfo.m_dwFlags |= CAIW::LevelFlagRPG;
    EXPECT_EQ(host->CheckRPGLevel(), 7);
    // Nothing stays behind: no script on the host, the module out of the table.
    EXPECT_EQ(host->GetScriptInstance(), nullptr);
    EXPECT_EQ(CCompiledScript::FindLoaded(TestGuid(60)), nullptr);

    // A host with a script of its own keeps it.
    CCompiledScript* module = CCompiledScript::GetByFileId(TestGuid(60));
    ASSERT_NE(module, nullptr);
    CScriptInstance* own = CScriptInstance::Create(module, nullptr);
    CCompiledScript::Release(module);
    auto* scripted = new CAIW(world, own);
    EXPECT_EQ(scripted->CheckRPGLevel(), 7);
    EXPECT_EQ(scripted->GetScriptInstance(), own);
    EXPECT_EQ(own->GetObject(), scripted);
    scripted->Release();
}

TEST_F(RPGLevelCheck, WithoutTheRulesScriptEveryLevelPasses)
{
    Mount();
    world->m_LevelInfo.m_dwFlags |= CAIW::LevelFlagRPG;
    EXPECT_EQ(world->m_script->CheckRPGLevel(), 1);
    EXPECT_EQ(world->m_script->GetScriptInstance(), nullptr);
}

} // namespace
