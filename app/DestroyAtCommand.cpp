/*
 * Turns a console line with two cell numbers into one killing hit on the object standing there.
 * The checks go from the developer gate to the text, the cell and the object; a failure after the
 * gate is traced and answers 0, and nothing in the game is changed before all of them have passed.
 */
#include "app/DestroyAtCommand.h"

#include "app/ConsoleScan.h"
#include "app/DeveloperConsole.h"
#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CRefPtr.h"
#include "core/ConsoleNames.h"
#include "core/TraceLog.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/CellLookups.h"
#include "objects/units/CMoveable.h"
#include "world/CW.h"
#include "world/CellLayers.h"

int32_t ConsoleDestroyAt(const char* text)
{
    if (!DeveloperGateOpen())
        return 0;
    int32_t cell[2] = {0, 0};
    if (!ScanAll(text, "%d %d", cell))
    {
        TraceLog("Game.DestroyAt: give X Y\n");
        return 0;
    }
    const CW* world = ShownWorld();
    const int32_t x = cell[0];
    const int32_t y = cell[1];
    // The right and bottom edges are exclusive: in a rectangle from 0 to 128, cell 127 is accepted
    // and 128 refused.
    if (world == nullptr || x < world->m_rect.left || x >= world->m_rect.right || y < world->m_rect.top ||
        y >= world->m_rect.bottom || !IsCellInside(x, y))
    {
        TraceLog("Game.DestroyAt: no cell %d, %d in the world shown\n", x, y);
        return 0;
    }
    CRefPtr<CMapObject> object;
    if (GetObjectInCell(x, y, 0, object, nullptr) == 0 || object.Get() == nullptr || !object->IsLinked())
    {
        TraceLog("Game.DestroyAt: nothing stands on %d, %d\n", x, y);
        return 0;
    }
    const CParRecord* type = object->GetTypeRecord();
    // Traced before the hit, so that the type and its name are read from an object that still
    // stands.
    TraceLog("Game.DestroyAt: %s at %d, %d at tick %u\n",
             type != nullptr && type->GetName() != nullptr ? type->GetName() : "?", x, y, CGame::GetGameTick());
    // All its hit points, without an attacker, at its own position.
    const CShort3 position = object->GetPosition();
    // Units that can move take the hit through TakeDamage, everything else through Hit.
    if (CMoveable* unit = object->AsMoveable())
        unit->TakeDamage(position, -1, nullptr, nullptr);
    else
        object->Hit(position, -1, nullptr, 0);
    return 1;
}

void RegisterDestroyAtCommand()
{
    CConsoleVar command;
    command.InitCommandRetIntStr(ConsoleNames::GameDestroyAt, ConsoleDestroyAt)
        .SetHelp("Kills the object on a cell of level 0 of the world shown: \"X Y\" (debugging switch).");
    RegisterConsoleVar(command);
}
