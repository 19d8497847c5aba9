// Loads the interface's saved block from arbitrary bytes into fake views and worlds, then writes it again.
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "graphics/camera/CCamera.h"
#include "graphics/camera/CProjection.h"
#include "tests/fuzz/FuzzInterfaceState.h"
#include "ui/InterfaceSavedState.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Puts one input through a load and a save of the interface block. The first byte picks the fake
// setup and, through it, the network and world values given to both calls; the rest is the block.
// Camera places are noted before the load, because a failed load must leave them untouched.
// Whatever the load left behind must then still save, and a broken rule aborts the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 16))
        return 0;
    const uint8_t mode = data[0];
    fuzzinterface::SetUp(mode);
    const int32_t network = fuzzinterface::Network(mode);
    const int32_t world = fuzzinterface::World(mode);
    // A load that fails leaves every camera where it stood.
    struct Place
    {
        float x, y, distance, yaw;
        // Kept only to compare addresses; no reference is taken and nothing is read through it.
        const CRefObject* followed;
    };
    std::vector<Place> before;
    for (int32_t i = 0; i < CProjection::GetCameraCount(); ++i)
    {
        const CCamera& c = *CProjection::GetCamera(i);
        before.push_back({c.x, c.y, c.distance, c.yaw, c.GetFollowed()});
    }
    int32_t length = static_cast<int32_t>(size - 1);
    // One byte more than the block needs, so an input of only the mode byte still gets a real
    // allocation.
    auto* buffer = new uint8_t[size];
    std::memcpy(buffer, data + 1, size - 1);
    {
        CObjectArchive archive(new CMemoryStream(&buffer, &length, CStream::ModeRead));
        // A load either succeeds with the archive good or fails through it.
        const int32_t loaded = LoadInterfaceBlock(archive, network, world);
        // Both directions count: a result of 1 on a failed archive aborts, and so does any other
        // result on a good one.
        if ((loaded == 1) != archive.IsGood())
            std::abort();
        for (size_t i = 0; loaded == 0 && i < before.size(); ++i)
        {
            const CCamera& now = *CProjection::GetCamera(static_cast<int32_t>(i));
            if (now.x != before[i].x || now.y != before[i].y || now.distance != before[i].distance ||
                now.yaw != before[i].yaw || now.GetFollowed() != before[i].followed)
                std::abort();
        }
    }
    delete[] buffer;

    uint8_t* written = nullptr;
    int32_t writtenSize = 0;
    {
        CObjectArchive archive(new CMemoryStream(&written, &writtenSize, CStream::ModeWrite));
        if (SaveInterfaceBlock(archive, network, world) != 1)
            std::abort();
        archive.Close();
    }
    // The write stream hands its block back through this pointer, so it is freed here.
    delete[] written;
    fuzzinterface::TearDown();
    return 0;
}
