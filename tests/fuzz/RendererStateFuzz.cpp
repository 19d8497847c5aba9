// Reads the frame renderer's record of a saved game from arbitrary bytes: whatever the record names, the load keeps
// no object.
#include "graphics/frame/FrameEffects.h"
#include "tests/fuzz/TrackedObjects.h"

#include <cstddef>
#include <cstdint>
#include <set>

namespace
{

// An object as the record names them (selection, followed objects, the picked item).
using FuzzObject = fuzzsupport::TrackedObject<0x7A02>;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    fuzzsupport::ReadTrackedArchive<FuzzObject>(data, size, [](CObjectArchive& archive) { GraphLoadState(archive); });
    // The load lets go of what it read: an object still alive here is one an archive reference held back, which
    // the load must not keep either.
    const std::set<CRefObject*> live = fuzzsupport::TrackedObjects();
    for (CRefObject* object : live)
        delete object;
    return 0;
}
