/*
 * Runs the input module over a test's backend and notes the events it routes. Start installs the
 * backend and RecordEvent before it initialises and acquires input; events then gather in the one
 * list behind RoutedEvents, which tests read directly or as bare codes. TearDown lets go of input
 * before it takes the backend away, then resets the global settings.
 */
#pragma once

#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/services/InputState.h"
#include "graphics/device/GraphDevice.h"
#include "platform/InputBackend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// One event as the router saw it.
struct RoutedEvent
{
    int32_t code;
    int32_t a;
    int32_t b;
    int32_t c;
    uint32_t flags;
};

inline std::vector<RoutedEvent>& RoutedEvents()
{
    static std::vector<RoutedEvent> events;
    return events;
}

// Returns 1 for every event, whatever its code.
inline int32_t RecordEvent(int32_t code, const InputEvent& event, uint32_t flags)
{
    RoutedEvents().push_back({code, event.a, event.b, event.c, flags});
    return 1;
}

inline std::vector<int32_t> RoutedCodes()
{
    std::vector<int32_t> codes;
    for (const RoutedEvent& event : RoutedEvents())
        codes.push_back(event.code);
    return codes;
}

// The input module started over a backend with a recording router; everything back to its start-up values after.
class InputModuleFixture : public ::testing::Test
{
protected:
    void Start(platform::InputBackend& backend)
    {
        SetInputBackend(&backend);
        SetInputRouter(&RecordEvent);
        // A failed ASSERT leaves only Start, not the test that called it.
        ASSERT_EQ(DInputInit(), 1);
        ASSERT_EQ(DInputAcquire(true), 1);
        // Drops whatever was routed while starting, so a test sees only its own events.
        RoutedEvents().clear();
    }

    // Before the derived fixture's backend goes.
    void TearDown() override
    {
        if (IsMouseReleased() != 0)
            SetMouseReleased(false);
        DInputAcquire(false);
        DInputRelease();
        SetInputBackend(nullptr);
        SetInputRouter(nullptr);
        SetReverseMouse(0);
        SetWheelEvents(1);
        SetMouseBaseFactor(1.0f);
        SetMouseSensitivity(1.0f);
        SetTranslateNumKeys(1);
        GetInputState() = InputState();
        GraphDevice().fullScreen = 0;
        RoutedEvents().clear();
    }
};
