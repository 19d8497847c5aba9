// The mission has the last word before a character trades with a merchant or opens a depot: a mission script that
// answers 0 to its talk event keeps both screens shut.
#include "core/TService.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/CShopUnit.h"
#include "players/CLocalPlayer.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/objects/RPGItemsFixture.h"
#include "tests/support/ModuleFromText.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// The screens the logic asks the interface to open.
class ScreenRecorder : public CInterfaceService
{
public:
    void OpenTradeDialog(CGeneric* unit, CGeneric* other) override
    {
        (void)unit, (void)other;
        opened.emplace_back("trade");
    }
    void OpenDepotDialog(CGeneric* unit, CGeneric* depot) override
    {
        (void)unit, (void)depot;
        opened.emplace_back("depot");
    }
    std::vector<std::string> opened;
};

// A mission module whose only handler is the talk event (the unit and its partner): it answers `answer`.
std::string TalkModuleText(int32_t answer)
{
    return "datasize 16\ncode\n    nop\ne28: mov eax, " + std::to_string(answer) + "\n    ret 12\nevent " +
           std::to_string(CAIW::EventUse) + " e28\n";
}

TEST_F(RPGItems, AMissionAnsweringNoToTheTalkEventKeepsTheTradeAndDepotScreensShut)
{
    auto* shop = Place<CShopUnit>("Merchant", 11, 10);
    ASSERT_NE(shop, nullptr);
    CGeneric* chest = Loose("Chest");
    CLocalPlayer controller;
    controller.SetPlayer(m_red, 0);
    struct Case
    {
        const char* what;
        int32_t answer; // -1: the level has no mission script
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"no mission script", -1, {"trade", "depot"}},
        {"the mission says yes", 1, {"trade", "depot"}},
        {"the mission says no", 0, {}},
    };
    // The world's own host (without a script) stands aside while a case puts its mission in.
    CAIW* const ownHost = m_world->m_script;
    for (const Case& c : cases)
    {
        ScreenRecorder screens;
        TServiceInstall<CInterfaceService> install(&screens);
        CCompiledScript* module = nullptr;
        CAIW* mission = nullptr;
        if (c.answer >= 0)
        {
            CStr problem;
            module = testsupport::ModuleFromText(TalkModuleText(c.answer), &problem);
            ASSERT_NE(module, nullptr) << problem.c_str();
            mission = new CAIW(m_world, CScriptInstance::Create(module, nullptr));
        }
        m_world->m_script = mission;
        const int32_t expected = c.opened.empty() ? 0 : 1;
        EXPECT_EQ(m_hero->TalkToShop(shop), expected) << c.what;
        EXPECT_EQ(m_hero->OpenDepot(chest), expected) << c.what;
        EXPECT_EQ(screens.opened, c.opened) << c.what;
        m_world->m_script = ownHost;
        if (mission != nullptr)
            mission->Release();
        if (module != nullptr)
            CCompiledScript::Release(module);
    }
    controller.SetPlayer(nullptr, -1);
}

} // namespace
