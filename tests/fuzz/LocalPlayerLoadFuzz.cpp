// Reads the human player's controller (class 0x102) through an object archive from arbitrary bytes, with plain
// units and sides for its references: every input must be refused or read, never crash; what was read walks its
// selections and groups, steps, is told of a removed world and is saved again.
#include "core/CMemoryStream.h"
#include "core/TraceLog.h"
#include "objects/CActive.h"
#include "objects/ClassIds.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "tests/fuzz/KeepingFactory.h"

#include <cstddef>
#include <cstdint>

namespace
{

constexpr uint32_t kUnitClass = 0x7F300111;

// A unit that saves its reference part and a class word (as the unit of the controller's tests does).
class FuzzUnit : public CActive
{
public:
    uint32_t GetClassId() const override { return kUnitClass; }
    int Load(CStream& stream) override
    {
        const int result = CRefObject::Load(stream);
        stream.ReadUInt(m_word);
        // The stored count is whatever the bytes say: hold the unit well beyond every reference the bytes can name
        // (each takes at least four of at most 16 KiB), so that no release frees it before the factory does.
        m_refCount = 1 << 20;
        return result;
    }
    int Save(CStream& stream) override
    {
        const int result = CRefObject::Save(stream);
        stream.WriteUInt(m_word);
        return result;
    }

private:
    uint32_t m_word = 0;
};

// Makes the classes the record refers to; the controllers are deleted first.
void MakeControllerClasses(fuzzsupport::KeepingFactory& factory)
{
    factory.Make<CLocalPlayer>(ClassIds::LocalPlayer, 0);
    factory.Make<CPlayer>(ClassIds::Player, 1);
    factory.Make<FuzzUnit>(kUnitClass, 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 14))
        return 0;
    static bool ready = (DiscardTraceLog(), true);
    (void)ready;
    fuzzsupport::KeepingFactory factory;
    MakeControllerClasses(factory);
    CSerializable* object = fuzzsupport::ReadOneObject(factory, data, size);
    auto* controller = dynamic_cast<CLocalPlayer*>(object);
    if (controller == nullptr)
        return 0;
    // The side a damaged record names is no side of this game.
    controller->m_pPlayer = nullptr;
    controller->m_placement.m_player = nullptr;
    for (int32_t w = 0; w < CLocalPlayer::Worlds; ++w)
        controller->GetSelection(w);
    controller->GetFirstSelected();
    for (int32_t step = 0; step < 17; ++step)
        controller->Step(0);
    controller->AfterLoad();
    controller->WorldRemoved(nullptr, 0);
    uint8_t* out = nullptr;
    int32_t outSize = 0;
    {
        CMemoryStream writer(&out, &outSize, CStream::ModeWrite);
        controller->Save(writer);
        writer.Close();
    }
    delete[] out;
    return 0;
}
