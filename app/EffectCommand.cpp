/*
 * Turns one typed console line into one effect on the map. ConsoleEffect passes the gate, scans a
 * name and three numbers, checks the cell, then looks up the record by name. The class id held in
 * that record, not the typed name, tells PlaceEffect which kind of object to build. Failures on
 * the way end in 0, and from the record lookup on they also leave a trace line.
 */
#include "app/EffectCommand.h"

#include "app/ConsoleScan.h"
#include "app/DeveloperConsole.h"
#include "app/state/CGame.h"
#include "core/CShort3.h"
#include "core/TraceLog.h"
#include "objects/CExpl.h"
#include "objects/CExplosionSequence.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/effects/C40411.h"
#include "objects/effects/CSmoke.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"

#include <string>

namespace
{

// The trace id of the effects the console places.
constexpr int32_t EffectTraceTag = 900;
constexpr uint16_t EverySide = 0xFFFF;

// A smoke of the type set up and placed; false when its set-up failed.
template <class T>
bool PlaceSmoke(int32_t type, const CShort3& position)
{
    auto* smoke = new T(EffectTraceTag, position);
    if (smoke == nullptr)
        return false;
    // The type is applied before the mask and position, and a smoke that fails here gets neither.
    // Release below runs in both cases, so this function keeps no reference.
    const bool made = smoke->InitFromType(type) != 0;
    if (made)
    {
        smoke->SetPlayerMask(EverySide);
        smoke->SetPosition(position, CByte3(), CMapObject::PositionEnter);
        smoke->RandomizeFromPos();
    }
    smoke->Release();
    return made;
}

// The first matching class wins, and a class outside these five places nothing and answers false.
// Only the sequence branch uses the world.
bool PlaceEffect(int32_t type, uint32_t classId, const CShort3& position, CW* world)
{
    if (IsA(classId, ClassIds::Expl))
    {
        // PickExplosionType may put another type in place of the asked one, so the explosion is
        // made from the picked type; when it answers false nothing is made.
        int32_t picked = type;
        if (!PickExplosionType(type, position, picked))
            return false;
        CExpl* explosion = CExpl::MakeOfType(picked, EffectTraceTag, position, CByte3(), EverySide);
        if (explosion == nullptr)
            return false;
        explosion->Release();
        return true;
    }
    // Asked before Smoke: an id that passes both tests must become a CSmokeFire, not a plain
    // CSmoke.
    if (IsA(classId, ClassIds::SmokeFire))
        return PlaceSmoke<CSmokeFire>(type, position);
    if (IsA(classId, ClassIds::Smoke))
        return PlaceSmoke<CSmoke>(type, position);
    if (IsA(classId, ClassIds::C40411))
    {
        auto* fragment = new C40411();
        if (fragment == nullptr)
            return false;
        const bool made = fragment->InitFromType(type) != 0;
        if (made)
        {
            fragment->SetPlayerMask(EverySide);
            fragment->Setup(position, CByte3(), 0);
        }
        fragment->Release();
        return made;
    }
    if (IsA(classId, ClassIds::ExplosionSequence))
    {
        auto* sequence = new CExplosionSequence();
        if (sequence == nullptr)
            return false;
        sequence->Start(type, world, position, CByte3(), EverySide);
        sequence->Release();
        return true;
    }
    return false;
}

} // namespace

int32_t ConsoleEffect(const char* text)
{
    int32_t values[3] = {0, 0, 0};
    std::string name;
    if (!DeveloperGateOpen() || text == nullptr || !ScanAll(text, "%s %d %d %d", values, &name))
        return 0;
    CW* world = ShownWorld();
    const int32_t x = values[0];
    const int32_t y = values[1];
    const int32_t level = values[2];
    // The shown world must also be the game's current one. Right and bottom are exclusive: with
    // left 0 and right 128, x may be 0 to 127.
    if (world == nullptr || world != CGame::GetCurrentWorld() || x < world->m_rect.left ||
        x >= world->m_rect.right || y < world->m_rect.top || y >= world->m_rect.bottom || level < 0 ||
        level >= CCellLayers::Levels)
        return 0;
    const int32_t type = FindRecordByName(name.c_str());
    const CParRecord* record = type >= 0 ? GetParamRecord(type) : nullptr;
    if (record == nullptr)
    {
        TraceLog("Game.Effect: no type \"%s\"\n", name.c_str());
        return 0;
    }
    CShort3 position;
    // The level goes above the low 13 bits, which hold the ground height: level 1 with height
    // 0x100 gives 0x2100. The mask keeps a height from spilling into the level.
    position.SetU(CellCentre(x), CellCentre(y),
                  static_cast<uint16_t>((level << 13) | (GetGroundHeight(x, y, level) & 0x1FFF)));
    if (!PlaceEffect(type, static_cast<uint32_t>(record->GetInt(CGeneric::FieldClassId)), position, world))
    {
        TraceLog("Game.Effect: \"%s\" was not placed\n", name.c_str());
        return 0;
    }
    TraceLog("Game.Effect: \"%s\" at %d %d %d, tick %u\n", name.c_str(), x, y, level, CGame::GetGameTick());
    return 1;
}

void RegisterEffectCommand()
{
    RegisterTextCommand({"Game.Effect"}, ConsoleEffect,
                        "Game.Effect TYPE X Y LEVEL: places an effect of the type at the cell (debugging switch).");
}
