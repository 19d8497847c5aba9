#pragma once

// A small game for the game-object natives: two enemy sides in one world, units of both with a weapon, a
// role-playing unit, a building, a passive object and a weapon item, all placed, and a unit script (native) whose
// answer to the question of what the unit is busy with a test sets. Natives are called by their position in the
// game-object class.
#include "core/CGuid.h"
#include "objects/CMapObject.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CMoveable.h"
#include "objects/units/HookPointCache.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/natives/GameObjectNativesBRows.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "tests/objects/ObjectFixture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

namespace gonbtest
{

// Soldiers: 100 hit points, 10 damage of class 0, a bow of 6 cells. Hero: a role-playing unit. Keep: a building.
// Rock: a passive object. The animation record gives the standing frame. Pikeman (free, 40 ticks to make) and
// Knight (120, made in a keep) rank by their price.
constexpr const char* kGameTypes = R"(
category type 5
record "Soldier" size 135 @0 0x300111 @1 "Long" @23 100 @40 10 @60 10 @93 2 @99 1 1 1 1 1 1 @109 "Poses"
record "Archer" size 135 @0 0x300111 @1 "Long" @23 100 @40 10 @60 10 @93 2 @99 1 1 1 1 1 1 @109 "Poses"
record "Flyer" size 135 @0 0x300111 @1 "Long" @23 100 @31 3 @99 1 1 1 1 1 1 @109 "Poses"
record "Hero" size 181 @0 0x4300111 @1 "Long" @23 100 @99 1 1 1 1 1 1 @109 "Poses"
record "Poses" size 260 @19 1 @20 1
record "Bow" size 64 @0 0x121 @1 "M2" @38 6 @48 40 @52 "Arrow" @56 2 @57 1 @58 10
record "Arrow" size 59 @0 0x10411 @1 "M1" @33 3 @34 64 @38 20
record "Keep" size 92 @0 0x10111 @1 "M1" @23 100
record "Rock" size 50 @0 0x211 @1 "M1" @33 0x8000
record "Shield" size 100 @0 0x821 @1 "M2" @24 -1 @37 1 @44 10
record "Pikeman" size 135 @0 0x300111 @1 "Long" @13 0 @14 40 @23 100 @95 -1 @99 1 1 1 1 1 1 @109 "Poses"
record "Knight" size 135 @0 0x300111 @1 "Long" @13 120 @14 10 @23 100 @94 "Keep" @99 1 1 1 1 1 1 @109 "Poses"
)";

const uint8_t kBusyScriptId[16] = {0x42, 0x55, 0x53, 0x59};

// The unit script: event 9 answers the object the unit is busy with (per unit).
class CBusyScript : public CNativeScript
{
public:
    uint32_t GetScriptKind() const override { return 1; }
    bool HasCommand(int32_t) const override { return false; }
    bool HasEvent(int32_t event) const override { return event == 9; }
    int32_t RunEvent(CScriptInstance& instance, int32_t, const int32_t*, int32_t) override
    {
        const auto found = busyWith.find(&instance);
        return found != busyWith.end() ? found->second : 0;
    }
    std::map<const CScriptInstance*, int32_t> busyWith;
};

class UnitNativesGame : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        m_meshes.Register(Mesh("Long", {40, 1, 1, 1}));
        partest::LoadText(kGameTypes);
        HookPointCache::Clear();
        RegisterDefaultUnitScripts();
        NativeScripts::Register(CGuid::FromBytes(kBusyScriptId), &m_script);
        BindScriptNatives();
        m_world = AddWorld(0);
        CCellLayers& layers = CellLayers();
        std::fill(std::begin(layers.height), std::end(layers.height), uint16_t{0});
        std::fill(std::begin(layers.referenceHeight), std::end(layers.referenceHeight), uint16_t{0});
        m_red = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        m_blue = AddPlayer(1, CGamePlayer::ControlHuman, 0);
    }
    void TearDown() override
    {
        for (CGeneric* object : m_objects)
        {
            object->UnregisterNet(0);
            object->ReleaseHeld(0);
            object->Release();
        }
        m_objects.clear();
        NativeScripts::Unregister(CGuid::FromBytes(kBusyScriptId));
        UnregisterDefaultUnitScripts();
        HookPointCache::Free();
        ObjectFixture::TearDown();
    }

    // A unit of the type for a side at a cell, seen by every side, with the busy script and a bow when asked.
    CMoveable* PlaceUnit(const char* type, CPlayer* owner, int32_t x, int32_t y, bool bow = true)
    {
        auto* unit = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName(type), owner, 1, 0));
        EXPECT_NE(unit, nullptr) << type;
        if (unit == nullptr)
            return nullptr;
        EXPECT_EQ(unit->CreatePos(x, y, 0, 0, 0, 0), 1) << type << " at " << x << "," << y;
        unit->SetSeenMask(0xFFFF);
        EXPECT_EQ(unit->AttachScriptById(CGuid::FromBytes(kBusyScriptId)), 1);
        if (bow)
        {
            CGeneric* item = CreateObjectOfType(FindRecordByName("Bow"));
            EXPECT_NE(item, nullptr);
            unit->AddEquipment(item, 0);
            item->Release();
        }
        m_objects.push_back(unit);
        return unit;
    }
    // A building (for a side) or a passive object (none) standing in a cell.
    CMapObject* PlaceObject(const char* type, CPlayer* owner, int32_t x, int32_t y)
    {
        CGeneric* made = owner != nullptr ? CreateGameObject(FindRecordByName(type), owner, 1, 0)
                                          : CreateObjectOfType(FindRecordByName(type));
        CMapObject* object = made != nullptr ? made->AsMapObject() : nullptr;
        EXPECT_NE(object, nullptr) << type;
        if (object == nullptr)
            return nullptr;
        object->SetSingleCell(1);
        EXPECT_EQ(object->CreatePos(x, y, 0, 0, 0, 0), 1) << type;
        m_objects.push_back(object);
        return object;
    }
    // The unit's script answers event 9 with the object.
    void SetBusyWith(CMoveable* unit, CGeneric* object)
    {
        m_script.busyWith[unit->GetScriptInstance()] = static_cast<int32_t>(Handle(object));
    }

    static uint32_t Handle(CGeneric* object) { return gonb::HandleOf(object); }
    // Calls the native at a position of the game-object class with its argument words, the object first.
    static uint32_t Call(int32_t position, std::vector<uint32_t> arguments)
    {
        return CNativeTable::Instance().Call(
            {gonb::IndexOf(position), arguments.data(), static_cast<int32_t>(arguments.size()), nullptr, nullptr});
    }

    CBusyScript m_script;
    CW* m_world = nullptr;
    CPlayer* m_red = nullptr;
    CPlayer* m_blue = nullptr;
    std::vector<CGeneric*> m_objects;
};

} // namespace gonbtest
