// Object lines of levels and the level editor: any line must make and place an object, or nothing, without harm;
// what is made is written back as a line and read again.
#include "app/state/CGame.h"
#include "app/state/LogicClasses.h"
#include "core/TraceLog.h"
#include "objects/CClassRegistry.h"
#include "objects/CGeneric.h"
#include "objects/CParamDatabase.h"
#include "objects/ObjectLines.h"
#include "players/CGamePlayer.h"
#include "tests/support/DefaultTerrain.h"
#include "tools/partext/ParText.h"
#include "world/CW.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

constexpr const char* kTypes = R"(
category race 1 type 1
record "Knight" size 92 @0 0x111 @1 "Dev\Unit" @23 200 @62 "Sword"
category type 4
record "Keep" size 125 @0 0x10111 @1 "Dev\Building" @23 1000
category type 2
record "Sword" size 37 @0 0x21 @1 "Dev\Stone"
record "Shield" size 37 @0 0x21 @1 "Dev\Stone"
category type 3
record "Bridge" size 50 @0 0x211 @1 "Dev\Stone" @33 2
record "Corner" size 50 @0 0x211 @1 "Dev\Stone" @33 0x800
record "Rock" size 50 @0 0x211 @1 "Dev\Stone" @23 50
record "Walker" size 135 @0 0x300111 @1 "Dev\Unit" @109 "Anim"
record "Anim" size 1
)";

void SetUp()
{
    DiscardTraceLog();
    RegisterLogicClasses(CClassRegistry::Program());
    LoadParTextIntoDatabase(kTypes);
    // The default terrain of empty maps stays loaded for the whole run.
    static testsupport::DefaultTerrain terrain;
    for (int32_t number : {1, 8, 13})
    {
        auto* player = new CGamePlayer();
        player->Init(1u << number, number, 0, number == 1 ? CGamePlayer::ControlHuman : CGamePlayer::ControlComputer, 0,
                     0, nullptr);
        AddGamePlayer(player);
    }
}

} // namespace

// Each line of the input is read with an origin and filter taken from the first byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (SetUp(), true);
    (void)ready;
    if (size == 0 || size > 1 << 16)
        return 0;
    const uint8_t options = data[0];
    auto* world = new CW();
    world->CreateEmpty(64, 64, 0, 0);
    AddWorld(world, 0);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        CGeneric* object =
            CreateObjectFromText(line.c_str(), 0, options & 1, options >> 4, (options >> 1) & 7, (options >> 3) & 1);
        CStr written;
        if (object != nullptr && WriteObjectAsText(object, 0, 0, written))
            CreateObjectFromText(written, 0, 0, 0, 0, 0);
    }
    DestroyWorlds(world, 0);
    return 0;
}
