// Objects files are downloaded with game types: any text must place what its good lines name around a point of a
// small world, or nothing, without harm. The first byte is the rotation (any value, negative ones too); the rest is
// the file's text.
#include "app/state/LogicClasses.h"
#include "core/CMemoryStream.h"
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "objects/CClassRegistry.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/natives/ObjectsFile.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/fuzz/FuzzGameWorld.h"
#include "tests/support/FakeMeshes.h"
#include "tools/partext/ParText.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{

// The types the seeds name: units (one a shop unit), a building and a gate, a teleport, a rock and a corner piece
// that keeps a variant.
constexpr const char* kTypes = R"(
category type 5
record "Soldier" size 135 @0 0x300111 @1 "M1" @23 100 @99 1 1 1 1 1 1 @109 "Poses"
record "Merchant" size 135 @0 0x8300111 @1 "M1" @23 100 @99 1 1 1 1 1 1 @109 "Poses"
record "Poses" size 260 @19 1 @20 1
category type 6
record "Hall" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 0 @94 0x4010
record "Gatehouse" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 3 @94 0x4010
category type 3
record "Teleport" size 40 @0 0x1040211 @1 "M1" @33 11
record "Rock" size 50 @0 0x211 @1 "M1" @33 0x8000
record "Corner" size 50 @0 0x211 @1 "M1" @33 0x800
)";

void SetUp()
{
    DiscardTraceLog();
    RegisterLogicClasses(CClassRegistry::Program());
    RegisterScriptClasses();
    RegisterDefaultUnitScripts();
    LoadParTextIntoDatabase(kTypes);
    static testsupport::FakeMeshes meshes;
    CMeshInfo unit;
    unit.m_name = "M1";
    for (uint16_t& length : unit.m_animLengths)
        length = 1;
    meshes.Register(unit);
    CMeshInfo hall = unit;
    hall.m_name = "Hall3";
    hall.m_height = 600;
    for (int32_t q = 0; q < 4; ++q)
    {
        hall.m_footprints[q] = 0x5000EEE0u;
        for (int16_t& h : hall.m_cornerHeights[q])
            h = 0;
    }
    meshes.Register(hall);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 16))
        return 0;
    static bool ready = (SetUp(), true);
    (void)ready;
    ResetCellLayersForTests();
    CW* world = fuzzsupport::AddEmptyCurrentWorld();
    CGamePlayer* side = fuzzsupport::AddHumanSide();
    CPlayer* player = side->GetPlayer(0);
    if (player != nullptr && size > 1)
    {
        std::vector<uint8_t> text(data + 1, data + size);
        uint8_t* bytes = text.data();
        auto length = static_cast<int32_t>(text.size());
        CMemoryStream stream(&bytes, &length, CStream::ModeRead);
        objectsfile::LoadObjectsFromStream(player, 32, 32, 0, static_cast<int8_t>(data[0]), stream);
        stream.Close();
    }
    DestroyWorlds(world, 0);
    RemoveGamePlayers(nullptr);
    ResetCellLayersForTests();
    return 0;
}
