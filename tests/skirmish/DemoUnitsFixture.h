#pragma once

#include "app/state/CGame.h"
#include "core/CRefPtr.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/CParamDatabase.h"
#include "objects/ObjectCreation.h"
#include "objects/CActive.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"
#include "tests/skirmish/DemoSkirmishFixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace demoskirmish
{

// The skirmish with units of the tests' own put on the map, given orders and watched while the game steps. The
// objects made stay held until the test ends.
class DemoUnits : public DemoSkirmish
{
protected:
    void TearDown() override
    {
        m_made.clear();
        DemoSkirmish::TearDown();
    }

    // A unit of the type for the side on the first cell, ring by ring round (x, y), where it may stand.
    CMoveable* PlaceUnit(const char* type, CPlayer* owner, int32_t x, int32_t y)
    {
        auto made = CRefPtr<CGeneric>::Adopted(CreateGameObject(FindRecordByName(type), owner, 1, 0));
        auto* unit = dynamic_cast<CMoveable*>(made.Get());
        if (unit == nullptr)
            return nullptr;
        for (int32_t ring = 0; ring < 8; ++ring)
        {
            for (int32_t dy = -ring; dy <= ring; ++dy)
            {
                for (int32_t dx = -ring; dx <= ring; ++dx)
                {
                    if (std::max(std::abs(dx), std::abs(dy)) != ring || unit->CanStandOnCell(x + dx, y + dy, 0) == 0 ||
                        unit->CreatePos(x + dx, y + dy, 0, 0, 0, 1) == 0)
                        continue;
                    unit->SettleOnGround();
                    m_made.push_back(made);
                    return unit;
                }
            }
        }
        return nullptr;
    }
    // A command with a target object, given to the unit as its side's command execution gives it.
    static int32_t Order(CActive* unit, int32_t number, CGeneric* target)
    {
        auto* command = new CCommand(static_cast<uint16_t>(number));
        command->SetTarget(target);
        const int32_t answer = unit->SetCommand(command);
        command->Release();
        return answer;
    }
    // Steps the game until the test holds or the ticks run out; answers the ticks stepped, -1 when it never held.
    static int32_t StepUntil(const std::function<bool()>& done, int32_t ticks)
    {
        for (int32_t tick = 0; tick < ticks; ++tick)
        {
            if (done())
                return tick;
            CGame::Step(0);
        }
        return done() ? ticks : -1;
    }

    std::vector<CRefPtr<CGeneric>> m_made;
};

} // namespace demoskirmish
