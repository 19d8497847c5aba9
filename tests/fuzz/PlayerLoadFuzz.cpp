// Reads a side's record (class 0x202) or a game player's (class 0x402) through an object archive from arbitrary
// bytes, with their computer players, commands, companions, game players and plain units: every input must be
// refused or read, never crash; what was read is stepped, told of a removed world, saved again and cleared.
#include "ai/CAIPlayer.h"
#include "ai/CGamePlayerRef.h"
#include "core/CMemoryStream.h"
#include "core/TraceLog.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/fuzz/KeepingFactory.h"

#include <cstddef>
#include <cstdint>

namespace
{

constexpr uint32_t kUnitClass = 0x7F000111;

// A unit that saves its reference part only.
class FuzzUnit : public CActive
{
public:
    uint32_t GetClassId() const override { return kUnitClass; }
    int Load(CStream& stream) override { return CRefObject::Load(stream); }
    int Save(CStream& stream) override { return CRefObject::Save(stream); }
};

// Makes the classes a side's record refers to; game players are deleted first, as they release the sides, markers
// and companions they hold.
void MakePlayerClasses(fuzzsupport::KeepingFactory& factory)
{
    factory.Make<CGamePlayer>(ClassIds::GamePlayer, 0);
    factory.Make<CPlayer>(ClassIds::Player, 1);
    factory.Make<CCommand>(ClassIds::Command, 2);
    factory.Make<CAIPlayer>(ClassIds::AIPlayer, 3);
    factory.Make<CGamePlayerRef>(ClassIds::GamePlayerRef, 3);
    factory.Make<FuzzUnit>(kUnitClass, 3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 14))
        return 0;
    static bool ready = (DiscardTraceLog(), true);
    (void)ready;
    fuzzsupport::KeepingFactory factory;
    MakePlayerClasses(factory);
    // Each reference in the bytes takes at least four of them. The counts are raised before the archive closes:
    // closing lets go of references their readers did not keep, which must not free what a link still points to.
    CSerializable* object =
        fuzzsupport::ReadOneObject(factory, data, size, [&] { factory.HoldOn(static_cast<int32_t>(size / 4) + 4); });
    if (auto* side = dynamic_cast<CGamePlayer*>(object))
    {
        side->TickStep(0);
        uint8_t* out = nullptr;
        int32_t outSize = 0;
        {
            CMemoryStream writer(&out, &outSize, CStream::ModeWrite);
            side->Save(writer);
            writer.Close();
        }
        delete[] out;
        return 0;
    }
    auto* player = dynamic_cast<CPlayer*>(object);
    if (player != nullptr)
    {
        player->ExecuteCommands(0);
        player->OnWorldRemoved(nullptr);
        uint8_t* out = nullptr;
        int32_t outSize = 0;
        {
            CMemoryStream writer(&out, &outSize, CStream::ModeWrite);
            player->Save(writer);
            writer.Close();
        }
        delete[] out;
        player->ClearObjectLists();
    }
    return 0;
}
