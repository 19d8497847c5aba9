#pragma once

// Active objects on a test database with an experience table: level r needs 100 * r points (50 * r harvesters,
// 70 * r builders) and adds 10 * r percent to hit points, magic and damage and r cells to weapon ranges.
#include "app/state/GameFlowValues.h"
#include "core/NetTraceLog.h"
#include "objects/CActive.h"
#include "objects/ExperienceTable.h"
#include "players/CLocalPlayer.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/TraceCapture.h"

#include <string>

namespace activetest
{

inline std::string ExperienceRecords(int32_t hitPointBonusOfLevel1 = 10)
{
    std::string text = "category type 8\n";
    for (int32_t row = 0; row <= 12; ++row)
    {
        const int32_t hp = row == 1 ? hitPointBonusOfLevel1 : 10 * row;
        text += "record \"Exp" + std::to_string(row) + "\" size 12 @0 " + std::to_string(100 * row) + " @1 " +
                std::to_string(50 * row) + " @2 " + std::to_string(70 * row) + " @4 " + std::to_string(hp) + " @5 " +
                std::to_string(10 * row) + " @6 " + std::to_string(10 * row) + " @9 " + std::to_string(row) + "\n";
    }
    return text;
}

// A side of its own (no game table): the number is the lowest bit of the IFF word; enemies are every other side.
struct Side
{
    explicit Side(int32_t number, uint16_t alliance = 0)
    {
        gamePlayer.m_iff = static_cast<uint16_t>(1u << number);
        gamePlayer.m_alliance = static_cast<uint16_t>(gamePlayer.m_iff | alliance);
        gamePlayer.m_enemy = static_cast<uint16_t>(~gamePlayer.m_alliance);
        gamePlayer.m_number = number;
        player = new CPlayer();
        player->SetGamePlayer(&gamePlayer);
        player->SetController(&controller);
    }
    ~Side()
    {
        player->SetController(nullptr);
        player->Release();
    }

    CGamePlayer gamePlayer;
    CLocalPlayer controller;
    CPlayer* player = nullptr;
};

// Gives tests the flag word.
class TestActive : public CActive
{
public:
    void SetFlagBits(uint32_t bits) { m_flags |= bits; }
    void ClearFlagBits(uint32_t bits) { m_flags &= ~bits; }
};

// Channel 5's lines captured while it lives.
struct HitTrace
{
    HitTrace()
    {
        SetNetTraceSwitch(5, 1);
        SetNetTraceOffline(1);
    }
    ~HitTrace()
    {
        SetNetTraceSwitch(5, 0);
        SetNetTraceOffline(0);
    }
    testsupport::TraceCapture capture;
};

// Every cell of a world's rectangle open flat ground of one height: cell type 0, no surface, flags or objects.
inline void FlattenWorld(const CW& world, int32_t ground)
{
    CCellLayers& layers = CellLayers();
    for (int32_t y = world.m_rect.top; y < world.m_rect.bottom; ++y)
    {
        for (int32_t x = world.m_rect.left; x < world.m_rect.right; ++x)
        {
            const int32_t i = CellIndex(x, y);
            layers.height[i] = layers.referenceHeight[i] = static_cast<uint16_t>(ground);
            layers.cellWord[i] = 0;
            layers.surface[i] = 0;
            layers.flags[i] = 0;
        }
    }
}

} // namespace activetest

class ActiveFixture : public ObjectFixture
{
protected:
    void LoadTypes(const std::string& types, int32_t hitPointBonusOfLevel1 = 10)
    {
        partest::LoadText(activetest::ExperienceRecords(hitPointBonusOfLevel1) + types);
        LoadExperienceTable(FindRecordByName("Exp0"));
        CGame::SetGameTick(1000);
    }
    void TearDown() override
    {
        g_bRPGGame = 0;
        CGame::SetGameTick(0);
        LoadExperienceTable(-1);
        ObjectFixture::TearDown();
    }
    static activetest::TestActive* Make(const char* name)
    {
        auto* active = new activetest::TestActive();
        EXPECT_EQ(active->InitFromType(FindRecordByName(name)), 1) << name;
        return active;
    }
};
