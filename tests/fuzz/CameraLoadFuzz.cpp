// Reads saved cameras from arbitrary bytes into a fixed set of cameras, then lets them step.
#include "core/MathTables.h"
#include "graphics/camera/CProjection.h"
#include "tests/fuzz/TrackedObjects.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

namespace
{

// An object as saved games write followed objects; its count is whatever the bytes say until the harness sets it
// to the references that really hold it.
using FuzzObject = fuzzsupport::TrackedObject<0x7A01>;

} // namespace

// The first byte picks the whole load or the load of one world's cameras.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    InitMathTables();
    ResetProjection();
    CProjection::SetGameState(1);
    const int32_t worlds[] = {0, 0, 1, 3, -1};
    for (int32_t world : worlds)
        CProjection::GetCamera(CProjection::AddCamera())->world = world;

    const uint8_t mode = data[0];
    ++data;
    --size;
    fuzzsupport::ReadTrackedArchive<FuzzObject>(data, size,
                                                [mode](CObjectArchive& archive)
                                                {
                                                    if (mode % 5 == 4)
                                                        CProjection::Load(archive);
                                                    else
                                                        CProjection::LoadWorld(archive, mode % 5 - 1);
                                                });
    CProjection::Step();
    CProjection::TickCameras();

    std::map<CRefObject*, int32_t> held;
    for (int32_t i = 0; i < CProjection::GetCameraCount(); ++i)
    {
        if (CRefObject* followed = CProjection::GetCamera(i)->GetFollowed())
            ++held[followed];
    }
    const std::set<CRefObject*> live = fuzzsupport::TrackedObjects();
    for (CRefObject* object : live)
    {
        if (held.count(object) == 0)
            delete object;
        else
            static_cast<FuzzObject*>(object)->SetCount(held[object]);
    }
    ResetProjection();
    return 0;
}
