// Reads a computer player's record (class 0x802) through an object archive from arbitrary bytes, with a side that
// saves nothing of its own, platoons, buildings and plain units that save their reference part: every input must be
// refused or read, never crash. What was read is stepped, checked for the bounds a load keeps (think speeds and the
// start-attacks time at least 1, the current base inside the base list, the tower rotations not negative), saved again
// and destroyed (its platoons detached, its tables released).
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/TraceLog.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "players/CPlayer.h"
#include "tests/fuzz/KeepingFactory.h"

#include <cstddef>
#include <cstdint>

namespace
{

constexpr uint32_t kUnitClass = 0x111;

class FuzzSide : public CPlayer
{
public:
    int Load(CStream& stream) override { return stream.IsGood() ? 1 : 0; }
    int Save(CStream& stream) override { return stream.IsGood() ? 1 : 0; }
};

template <uint32_t ClassId, class Base = CGeneric>
class FuzzPlain : public Base
{
public:
    uint32_t GetClassId() const override { return ClassId; }
    int Load(CStream& stream) override { return CRefObject::Load(stream); }
    int Save(CStream& stream) override { return CRefObject::Save(stream); }
};

// The computer player goes first: it detaches its platoons and releases what it holds while they still live.
void MakeClasses(fuzzsupport::KeepingFactory& factory)
{
    factory.Make<CAIPlayer>(ClassIds::AIPlayer, 0);
    factory.Make<FuzzPlain<ClassIds::AIPlatoon, CAIPlatoon>>(ClassIds::AIPlatoon, 1);
    factory.Make<FuzzPlain<ClassIds::Building>>(ClassIds::Building, 1);
    factory.Make<FuzzPlain<kUnitClass>>(kUnitClass, 1);
    factory.Make<FuzzSide>(ClassIds::Player, 2);
}

void Exercise(CAIPlayer& ai, const fuzzsupport::KeepingFactory& factory)
{
    ai.Step(0);
    for (int32_t i = -1; i <= CAIPlayer::ThinkSpeedCount; ++i)
    {
        if (ai.GetThinkSpeed(i) < 1)
            __builtin_trap();
    }
    if (ai.GetStartAttacksTime() < 1)
        __builtin_trap();
    if (!ai.m_aBaseSites.IsEmpty() && (ai.m_nCurrentSite < 0 || ai.m_nCurrentSite >= ai.m_aBaseSites.GetSize()))
        __builtin_trap();
    if (ai.m_nTowerTypeCounter < 0 || ai.m_nTowerSideCounter < 0 || ai.m_nTowerCounter < 0)
        __builtin_trap();
    uint8_t* out = nullptr;
    int32_t outSize = 0;
    {
        CObjectArchive writer;
        writer.SetClassFactory(&factory);
        writer.Attach(new CMemoryStream(&out, &outSize, CStream::ModeWrite));
        writer.WriteObjectRef(&ai);
        writer.Close();
    }
    delete[] out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    static bool ready = (DiscardTraceLog(), true);
    (void)ready;
    fuzzsupport::KeepingFactory factory;
    MakeClasses(factory);
    // Each reference in the bytes takes at least four of them. The counts are raised before the archive closes:
    // closing lets go of references their readers did not keep, which must not free what a link still points to.
    CSerializable* object =
        fuzzsupport::ReadOneObject(factory, data, size, [&] { factory.HoldOn(static_cast<int32_t>(size / 4) + 4); });
    if (auto* ai = dynamic_cast<CAIPlayer*>(object))
        Exercise(*ai, factory);
    return 0;
}
