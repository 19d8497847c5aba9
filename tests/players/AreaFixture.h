#pragma once

// Objects of two sides placed on a 64 x 64 world (slot 0, the current one), for the area visits and the natives
// built on them: an 80-point tower ("Tower"), one that fully resists damage kind 0 ("Shield") and one that half
// resists it ("Half"), a role-playing unit ("Hero"), a factory of building kind 1 ("Factory"), scenery that areas
// reach with bit 15 ("Tree") and scenery they never reach ("Rock").
#include "objects/CGeneric.h"
#include "objects/ExperienceTable.h"
#include "objects/ObjectCreation.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/objects/ObjectFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class AreaFixture : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        std::string text = "category type 5\n"
                           "record \"Tower\" size 92 @0 0x111 @1 \"M1\" @23 80 @59 1\n"
                           "record \"Shield\" size 92 @0 0x111 @1 \"M1\" @23 80 @25 100 @59 1\n"
                           "record \"Half\" size 92 @0 0x111 @1 \"M1\" @23 80 @25 50 @59 1\n"
                           "record \"Hero\" size 181 @0 0x4300111 @1 \"M1\" @23 100 @99 1 1 1 1 1 1 "
                           "@109 \"Anim\"\n"
                           "record \"Factory\" size 125 @0 0x10111 @1 \"M1\" @23 100 @92 1\n"
                           "record \"Tree\" size 30 @0 0x211 @1 \"M1\" @23 10\n"
                           "record \"Rock\" size 30 @0 0x211 @1 \"M1\" @5 1 @23 10\n"
                           "record \"Anim\" size 1\n";
        // The experience table of the role-playing units.
        for (int32_t row = 0; row < ExperienceRows; ++row)
            text += "record \"Level" + std::to_string(row) + "\" size 12 @0 0 @1 0 @2 0\n";
        partest::LoadText(text);
        LoadExperienceTable(FindRecordByName("Level0"));
        world = AddWorld(0);
        own = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        other = AddPlayer(1, CGamePlayer::ControlComputer, 0);
    }
    void TearDown() override
    {
        for (CGeneric* object : m_held)
            object->Release();
        m_held.clear();
        ObjectFixture::TearDown();
    }

    // An object of a type placed at a cell of a level, owned by a player or none; held by the test until its end.
    template <class T = CMapObject>
    T* Place(const char* type, CPlayer* owner, int32_t x, int32_t y, int32_t level = 0)
    {
        CGeneric* object = CreateGameObject(FindRecordByName(type), owner, 0, 0);
        EXPECT_NE(object, nullptr) << type;
        if (object == nullptr)
            return nullptr;
        object->CreatePos(x, y, level, 0, 0, 0);
        m_held.push_back(object);
        return dynamic_cast<T*>(object);
    }

    CW* world = nullptr;
    CPlayer* own = nullptr;
    CPlayer* other = nullptr;

private:
    std::vector<CGeneric*> m_held;
};
