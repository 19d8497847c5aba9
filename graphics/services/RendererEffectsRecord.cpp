#include "graphics/services/RendererEffectsRecord.h"

#include "core/CObjectArchive.h"
#include "core/TraceLog.h"

namespace
{

// The growth step the selection list's array writes (the array's default).
constexpr int32_t SelectionGrowthStep = -1;
// The least bytes of an object reference.
constexpr int32_t ReferenceBytes = 4;

// Reads count references (count checked against the bytes left) and lets each go.
// Whether the archive has nothing more to deliver: CheckEnd passes (a compressed stream has checked its end and
// checksum, or filled its buffer with what follows) and no byte is left.
bool AtEnd(CObjectArchive& archive)
{
    return archive.CheckEnd() && archive.PeekBuffered(1) == nullptr && archive.GetReadableBound() <= 0;
}

bool DropReferences(CObjectArchive& archive, int32_t count)
{
    if (count < 0 || !archive.CheckCount(count, ReferenceBytes))
    {
        if (archive.IsGood())
            archive.SetState(CStream::StateFailure);
        TraceLog("Renderer effects: bad reference count %d\n", count);
        return false;
    }
    for (int32_t i = 0; i < count && archive.IsGood(); ++i)
    {
        CSerializable* object = nullptr;
        archive.ReadObjectRef(object);
        if (archive.LastReadDefinedObject())
            archive.ReleaseReadObject(object);
    }
    return archive.IsGood();
}

} // namespace

void WriteRendererEffects(CObjectArchive& archive, const CRendererEffectsRecord& record)
{
    archive.WriteInt(static_cast<int32_t>(record.selection.size())).WriteInt(SelectionGrowthStep);
    for (CSerializable* object : record.selection)
        archive.WriteObjectRef(object);
    if (!archive.IsGood())
    {
        archive.SetState(CStream::StateNotAllowed);
        return;
    }
    archive.WriteInt(static_cast<int32_t>(record.followed.size()));
    for (CSerializable* object : record.followed)
        archive.WriteObjectRef(object);
    archive.WriteInt(0);
    archive.WriteObjectRef(record.picked);
}

int32_t ReadRendererEffects(CObjectArchive& archive)
{
    int32_t count = 0;
    archive.ReadInt(count);
    if (!archive.IsGood())
        return 0;
    // An older save ends here: its effect list was always empty.
    if (count == 0 && AtEnd(archive))
        return 1;
    int32_t step = 0;
    archive.ReadInt(step);
    if (step < -1)
    {
        archive.SetState(CStream::StateFailure);
        TraceLog("Renderer effects: bad growth step %d\n", step);
        return 0;
    }
    if (!DropReferences(archive, count))
        return 0;
    for (int32_t list = 0; list < 2; ++list)
    {
        archive.ReadInt(count);
        if (!archive.IsGood() || !DropReferences(archive, count))
            return 0;
    }
    return DropReferences(archive, 1) ? 1 : 0;
}
