#pragma once

// The role-playing inventory tests' types and fixture: a hero, a merchant, potions, gems, a set, weapons to learn,
// holders and a depot chest.
#include "app/state/CGame.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/CShopUnit.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "tests/objects/RPGUnitFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>


// Hero: capacity 20 + strength 10 / 2 = 25, level 0, magic 40; Gold is its money artefact. Potions heal by their
// value (flag 0x20) or fully (flag 1); Strong needs level 3. Gem weighs 2, Boulder 30, Brick 10 and Feather
// nothing; Bound may neither be sold nor stored. Helm, Mail and Boots form set 7, whose bonus is Crest. Snare and
// Cage are kind-1 holders the hero may lay, Net a kind-3 one it may not; the lessons teach the Axe (60 damage a
// shot) and the Stick (1); the Gauntlet's form needs strength 12; a Relic stays in its level.
inline constexpr const char* kItemTypes = R"(
category type 5
record "Hero" size 181 @0 0x4300111 @1 "Long" @23 100 @25 10 20 30 0 0 @38 40 @51 1 @62 "Sword" @99 1 1 1 1 1 1 @109 "Fight" @135 10 @138 20 @143 "Snare" @148 "Gold"
record "Merchant" size 136 @0 0x8300111 @1 "Long" @23 100 @99 1 1 1 1 1 1 @109 "Fight"
record "Sword" size 64 @0 0x121 @1 "M2" @38 1 @52 "Cut" @56 1 @57 1
record "Cut" size 59 @0 0x10411 @1 "M1" @33 1 @38 3 1 0 0 0
record "Fight" size 260 @19 1 @20 1
record "Gold" size 68 @0 0x14040211 @1 "M1" @57 0x200
record "Small" size 68 @0 0x14040211 @1 "M1" @50 10 @57 0x20 @61 10 @62 1 @63 1
record "Medium" size 68 @0 0x14040211 @1 "M1" @50 30 @57 0x20 @61 20 @62 1 @63 1
record "Full" size 68 @0 0x14040211 @1 "M1" @57 1 @61 50 @62 1 @63 1
record "Strong" size 68 @0 0x14040211 @1 "M1" @50 5 @57 0x20 @61 10 @62 1 @63 1 @64 3
record "Gem" size 68 @0 0x14040211 @1 "M1" @61 40 @62 1 @63 2
record "Boulder" size 68 @0 0x14040211 @1 "M1" @61 1 @62 1 @63 30
record "Brick" size 68 @0 0x14040211 @1 "M1" @61 1 @62 1 @63 10
record "Feather" size 68 @0 0x14040211 @1 "M1"
record "Bound" size 68 @0 0x14040211 @1 "M1" @57 0x40000 @61 10 @62 1 @63 1
record "HelmForm" size 68 @0 0x14040211 @1 "M1" @61 5 @63 1
record "Chest" size 51 @0 0x211 @1 "M1" @50 5
record "Snare" size 76 @0 0x44040211 @1 "M1" @52 1 @53 1 @63 1
record "Cage" size 76 @0 0x44040211 @1 "M1" @52 1 @53 1 @63 1
record "Net" size 76 @0 0x44040211 @1 "M1" @52 3 @63 1
record "AxeLesson" size 70 @0 0x34040211 @1 "M1" @63 1 @68 "Axe"
record "StickLesson" size 70 @0 0x34040211 @1 "M1" @63 1 @68 "Stick"
record "GauntForm" size 68 @0 0x14040211 @1 "M1" @63 1 @66 12
record "Relic" size 68 @0 0x14040211 @1 "M1" @57 0x20000 @61 1 @62 1
record "Chop" size 59 @0 0x10411 @1 "M1" @33 1 @38 60 0 0 0 0
record "Tap" size 59 @0 0x10411 @1 "M1" @33 1 @38 1 0 0 0 0
category type 2
record "Helm" size 53 @0 0x421 @1 "M1" @24 1 @32 7 @35 "HelmForm"
record "Mail" size 53 @0 0x421 @1 "M1" @24 2 @32 7
record "Boots" size 53 @0 0x421 @1 "M1" @24 3 @32 7
record "Crest" size 53 @0 0x421 @1 "M1" @24 4 @33 7
record "Gauntlet" size 53 @0 0x421 @1 "M1" @24 5 @35 "GauntForm"
record "Axe" size 64 @0 0x121 @1 "M2" @24 0 @25 1 @38 1 @52 "Chop" @56 1 @57 1
record "Stick" size 64 @0 0x121 @1 "M2" @24 0 @25 1 @38 1 @52 "Tap" @56 1 @57 1
)";

class RPGItems : public RPGUnitFixture
{
protected:
    void SetUp() override
    {
        RPGUnitFixture::SetUp();
        StartUnits(kItemTypes, NoBlue);
        m_hero = Place<CRPGUnit>("Hero", 10, 10);
    }

    using RPGUnitFixture::Place;
    // A unit of the red player.
    template <class T>
    T* Place(const char* type, int32_t x, int32_t y)
    {
        return RPGUnitFixture::Place<T>(type, m_red, x, y);
    }
    // An object that is never placed (an artefact offered to the hero, a depot): the test holds its only reference.
    CGeneric* Loose(const char* type)
    {
        CGeneric* object = CreateGameObject(FindRecordByName(type), nullptr, 1, 0);
        EXPECT_NE(object, nullptr) << type;
        if (object != nullptr)
            m_loose.push_back(object);
        return object;
    }
    int32_t Id(const char* name) { return FindRecordByName(name); }
    void Carry(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            m_hero->GetCharacterData().m_artefacts.Add(Id(name));
        m_hero->UpdateWeight();
    }
    std::vector<int32_t> Carried() const
    {
        const CIntArray& list = m_hero->GetCharacterData().m_artefacts;
        return std::vector<int32_t>(list.GetData(), list.GetData() + list.GetSize());
    }
    int32_t CountCarried(const char* name)
    {
        int32_t count = 0;
        for (int32_t type : Carried())
            count += type == Id(name) ? 1 : 0;
        return count;
    }

    CRPGUnit* m_hero = nullptr;
};
