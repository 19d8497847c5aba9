#pragma once

// The catalogue's computer side with a race that makes platoons, units that record the commands they get, magic
// items of several kinds, a platoon script that records what it hears and takes in the units it is given, and the
// draws of random stream 7 with their tags.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "core/CGuid.h"
#include "core/GameRandom.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/equipment/CMagic.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/ai/CatalogueFixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platoonfix
{

// The platoons' race record and type, a fighter of category A that keeps its own modes, and magic of the kinds 1,
// 9, 25, 0 and 30.
inline constexpr const char* kExtraTypes = R"(
category type 5
record "Filler" size 92 @0 0x111 @1 "M1"
record "Troop" size 92 @0 0x20111 @1 "M1"
category race 1 type 10
record "Race1" size 46 @44 "Troop"
category race 1 type 1
record "Keeper" size 135 @0 0x1300111 @1 "M1" @92 0x100 @109 "Anim"
category race 0 type 2
record "Shield" size 100 @0 0x821 @1 "Zero" @37 1
record "Teleport" size 100 @0 0x821 @1 "Zero" @37 9
record "FireWall" size 100 @0 0x821 @1 "Zero" @37 25
record "KindZero" size 100 @0 0x821 @1 "Zero" @37 0
record "KindThirty" size 100 @0 0x821 @1 "Zero" @37 30
)";

struct Sent
{
    int32_t number;
    CByte3 pos;
    friend bool operator==(const Sent&, const Sent&) = default;
};

inline std::vector<int32_t> Numbers(const std::vector<Sent>& sent)
{
    std::vector<int32_t> numbers;
    for (const Sent& s : sent)
        numbers.push_back(s.number);
    return numbers;
}

// A magic item of a type of the database.
class Spell : public CMagic
{
public:
    explicit Spell(int32_t type)
    {
        m_nTypeId = type;
        m_pTypeRecord = CParamDatabase::Instance().GetRecord(type);
    }
};

// A unit of a type of the database standing on a cell; its class is its type's. It records the commands of its class
// command handler and of its general entry instead of acting on them.
class Soldier : public CMoveable
{
public:
    Soldier(CPlayer* side, int32_t type, int32_t x, int32_t y, int32_t level)
    {
        m_nTypeId = type;
        m_pTypeRecord = CParamDatabase::Instance().GetRecord(type);
        m_classId = m_pTypeRecord != nullptr ? static_cast<uint32_t>(m_pTypeRecord->GetInt(0)) : 0;
        m_flags |= FlagLinked | FlagActive;
        SetPlayer(side);
        m_ptLoc.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                     static_cast<uint16_t>(level << 13));
    }
    ~Soldier() override { CActive::SetCurrentCommand(nullptr); }
    uint32_t GetClassId() const override { return m_classId; }
    int32_t SetCommand(CCommand* command) override
    {
        classCommands.push_back({command->m_nCom, command->m_pos1});
        return 1;
    }
    int32_t SetCommand(CCommand* command, int32_t, int32_t, int32_t) override
    {
        generalCommands.push_back({command->m_nCom, command->m_pos1});
        return 1;
    }
    void AddMagic(int32_t type)
    {
        auto* spell = new Spell(type);
        AddEquipment(spell, 0);
        spell->Release();
    }
    // The unit stands on the map (a building's new unit is not placed yet when its side hears of it).
    void MarkPlaced() { m_flags |= FlagPlaced; }
    // The unit's current command becomes one of the number.
    void SetCurrent(uint16_t number)
    {
        auto* command = new CCommand(number);
        CActive::SetCurrentCommand(command);
        command->Release();
    }

    std::vector<Sent> classCommands;
    std::vector<Sent> generalCommands;

private:
    uint32_t m_classId = 0;
};

// What a platoon's script heard: the command, its first argument, and the unit named by a command 114.
struct Heard
{
    CAIPlatoon* platoon;
    int32_t command;
    int32_t argument;
    CGeneric* unit;
};

// Stands in for the default platoon script: records the commands and lets the unit of a command 114 join.
class PlatoonScript : public CNativeScript
{
public:
    static constexpr int32_t AddUnit = 114;

    uint32_t GetScriptKind() const override { return CAIPlatoon::ScriptClass; }
    bool HasCommand(int32_t) const override { return true; }
    int32_t RunCommand(CScriptInstance& instance, int32_t command, const int32_t* arguments, int32_t count) override
    {
        auto* platoon = dynamic_cast<CAIPlatoon*>(instance.GetObject());
        if (command < 5)
            return 1;
        const int32_t argument = count > 0 ? arguments[0] : 0;
        CGeneric* unit = nullptr;
        if (command == AddUnit)
        {
            unit = dynamic_cast<CGeneric*>(CScriptHandles::Global().Resolve(static_cast<uint32_t>(argument), 0));
            if (unit != nullptr && unit->AsMoveable() != nullptr && platoon != nullptr)
                unit->AsMoveable()->SetPlatoon(platoon, 1);
        }
        heard.push_back({platoon, command, argument, unit});
        return 1;
    }

    // The commands one platoon heard, in order.
    std::vector<Heard> Of(const CAIPlatoon* platoon) const
    {
        std::vector<Heard> of;
        for (const Heard& h : heard)
        {
            if (h.platoon == platoon)
                of.push_back(h);
        }
        return of;
    }

    std::vector<Heard> heard;
};

struct Draw
{
    int32_t tag;
    int32_t result;
};

inline std::vector<Draw>& Draws()
{
    static std::vector<Draw> draws;
    return draws;
}

inline void RecordDraw(int stream, int32_t tag, int32_t result)
{
    if (stream == 7)
        Draws().push_back({tag, result});
}

} // namespace platoonfix

class PlatoonFixture : public CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        m_previousScript = NativeScripts::Find(CAIPlatoon::DefaultScriptId);
        NativeScripts::Register(CAIPlatoon::DefaultScriptId, &m_script);
        for (int i = 0; i < GameSeedCount; ++i)
            m_seeds[i] = g_gameSeeds[i];
        platoonfix::Draws().clear();
        SetRandomTraceHook(platoonfix::RecordDraw);
        m_ai->m_nStartX = 30;
        m_ai->m_nStartY = 31;
    }
    void TearDown() override
    {
        SetRandomTraceHook(nullptr);
        for (int i = 0; i < GameSeedCount; ++i)
            g_gameSeeds[i] = m_seeds[i];
        // The units leave their platoons and the side's list before they go.
        for (platoonfix::Soldier* unit : m_units)
            unit->SetPlatoon(nullptr, 1);
        CPlayerUnitList*& listed = *m_side->GetUnits();
        delete listed;
        listed = nullptr;
        for (platoonfix::Soldier* unit : m_units)
            unit->Release();
        m_units.clear();
        // The computer player's platoons go with their scripts while the module is still there.
        m_ai->m_pHarvesterPlatoon.Reset();
        m_ai->m_pCategoryAPlatoon.Reset();
        m_ai->m_pCategoryBPlatoon.Reset();
        m_ai->m_pBuildersPlatoon.Reset();
        m_ai->m_aOffensivePlatoons.SetSize(0, -1, 1);
        m_ai->m_aDefensivePlatoons.SetSize(0, -1, 1);
        m_ai->m_pPlatoons.reset();
        NativeScripts::Unregister(CAIPlatoon::DefaultScriptId);
        if (m_previousScript != nullptr)
            NativeScripts::Register(CAIPlatoon::DefaultScriptId, m_previousScript);
        CatalogueFixture::TearDown();
    }
    std::string ExtraTypes() const override { return platoonfix::kExtraTypes; }

    // A unit of the side on the cell, listed in the side's units unless told otherwise.
    platoonfix::Soldier* Unit(const char* type, int32_t x, int32_t y, int32_t level = 0, bool listed = true)
    {
        auto* unit = new platoonfix::Soldier(m_side, Type(type), x, y, level);
        m_units.push_back(unit);
        if (listed)
        {
            CPlayerUnitList*& list = *m_side->GetUnits();
            if (list == nullptr)
                list = new CPlayerUnitList();
            unit->AddRef();
            list->Add(unit);
        }
        return unit;
    }
    // The platoons of the computer player after the index (the standing ones come first at the start-up).
    std::vector<CAIPlatoon*> Platoons(int32_t from = 0) const
    {
        std::vector<CAIPlatoon*> platoons;
        for (int32_t i = from; m_ai->m_pPlatoons != nullptr && i < m_ai->m_pPlatoons->GetSize(); ++i)
            platoons.push_back((*m_ai->m_pPlatoons)[i].Get());
        return platoons;
    }
    static std::vector<CActive*> Members(const CAIPlatoon* platoon)
    {
        std::vector<CActive*> members;
        for (int32_t i = 0; platoon != nullptr && i < platoon->GetMemberCount(); ++i)
            members.push_back(platoon->GetMember(i));
        return members;
    }
    static std::vector<int32_t> DrawTags()
    {
        std::vector<int32_t> tags;
        for (const platoonfix::Draw& draw : platoonfix::Draws())
            tags.push_back(draw.tag);
        return tags;
    }

    platoonfix::PlatoonScript m_script;
    CNativeScript* m_previousScript = nullptr;
    uint32_t m_seeds[GameSeedCount] = {};
    std::vector<platoonfix::Soldier*> m_units;
};
