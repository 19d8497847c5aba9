#pragma once

// The send-platoon fixture's side with a human enemy (player 3) in the same world: units of both sides that record
// the commands they get with their targets, buildings of a kind standing off the map's bookkeeping, tower types and a
// unit that can man towers, and a platoon script that lets a unit go when it is asked to (command 115).
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "objects/CCommand.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CScriptHandles.h"
#include "tests/ai/SendPlatoonFixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace enemyfix
{

// Two tower types, a unit that can man towers (type unit flag 0x4), a gate that needs no crew (type flag 0x20000)
// and a factory that counts as closed (type flag 0x40000).
inline constexpr const char* kTypes = R"(
category race 1 type 4
record "Watch" size 125 @0 0x10111 @1 "Small" @13 10 @23 100 @92 5 @94 0x10
category race 1 type 4
record "Spire" size 125 @0 0x10111 @1 "Small" @13 10 @23 100 @92 5 @94 0x10
category race 1 type 4
record "OpenGate" size 125 @0 0x10111 @1 "Small" @13 10 @23 100 @92 3 @94 0x20010
category race 1 type 4
record "Fort" size 125 @0 0x10111 @1 "Small" @13 10 @23 100 @92 1 @94 0x40010
category race 1 type 1
record "Lookout" size 135 @0 0x1300111 @1 "M1" @13 60 @23 200 @92 4 @94 "Hall" @109 "Anim"
)";

// A command as a unit got it: through its class command handler or its general entry, its number, first position
// and target.
struct SGiven
{
    bool general = false;
    int32_t number = 0;
    CByte3 pos;
    CGeneric* target = nullptr;
};

// A recording soldier that may carry a weapon, stand in a tower or be out of the game.
class Trooper : public platoonfix::Soldier
{
public:
    using Soldier::Soldier;
    int32_t SetCommand(CCommand* command) override
    {
        given.push_back({false, command->m_nCom, command->m_pos1, command->GetTarget()});
        inPlatoonWhenGiven.push_back(GetPlatoon() != nullptr);
        return Soldier::SetCommand(command);
    }
    int32_t SetCommand(CCommand* command, int32_t acknowledge, int32_t allAccept, int32_t replaceMove) override
    {
        given.push_back({true, command->m_nCom, command->m_pos1, command->GetTarget()});
        inPlatoonWhenGiven.push_back(GetPlatoon() != nullptr);
        return Soldier::SetCommand(command, acknowledge, allAccept, replaceMove);
    }
    CGeneric* GetAttachedObject() override { return armed ? this : nullptr; }
    void MountInTower() { m_dwMoveFlags |= MoveTowerUnit; }
    void MarkDead() { m_flags &= ~FlagLinked; }

    // The numbers of the commands given, in order.
    std::vector<int32_t> Numbers() const
    {
        std::vector<int32_t> numbers;
        for (const SGiven& g : given)
            numbers.push_back(g.number);
        return numbers;
    }

    bool armed = false;
    std::vector<SGiven> given;
    std::vector<bool> inPlatoonWhenGiven;
};

// A building of a kind standing on a cell and level, off the map's bookkeeping.
class Post : public CBuilding
{
public:
    Post(CPlayer* owner, int32_t type, int32_t kind, int32_t x, int32_t y, int32_t level)
    {
        InitFromType(type);
        SetKind(kind);
        SetPlayer(owner);
        m_flags |= FlagLinked | FlagActive;
        m_ptLoc.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                     static_cast<uint16_t>(level << 13));
    }
    void MarkOutOfService() { m_flags &= ~FlagActive; }
};

// The default platoon script that also lets the unit named by a command 115 leave the platoon.
class ReleasingScript : public platoonfix::PlatoonScript
{
public:
    static constexpr int32_t RemoveUnit = 115;

    int32_t RunCommand(CScriptInstance& instance, int32_t command, const int32_t* arguments, int32_t count) override
    {
        if (command == RemoveUnit && count > 0)
        {
            auto* unit =
                dynamic_cast<CGeneric*>(CScriptHandles::Global().Resolve(static_cast<uint32_t>(arguments[0]), 0));
            if (unit != nullptr && unit->AsMoveable() != nullptr)
                unit->AsMoveable()->SetPlatoon(nullptr, 1);
        }
        return PlatoonScript::RunCommand(instance, command, arguments, count);
    }
};

} // namespace enemyfix

class EnemySideFixture : public SendPlatoonFixture
{
protected:
    static constexpr int32_t EnemyNumber = 3;

    void SetUp() override
    {
        SendPlatoonFixture::SetUp();
        // Platoons made from now on run the releasing script; the base fixture restores the registration.
        NativeScripts::Register(CAIPlatoon::DefaultScriptId, &m_releasingScript);
        m_enemy = AddPlayer(EnemyNumber, CGamePlayer::ControlHuman, 0);
        ASSERT_NE(m_enemy, nullptr);
    }
    void TearDown() override
    {
        m_ai->m_aBuildings.SetSize(0, -1, 1);
        for (CPlayer* side : {m_side, m_enemy})
        {
            for (CPlayerUnitList** list : {side->GetBuildings(), side->GetBuildingsOfKind7()})
            {
                delete *list;
                *list = nullptr;
            }
        }
        CPlayerUnitList*& enemyUnits = *m_enemy->GetUnits();
        delete enemyUnits;
        enemyUnits = nullptr;
        for (CGeneric* object : m_objects)
            object->Release();
        m_objects.clear();
        SendPlatoonFixture::TearDown();
    }
    std::string ExtraTypes() const override { return std::string(platoonfix::kExtraTypes) + enemyfix::kTypes; }

    static void List(CPlayerUnitList** holder, CGeneric* object)
    {
        if (*holder == nullptr)
            *holder = new CPlayerUnitList();
        object->AddRef();
        (*holder)->Add(object);
    }
    // A unit of the side (listed with its units) or of the enemy.
    enemyfix::Trooper* Troop(const char* type, int32_t x, int32_t y, int32_t level = 0, CPlayer* owner = nullptr)
    {
        CPlayer* side = owner != nullptr ? owner : m_side;
        auto* unit = new enemyfix::Trooper(side, Type(type), x, y, level);
        if (side == m_side)
            m_units.push_back(unit);
        else
            m_objects.push_back(unit);
        List(side->GetUnits(), unit);
        return unit;
    }
    // A building of a side, listed with its buildings.
    enemyfix::Post* Building(const char* type, int32_t kind, int32_t x, int32_t y, int32_t level = 0,
                             CPlayer* owner = nullptr)
    {
        CPlayer* side = owner != nullptr ? owner : m_side;
        auto* building = new enemyfix::Post(side, Type(type), kind, x, y, level);
        m_objects.push_back(building);
        List(side->GetBuildings(), building);
        return building;
    }
    // A platoon of the side (locked when asked) that takes the unit in.
    CAIPlatoon* Join(enemyfix::Trooper* unit, bool locked)
    {
        CAIPlatoon* platoon = m_ai->MakePlatoon();
        EXPECT_NE(platoon, nullptr);
        if (platoon == nullptr)
            return nullptr;
        platoon->SetStateBits(CAIPlatoon::StateLocked, locked ? 1 : 0);
        EXPECT_EQ(unit->SetPlatoon(platoon, 1), 1);
        return platoon;
    }

    enemyfix::ReleasingScript m_releasingScript;
    CPlayer* m_enemy = nullptr;
    std::vector<CGeneric*> m_objects;
};
