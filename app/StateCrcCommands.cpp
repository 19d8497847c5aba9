/*
 * Changes one small piece of the loaded world on this peer alone, a cell's height or a unit's
 * position, so that its state differs from the other peers'. PerturbCommand checks the permission,
 * the world, the arguments and the cell's bounds in that order, then calls the helper for the
 * chosen word. The helpers rely on those checks and do not repeat them. The registration adds this
 * command next to the state CRC's own entries.
 */
#include "app/StateCrcCommands.h"

#include "app/ConsoleScan.h"
#include "app/DeveloperConsole.h"
#include "app/state/CGame.h"
#include "core/CShort3.h"
#include "core/ConsoleNames.h"
#include "core/Network2/CStateCrc.h"
#include "core/TraceLog.h"
#include "objects/CMapObject.h"
#include "objects/ClassIds.h"
#include "platform/Environment.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <cstdint>
#include <limits>
#include <string>

namespace
{

// The variable is read at each call. Unset counts as empty, and a value other than exactly "1"
// refuses.
bool PerturbAllowed()
{
    if (platform::GetEnvironmentValue("TARNHELVE_TEST_RUN").value_or("") == "1")
        return true;
    TraceLog("Game.Perturb: refused (only for test runs)\n");
    return false;
}

int32_t PerturbHeight(CW& world, int32_t x, int32_t y)
{
    const uint16_t height = CellLayers().height[CellIndex(x, y)];
    // One step up, except at 0xFFFF, which would wrap to 0 and so goes down to 0xFFFE. The cast
    // keeps the bits: 40000 becomes 40001, passed on as -25535.
    const int16_t changed = static_cast<int16_t>(height == 0xFFFF ? height - 1 : height + 1);
    world.SetHeight(changed, x, y);
    // The height is read again from the layer, so the trace shows what was stored.
    TraceLog("Game.Perturb: the height of cell %d, %d is %u at tick %u\n", x, y,
             static_cast<uint32_t>(CellLayers().height[CellIndex(x, y)]), CGame::GetGameTick());
    return 1;
}

// The live, free active object nearest to the cell's centre; the first of the walk on a tie.
CMapObject* NearestUnit(const CW& world, int32_t x, int32_t y)
{
    const CInt4 rect = world.GetCellRect();
    // A cell is 256 position units wide, so cell 10 has its centre at 2688.
    const int64_t centreX = x * 256 + 128;
    const int64_t centreY = y * 256 + 128;
    CMapObject* nearest = nullptr;
    int64_t best = std::numeric_limits<int64_t>::max();
    // The walk counts in blocks of four cells: a right edge of 128 cells becomes 32.
    objectgrid::Walk(rect.left / 4, rect.top / 4, rect.right / 4, rect.bottom / 4, true,
                     [&](CGeneric* object)
                     {
                         CMapObject* unit = object->AsMapObject();
                         // Held objects are passed over, and the class id must have all the bits
                         // of Active, not just some of them.
                         if (unit == nullptr || object->GetHolder() != nullptr ||
                             (object->GetClassId() & ClassIds::Active) != ClassIds::Active)
                             return;
                         // The differences are 64 bits wide because a square can reach 65535 *
                         // 65535, too much for 32 bits.
                         const int64_t dx = object->GetPosition().GetUX() - centreX;
                         const int64_t dy = object->GetPosition().GetUY() - centreY;
                         if (dx * dx + dy * dy < best)
                         {
                             best = dx * dx + dy * dy;
                             nearest = unit;
                         }
                     });
    return nearest;
}

int32_t PerturbPosition(const CW& world, int32_t x, int32_t y)
{
    CMapObject* unit = NearestUnit(world, x, y);
    if (unit == nullptr)
    {
        TraceLog("Game.Perturb: no unit to move near cell %d, %d\n", x, y);
        return 0;
    }
    CShort3 position = unit->GetPosition();
    // One unit east is 1/256 of a cell: 2688 becomes 2689. At 0xFFFF the step goes west instead,
    // as wrapping to 0 would throw the unit to the other end of the range.
    const uint16_t east = position.GetUX() == 0xFFFF ? 0xFFFE : static_cast<uint16_t>(position.GetUX() + 1);
    position.x = static_cast<int16_t>(east);
    unit->SetPosition(position, unit->GetDirection(), CMapObject::PositionLeave | CMapObject::PositionEnter);
    TraceLog("Game.Perturb: object of type %d moved to %u, %u at tick %u\n", unit->GetTypeId(),
             static_cast<uint32_t>(unit->GetPosition().GetUX()), static_cast<uint32_t>(unit->GetPosition().GetUY()),
             CGame::GetGameTick());
    return 1;
}

} // namespace

int32_t PerturbCommand(const char* text)
{
    int32_t cell[2] = {0, 0};
    std::string what;
    if (!PerturbAllowed())
        return 0;
    CW* world = CGame::GetCurrentWorld();
    // Without a world the text is not scanned, and both failures share the usage line.
    if (world == nullptr || !ScanAll(text, "%s %d %d", cell, &what))
    {
        TraceLog("Game.Perturb: height|position X Y, with a world loaded\n");
        return 0;
    }
    const CInt4 rect = world->GetCellRect();
    // The right and bottom edges lie outside: with a right edge of 128, cell 127 passes and 128 is
    // refused. PerturbHeight indexes the height layer with this cell, so the test must come first.
    if (cell[0] < rect.left || cell[0] >= rect.right || cell[1] < rect.top || cell[1] >= rect.bottom)
    {
        TraceLog("Game.Perturb: cell %d, %d is outside the world\n", cell[0], cell[1]);
        return 0;
    }
    if (what == "height")
        return PerturbHeight(*world, cell[0], cell[1]);
    if (what == "position")
        return PerturbPosition(*world, cell[0], cell[1]);
    TraceLog("Game.Perturb: \"%s\" is neither height nor position\n", what.c_str());
    return 0;
}

void RegisterStateCrcConsoleEntries()
{
    RegisterStateCrcEntries();
    // Registered in ordinary runs as well, since PerturbAllowed decides when the command is
    // called.
    RegisterTextCommand({ConsoleNames::GamePerturb}, PerturbCommand,
                        "Game.Perturb height|position X Y: changes a cell's height or the nearest unit's position on "
                        "this peer only (test runs).");
}
