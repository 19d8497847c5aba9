// Reads camera settings files from arbitrary bytes, makes every set active in turn and moves a camera with it.
#include "core/CMemoryStream.h"
#include "core/MathTables.h"
#include "graphics/camera/CProjection.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies the input into a memory stream, reads it into the settings CProjection shares, then runs
// one transition step on a fresh camera under each set.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    InitMathTables();
    // The active settings outlive a call, so a default value replaces what an earlier input
    // selected.
    CProjection::GetActiveSettings() = CActiveCameraSettings();
    int32_t length = static_cast<int32_t>(size);
    auto* buffer = new uint8_t[size + 1];
    if (size)
        std::memcpy(buffer, data, size);
    {
        // The inner scope ends the stream, which was given the buffer's address, before the buffer
        // is deleted.
        CMemoryStream stream(&buffer, &length, CStream::ModeRead);
        CProjection::ReadSettings(stream);
    }
    delete[] buffer;
    for (int32_t set = 0; set < CProjection::GetSettingsCount(); ++set)
    {
        CProjection::SelectSettings(set);
        CCamera camera;
        camera.SetView(10.0f, 10.0f, 12.0f, 1.0f, 0.5f, 1);
        camera.StartTransition(3, 20.0f, -1.0f, 5.0f, 6.0f, 0.1f, 1);
        camera.StepTransition();
    }
    return 0;
}
