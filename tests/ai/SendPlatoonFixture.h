#pragma once

// The platoon fixture's side on open 64 x 64 ground with movement regions, the usable map (1, 1)..(61, 61) and one
// base at (30, 30); platoons of recording soldiers led from a cell or standing in a row, and the commands recorded
// into a platoon.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "objects/CCommand.h"
#include "tests/ai/PlatoonFixture.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <cstdint>
#include <string>
#include <vector>

class SendPlatoonFixture : public PlatoonFixture
{
protected:
    void SetUp() override
    {
        PlatoonFixture::SetUp();
        m_world = m_side->GetWorld();
        ASSERT_NE(m_world, nullptr);
        for (int32_t y = 0; y < 64; ++y)
        {
            for (int32_t x = 0; x < 64; ++x)
                CellLayers().cellWord[CellIndex(x, y)] = OpenCell;
        }
        m_world->RebuildRegions(CInt4(0, 0, 64, 64), 0);
        m_ai->m_rcMap = CInt4(1, 1, 61, 61);
        m_ai->m_nStartX = 30;
        m_ai->m_nStartY = 30;
        m_ai->m_aBaseSites.Add(CShort3(30, 30, 1));
        m_ai->m_nCurrentSite = 0;
    }

    // A platoon of the computer player: a leader on the cell and further members (type and cell) after it.
    struct SMember
    {
        const char* type;
        int32_t x;
        int32_t y;
    };
    CAIPlatoon* Led(int32_t x, int32_t y, int32_t level = 0, std::vector<SMember> others = {},
                    const char* leaderType = "Pikeman")
    {
        CAIPlatoon* platoon = m_ai->MakePlatoon();
        EXPECT_NE(platoon, nullptr);
        if (platoon == nullptr)
            return nullptr;
        Unit(leaderType, x, y, level)->SetPlatoon(platoon, 1);
        for (const SMember& other : others)
            Unit(other.type, other.x, other.y, level)->SetPlatoon(platoon, 1);
        return platoon;
    }

    // A platoon of n members standing in a row from the cell, filed in the list (null: in none).
    CAIPlatoon* PlatoonOf(int32_t members, int32_t x, int32_t y, CAIPlatoonList* list)
    {
        std::vector<SMember> others;
        for (int32_t i = 1; i < members; ++i)
            others.push_back({"Pikeman", x + i, y});
        CAIPlatoon* platoon = Led(x, y, 0, others);
        if (platoon != nullptr && list != nullptr)
            list->AddObject(platoon);
        return platoon;
    }
    static bool WasSent(const CAIPlatoon* platoon) { return !Recorded(platoon).empty(); }
    // Clears what was recorded into the platoon, so that the next order shows.
    static void Forget(CAIPlatoon* platoon)
    {
        for (uint16_t number : {uint16_t{326}, uint16_t{327}})
        {
            auto* command = new CCommand(number);
            platoon->SetCommand(command, 0, 0, 0);
            command->Release();
        }
    }

    // The commands recorded into the platoon, in order, each as "number x,y,level".
    static std::vector<std::string> Recorded(const CAIPlatoon* platoon)
    {
        std::vector<std::string> recorded;
        for (const CCommand* command : platoon->GetCommandList())
            recorded.push_back(At(command->m_nCom, command->m_pos1.x, command->m_pos1.y, command->m_pos1.z));
        return recorded;
    }
    static std::string At(int32_t number, int32_t x, int32_t y, int32_t level = 0)
    {
        return std::to_string(number) + " " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(level);
    }
    static std::string Plain(int32_t number) { return At(number, 0, 0, 0); }

    static constexpr uint32_t OpenCell = 0xF0;
    CW* m_world = nullptr;
};
