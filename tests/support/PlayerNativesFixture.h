#pragma once

// What the tests of a script player's natives share: game objects with the natives bound and the default unit scripts
// registered, a 3 x 3 building mesh "Hall3", world 0 flat at height 1000, the script error reports collected, and
// calls of the player natives through the native table with their arguments in guest memory. The test loads its
// types and makes its players.
#include "graphics/services/CMeshInfo.h"
#include "objects/units/HookPointCache.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/ScriptReports.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/GuestNativeCalls.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{

class PlayerNativesFixture : public ObjectFixture
{
protected:
    // Called by the test's SetUp after ObjectFixture::SetUp: loads the types (parameter text) and makes world 0.
    void SetUpNatives(const std::string& types)
    {
        partest::LoadText(types);
        // Buildings stand on 3 x 3 cells around their own, on flat ground.
        CMeshInfo hall = Mesh("Hall3", {1, 1, 1, 1});
        hall.m_height = 600;
        for (int32_t q = 0; q < 4; ++q)
        {
            hall.m_footprints[q] = 0x5000EEE0u;
            for (int16_t& h : hall.m_cornerHeights[q])
                h = 0;
        }
        m_meshes.Register(hall);
        HookPointCache::Clear();
        RegisterDefaultUnitScripts();
        BindScriptNatives();
        Reports().clear();
        SetScriptReportSink(&CollectReport);
        m_world = AddWorld(0);
        CCellLayers& layers = CellLayers();
        for (int32_t y = m_world->m_rect.top; y < m_world->m_rect.bottom; ++y)
        {
            for (int32_t x = m_world->m_rect.left; x < m_world->m_rect.right; ++x)
            {
                const int32_t i = CellIndex(x, y);
                layers.height[i] = layers.referenceHeight[i] = 1000;
                layers.cellWord[i] = 0;
            }
        }
    }
    void TearDown() override
    {
        SetScriptReportSink(nullptr);
        UnregisterDefaultUnitScripts();
        HookPointCache::Free();
        ObjectFixture::TearDown();
    }

    // The script error reports since the set-up, in order.
    static std::vector<std::string>& Reports()
    {
        static std::vector<std::string> reports;
        return reports;
    }
    uint32_t Text(const char* text) { return GuestText(m_memory, text); }
    // Calls the player native of that name and parameter list.
    uint32_t Call(const char* name, const char* parameters, std::vector<uint32_t> arguments)
    {
        return CallNamedNative(m_memory, "ScriptPlayer", name, parameters, std::move(arguments));
    }
    static uint32_t Handle(CScriptHandleTarget* object)
    {
        return object != nullptr ? CScriptHandles::Global().HandleOf(object) : 0;
    }
    // A handle as the reports write it.
    static std::string Hex(CScriptHandleTarget* object)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", Handle(object));
        return text;
    }

    CGuestMemory m_memory{0x02000000};
    CW* m_world = nullptr;

private:
    static void CollectReport(const char* text) { Reports().emplace_back(text); }
};

} // namespace testsupport
