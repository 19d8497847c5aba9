#pragma once

#include "graphics/device/ShaderGenerator.h"
#include "platform/GfxDevice.h"

#include <cstdint>

// The device state as the state entries left it. Changes are kept here and reach the device before the next draw
// (GraphApplyStates), so a run of state calls costs one device update.
struct RenderStateRecord
{
    platform::GfxRenderState render;
    platform::GfxSampler sampler0;
    StageState stage0;
    Stage1 stage1 = Stage1::Disable;
    // The texture pairs stages 0 and 1 read from world-space vertices.
    uint8_t texCoord0 = 0;
    uint8_t texCoord1 = 1;
    bool specular = true;
    // The last value given to GraphFog (what GraphFlushParticles restores).
    int32_t fogSwitch = 1;
    float fogColor[3] = {255.0f, 255.0f, 255.0f};
    float fogColorHalf[3] = {127.5f, 127.5f, 127.5f};
    platform::GfxProgramConstants constants;
    bool dirty = true;
    // The program key last put on the device.
    uint32_t appliedKey = 0xFFFFFFFF;
};

RenderStateRecord& RenderStates();
// Puts the record's state on the device with the drawing program for the vertex layout.
void GraphApplyStates(platform::GfxVertexFormat format);
// Back to the state of the default-state set-up (every state dirty).
void ResetRenderStates();
// The frame renderer's switch: fog is allowed only while it is set.
int32_t& FogAllowed();

// Filter types as the state entries take them: 0 none, 1 point, 2 linear, 3 anisotropic (drawn linear).
platform::GfxFilter FilterFromType(int32_t type);
