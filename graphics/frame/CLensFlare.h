#pragma once

#include "core/ArrayTypes.h"
#include "core/CRefCounted.h"

#include <cstdint>

class CTexture;

// A lens flare of the level's sun: a picture whose frames are drawn as squares along the line from the screen
// centre through the projected sun, while the time of day lies in its range.
class CLensFlare : public CRefCounted
{
public:
    // The most elements a flare keeps.
    static constexpr int32_t MaxElements = 64;

    CLensFlare() = default;
    ~CLensFlare() override;

    // Replaces the picture (the flare takes over the caller's reference).
    void SetTexture(CTexture* texture);
    CTexture* GetTexture() const { return m_texture; }
    // Sizes the four element arrays (new elements zero).
    void SetElementCount(int32_t count);
    int32_t GetElementCount() const { return sizes.GetSize(); }

    // Per element: the edge length in units of 32 pixels; the place on the line (0 the centre, 1 the sun, negative
    // beyond the centre); the texture frame; the blending letter ('p' additive, 'a' alpha).
    CDynArray<float> sizes;
    CDynArray<float> positions;
    CIntArray frames;
    CIntArray blends;
    // How far from the eye along the sun direction the source lies.
    float distance = 0.0f;
    // Drawn while firstTime <= time of day <= lastTime (0 to 255).
    int32_t firstTime = 0;
    int32_t lastTime = 0;

private:
    CTexture* m_texture = nullptr;
};
