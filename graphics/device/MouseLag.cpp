/*
 * Limits how far the program runs ahead of the device by waiting on fences. One shared
 * MouseLagState holds the settings, the ring and its position; the setters change it and
 * GraphReduceMouseLag works through it once per call. GraphCreateAuxTargets has to run first with
 * a device present, because the wait is skipped until slotsCreated is set.
 */
#include "graphics/device/MouseLag.h"

#include "graphics/device/GraphDevice.h"
#include "graphics/setup/FrameRate.h"

#include <algorithm>

namespace
{

constexpr int32_t RecomputeEveryFrames = 10;

} // namespace

MouseLagState& MouseLag()
{
    static MouseLagState state;
    return state;
}

void GraphSetReduceMouseLag(int32_t on)
{
    MouseLag().enabled = on;
}

int32_t GraphGetReduceMouseLag()
{
    return MouseLag().enabled;
}

void GraphSetMouseLagFrames(int32_t frames)
{
    MouseLag().ringSetting = std::clamp(frames, -1, MouseLagSlots - 1);
}

// A rate of 60 gives 2 + 4 = 6; rates below 30 give 2, and 80 or more gives 8, the full slot
// count.
int32_t MouseLagRingSizeFor(float frameRate)
{
    const auto rate = static_cast<int32_t>(frameRate);
    return 2 + std::clamp((rate - 20) / 10, 0, 6);
}

void GraphReduceMouseLag()
{
    MouseLagState& lag = MouseLag();
    platform::GfxDevice* device = GetGfxDevice();
    if (lag.enabled == 0 || lag.ringSetting == 0 || !lag.slotsCreated || device == nullptr)
        return;
    if (lag.ringSetting > 0)
    {
        lag.ringSize = lag.ringSetting;
    }
    else if (lag.countdown-- <= 0)
    {
        lag.countdown = RecomputeEveryFrames;
        lag.ringSize = MouseLagRingSizeFor(PublishedFrameRate());
    }
    // The ring may have shrunk since the last call, so the index is brought back inside it before
    // it is used.
    lag.ringIndex %= lag.ringSize;
    platform::GfxId& mark = lag.fences[lag.ringIndex];
    if (mark != 0)
        device->ReleaseFence(mark);
    mark = device->InsertFence();
    // The next slot holds the oldest mark. With a ring of 1 it is the mark just inserted, so the
    // wait covers the current frame.
    const platform::GfxId oldest = lag.fences[(lag.ringIndex + 1) % lag.ringSize];
    if (oldest != 0)
        device->WaitFence(oldest);
    lag.ringIndex = (lag.ringIndex + 1) % lag.ringSize;
}

void GraphCreateAuxTargets()
{
    GraphReleaseAuxTargets();
    MouseLag().slotsCreated = GetGfxDevice() != nullptr;
}

void GraphReleaseAuxTargets()
{
    MouseLagState& lag = MouseLag();
    platform::GfxDevice* device = GetGfxDevice();
    // Walks all the slots and not just ringSize of them, because a ring that shrank leaves fences
    // beyond its end.
    for (platform::GfxId& fence : lag.fences)
    {
        if (fence != 0 && device != nullptr)
            device->ReleaseFence(fence);
        fence = 0;
    }
    lag.slotsCreated = false;
}
